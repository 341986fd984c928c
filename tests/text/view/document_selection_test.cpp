// The document object's selection methods as the view and the help window
// call them.
#include "platform/base/platform_types.h"
#include "tests/text/view/shown_document.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"
#include "text/view/keyboard_navigation.h"

#include <gtest/gtest.h>

using namespace view_testing;

namespace {

// Qt's Control stands for the engine's Command and Meta for its Control, so the two must not be
// swapped; the last case shows that several modifiers are combined bit by bit.
TEST(DocumentSelection, ModifiersMapAsTheKeyTableSays) {
    const struct {
        Qt::KeyboardModifiers qt;
        uint8_t engine;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, kModCommand},
        {Qt::AltModifier, kModOption},
        {Qt::MetaModifier, kModControl},
        {Qt::ShiftModifier, kModShift},
        {Qt::KeypadModifier, kModKeypad},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, kModShift | kModCommand | kModOption},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXDocument::convertModifiers(c.qt), c.engine) << int(c.qt);
    }
}

TEST(DocumentSelection, RangeMaskAndBadRanges) {
    ShownDocument shown(ParagraphsDocument(5), ViewOfLines(5));
    LXDocument& document = *shown.document;
    document.setSelection(SelectionRange{ParaCp(1), 3});
    EXPECT_EQ(document.selectionRange().location, ParaCp(1));
    EXPECT_EQ(document.selectionRange().length, 3);
    // The mask reads 0 while the document is loading, so loading is switched off before the bits
    // are compared.
    document.setLoading(false);
    // Of the two bits compared, 0x200 shows for a range and 0x100 for a caret.
    EXPECT_EQ(document.selectionMask() & 0x300, 0x200u);
    document.setSelection(SelectionRange{ParaCp(2), 0});
    EXPECT_EQ(document.selectionMask() & 0x300, 0x100u);
    // Ranges no selection can take change nothing.
    for (const SelectionRange bad : {SelectionRange{-1, 2}, SelectionRange{kNotFound, 0},
                                     SelectionRange{5, -3}, SelectionRange{1, INT64_MAX}}) {
        // The last range, 1 with INT64_MAX, would overflow if its end were computed as start plus
        // length. After each one the caret must still be at ParaCp(2), which is 19.
        document.setSelection(bad);
        EXPECT_EQ(document.selectionRange().location, ParaCp(2));
    }
    // A cell selection has no linear range.
    CurrentPane(shown.doc())->selection.cellAnchor = 0;
    EXPECT_EQ(document.selectionRange().location, kNotFound);
    EXPECT_EQ(document.selectionRange().length, 0);
    // Back to a linear selection, so the 0 below comes from loading and not from the cell anchor.
    CurrentPane(shown.doc())->selection.cellAnchor = kNoIndex;
    document.setLoading(true);
    EXPECT_EQ(document.selectionMask(), 0u);
}

TEST(DocumentSelection, AViewWithoutAPaneOfTheDocumentIsIgnored) {
    ShownDocument shown(ParagraphsDocument(5), ViewOfLines(5));
    // Never attached to the document, so no pane of it belongs to this view. Had the Right key
    // acted, the selection would no longer start at ParaCp(1).
    LXDraftView stranger;
    shown.document->setSelection(SelectionRange{ParaCp(1), 0});
    EXPECT_FALSE(shown.document->startSelection(QPointF(10, 5), &stranger, 7, {}));
    shown.document->performSelectionKey(kKeyRight, kModCapsLock, &stranger);
    EXPECT_FALSE(shown.document->setCursor(QPointF(10, 5), &stranger, nullptr).has_value());
    // Here the view does belong to the document, and the NaN coordinate alone gets the click
    // refused.
    EXPECT_FALSE(shown.document->startSelection(QPointF(qQNaN(), 5), shown.view, 7, {}));
    EXPECT_EQ(shown.document->selectionRange().location, ParaCp(1));
}

}  // namespace
