#pragma once

#include <string>

struct DocRecord;

namespace text_testing {

// Checks every position table of the document against its text: pieces,
// character and paragraph runs, knots (marks, nesting), the chapter,
// bookmark, list and table indexes, the bookmark guid table, the list
// numbering cache, the panes' selections, paragraph and lines caches, the
// knot caches and the registered live ranges. "" when all agree, else what
// failed first.
std::string CheckDocumentConsistency(DocRecord* doc);

}  // namespace text_testing
