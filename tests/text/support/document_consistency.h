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

// Checks that edits kept the paragraph marks knots stand on: chapters,
// dividers, lists, shorts, tables, rows and tables of contents start a
// paragraph (or a cell), and the parts of those and of notes that hold
// paragraphs end with a paragraph mark. A copy put in mid-paragraph may
// leave a knot there, so this holds after deletions only. "" when it holds.
std::string CheckKnotParagraphs(DocRecord* doc);

}  // namespace text_testing
