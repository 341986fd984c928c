#pragma once

#include "text/model/doc_range.h"

#include <cstdint>

// Copying the part of a table that a selection covers into the clipboard
// document. The destination is a collapsed range of the clipboard document;
// it ends collapsed after what was inserted.

// The selection unit of a table-cell selection.
inline constexpr int32_t kCellSelectionUnit = 1;

// Whole table, whole rows or whole cells of one row keep the table; any
// other piece becomes the covered text of its cells. False when a copy step
// fails.
bool CopyTablePiece(DocRange* dest, DocRange source);
// The cells firstCell to lastCell - 1 of every row of the table at
// source.start, as a table of their own.
bool CopySelectedCells(DocRange* dest, DocRange source, uint32_t firstCell, uint32_t lastCell);
