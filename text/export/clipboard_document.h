#pragma once

#include "text/model/doc_range.h"

class QMimeData;
struct DocRecord;

// The private document a copy goes through before the pasteboard; replaced
// on every copy (also by one that then fails), never freed otherwise.
extern DocRecord* g_clipboardDoc;

// Where a copy puts its flavours instead of the clipboard; null except while
// LXDocument::copyToPasteboard runs.
extern QMimeData* g_copyPasteboard;

// The private flavour that names a copied picture by its GUID string.
inline constexpr char kPictureGuidClipboardType[] = "lxb.pictureGuid";

// A new clipboard document in place of the current one: empty, or with the
// source's document properties, normal chapter and table records and styles
// (none of its text). Its clip range (after the initial chapter knot to the
// user length) in outRange. False, with the current one kept, when it cannot
// be made.
bool NewGlobalClipDocument(DocRecord* source, DocRange* outRange);
