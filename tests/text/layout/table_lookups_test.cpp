/*
 * Checks the lookups that turn a character position into the table, row, cell and indents around
 * it, with a newly read document in each test. FetchTable comes first, because the table and row
 * records and the properties it fills in are the input of the cell, indent and row-number calls.
 * The results are compared with fixed positions in the fixture, so changing its text before or
 * inside the table moves the expected numbers. The cache test is the one that edits its document,
 * and it ends with a consistency check.
 */
#include "text/layout/table_geometry.h"

#include "tests/text/support/document_consistency.h"
#include "tests/text/support/mini_document.h"
#include "text/model/knots.h"
#include "text/model/property_records.h"
#include "text/model/range_replacement.h"

#include <gtest/gtest.h>

using namespace text_testing;

// The fixture's table spans 121-141: rows 122-131 (kinks 122, 126, 130) and
// 131-140 (kinks 131, 135, 139).

TEST(TableLookups, FetchTableFindsTheRowAndTableAroundAPosition) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    const struct {
        const char* name;
        int32_t cp;
        int32_t rowStart;
    } cases[] = {
        {"the table's begin kink", 121, 122},
        {"a first-row cell", 124, 122},
        {"a separating kink", 135, 131},
        {"a second-row cell", 137, 131},
    };
    for (const auto& c : cases) {
        KnotRecord table;
        KnotRecord row;
        TableProps props;
        ASSERT_TRUE(FetchTable(d, c.cp, &table, &row, &props)) << c.name;
        EXPECT_EQ(row.range.start, c.rowStart) << c.name;
        EXPECT_EQ(table.range.start, 121) << c.name;
        EXPECT_EQ(table.range.end, 141) << c.name;
        EXPECT_EQ(props.columns, 2) << c.name;
    }
    KnotRecord row;
    // Position 60 lies before the table, so the lookup reports failure. The null arguments show
    // that a caller may leave out results it does not need.
    EXPECT_FALSE(FetchTable(d, 60, nullptr, &row, nullptr));
}

TEST(TableLookups, RepeatedLookupsComeFromTheCacheUntilAnEdit) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    KnotRecord row;
    ASSERT_TRUE(FetchTable(d, 124, nullptr, &row, nullptr));
    d->rowKnotCache->entry.value = 77;  // seen only when the cache answers
    // Position 127 is in the same row, 122-131, as the first lookup, so the planted value must
    // come back.
    ASSERT_TRUE(FetchTable(d, 127, nullptr, &row, nullptr));
    EXPECT_EQ(row.entry.value, 77u);
    // An empty range makes this an insertion: one character at 124 moves the row's end from 131 to
    // 132, which a stale cached row would miss.
    DocRange edit{d, 124, 124};
    ASSERT_TRUE(ReplaceRangeSimpleWithString(&edit, nullptr, QStringLiteral("x")));
    ASSERT_TRUE(FetchTable(d, 127, nullptr, &row, nullptr));
    EXPECT_NE(row.entry.value, 77u);
    EXPECT_EQ(row.range.end, 132);
    EXPECT_EQ(CheckDocumentConsistency(d), "");
}

TEST(TableLookups, CellsAndTheirRanges) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    KnotRecord table;
    KnotRecord first;
    KnotRecord second;
    FetchTable(d, 124, &table, &first, nullptr);
    FetchTable(d, 133, nullptr, &second, nullptr);
    // A cell of -1 asks for the cell around cp; otherwise cp is ignored and the index decides.
    // Passing the table range stretches a row's first cell back over the opening kinks: to 121 in
    // the first row, but to the row's own start, 131, in the second.
    const struct {
        const char* name;
        const KnotRecord* row;
        int32_t cp;
        int32_t cell;
        bool withTable;
        int32_t expected;
        int32_t start;
        int32_t end;
    } cases[] = {
        {"a separating kink belongs to the cell before", &first, 126, -1, false, 0, 123, 126},
        {"text of the second cell", &first, 128, -1, false, 1, 127, 130},
        {"the table's first cell starts at the table", &first, 124, -1, true, 0, 121, 126},
        {"a later row's first cell starts at the row", &second, 133, -1, true, 0, 131, 135},
        {"a cell asked for by index", &second, 0, 1, false, 1, 136, 139},
        {"a cell past the row", &second, 0, 2, false, -1, 0, 0},
    };
    for (const auto& c : cases) {
        DocRange out{d, 0, 0};
        EXPECT_EQ(IndexAndRangeForCell(c.withTable ? &table.range : nullptr, *c.row, c.cp, c.cell, &out),
                  c.expected)
            << c.name;
        if (c.expected >= 0) {
            EXPECT_EQ(out.start, c.start) << c.name;
            EXPECT_EQ(out.end, c.end) << c.name;
        }
    }
}

TEST(TableLookups, IndentsAndRowNumbers) {
    DocPtr doc = ReadMini();
    DocRecord* d = doc.get();
    KnotRecord table;
    KnotRecord first;
    KnotRecord second;
    TableProps props;
    FetchTable(d, 124, &table, &first, &props);
    FetchTable(d, 133, nullptr, &second, nullptr);
    // Four different values show which property feeds which side, and their sum of 10 shows that
    // none is dropped while interiorSpacing is off.
    props.cellLeft = 1;
    props.cellBefore = 2;
    props.cellRight = 3;
    props.cellAfter = 4;
    CellIndents plain = GetCellIndents(props, 0, &table.range, &first.range);
    EXPECT_EQ(plain.left + plain.top + plain.right + plain.bottom, 10);
    // With interior spacing, sides on the table's outer edge lose their indent. Cell 0 of the
    // first row loses left and top; cell 1 of the last row loses right and bottom.
    props.interiorSpacing = 1;
    const CellIndents outer = GetCellIndents(props, 0, &table.range, &first.range);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 3);
    EXPECT_EQ(outer.bottom, 4);
    const CellIndents last = GetCellIndents(props, 1, &table.range, &second.range);
    EXPECT_EQ(last.right, 0);
    EXPECT_EQ(last.bottom, 0);
    EXPECT_EQ(last.top, 2);

    uint32_t count = 0;
    EXPECT_EQ(ApproximateRowNumber(table.range, first.range, props, 121, 141, &count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ApproximateRowNumber(table.range, second.range, props, 121, 141, &count), 1u);
    EXPECT_EQ(count, 2u);  // the last row
}
