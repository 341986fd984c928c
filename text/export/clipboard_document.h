#pragma once

#include "text/model/doc_range.h"

struct DocRecord;

// The private document a copy goes through before the pasteboard; replaced
// on every copy, never freed otherwise.
extern DocRecord* g_clipboardDoc;

// A new empty clipboard document in place of the current one; its clip
// range (after the initial chapter knot to the user length) in outRange.
// False, with the current one kept, when it cannot be made.
bool NewGlobalClipDocument(DocRange* outRange);
