/*
 * Checks an LXDocument from creation through activation to closing, mostly by reading the
 * DocRecord it owns. A new document counts as loading until it is first made active. Closing posts
 * a notification with the document as its sender, ends the document's own observations and removes
 * its panes, while the record can still be read. The destructor announces the closing again, so
 * observers must cope with hearing it twice.
 */
#include "text/view/lx_document.h"

#include "platform/base/notification_center.h"
#include "text/model/doc_record.h"
#include "text/model/panes.h"

#include <gtest/gtest.h>

TEST(LXDocument, OwnsItsRecordAndAnswersItsSizes) {
    std::unique_ptr<LXDocument> document = LXDocument::create();
    ASSERT_TRUE(document);
    DocRecord* record = document->lumovexDoc();
    EXPECT_EQ(record->kind, kObjectDoc);
    // The record refers back to its document by address, stored as an integer.
    EXPECT_EQ(record->owner, reinterpret_cast<uint64_t>(document.get()));
    EXPECT_EQ(document->totalLength(), 16);
    EXPECT_EQ(document->userLength(), 15);
    EXPECT_TRUE(document->isLoading());
    EXPECT_EQ(document->undoDomain(), 1);
    EXPECT_EQ(document->undoFrameIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(document->undoStartCp(), -1);
    EXPECT_FALSE(document->shouldCheckSpelling());
    EXPECT_TRUE(document->skipNotesWhenSpelling());

    // Paper is in points and margins are in EMU, 12700 to the point, so 914400 is 72 points. The
    // first case leaves 612 - 144 = 468 points of width, or 5943600 EMU. The second leaves
    // 17779999, an odd number that a float cannot hold.
    const struct {
        uint32_t width;
        uint32_t height;
        int32_t leftMargin;
        int32_t rightMargin;
        uint32_t expectedWidth;
        uint32_t expectedHeight;
    } cases[] = {
        {612, 792, 914400, 914400, (612 - 144) * 12700, (792 - 144) * 12700},
        // Past 2^24 EMU single precision would round the odd width.
        {1400, 792, 1, 0, 1400 * 12700 - 1, (792 - 144) * 12700},
    };
    for (const auto& c : cases) {
        record->paperWidth = c.width;
        record->paperHeight = c.height;
        record->docProps.leftMargin = c.leftMargin;
        record->docProps.rightMargin = c.rightMargin;
        record->docProps.topMargin = 914400;
        record->docProps.bottomMargin = 914400;
        // Both sizes come packed in one integer, the width in the low 32 bits and the height in
        // the high 32.
        const uint64_t size = document->pageSize();
        EXPECT_EQ(uint32_t(size), c.expectedWidth);
        EXPECT_EQ(uint32_t(size >> 32), c.expectedHeight);
        // The paper size stays in points and takes no account of the margins.
        EXPECT_EQ(document->paperSize(), QSizeF(c.width, c.height));
    }
}

TEST(LXDocument, ActivationEndsLoadingAndShowsTheSelection) {
    std::unique_ptr<LXDocument> document = LXDocument::create();
    // Only a shown document's selection is turned on.
    int service = 0;
    // Any address that is not null will do to make the document count as shown.
    document->lumovexDoc()->viewService = &service;
    CurrentPane(document->lumovexDoc())->layoutInUse = 1;
    document->setActive(true);
    EXPECT_FALSE(document->isLoading());
    EXPECT_EQ(document->lumovexDoc()->active, 1);
    EXPECT_EQ(CurrentPane(document->lumovexDoc())->selection.shown, 1);
    document->setActive(false);
    EXPECT_EQ(document->lumovexDoc()->active, 0);
    // The document is destroyed after the local it points to, so the pointer is cleared before the
    // destructor can see it.
    document->lumovexDoc()->viewService = nullptr;
}

TEST(LXDocument, ClosingIsAnnouncedOncePerCallAndEndsObserving) {
    std::unique_ptr<LXDocument> document = LXDocument::create();
    int closings = 0;
    const void* sender = nullptr;
    int observer = 0;
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // The null sender lets notes from any document through. The block refers to locals of this
    // test, so it has to be removed before they go.
    center.addObserver(&observer, QStringLiteral("lxb.docClosing"), nullptr, [&](const KLNotification& note) {
        ++closings;
        sender = note.object;
    });
    // Counted with this test's observer already added; a drop of two therefore leaves that one in
    // place to hear the destructor.
    const size_t before = center.observerCount();
    document->documentWillClose();
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(sender, document.get());
    EXPECT_TRUE(document->isClosing());
    EXPECT_EQ(center.observerCount(), before - 2);  // its own two observations are gone
    EXPECT_EQ(document->lumovexDoc()->paneCount, 0u);
    document.reset();
    EXPECT_EQ(closings, 2);  // once more from the destructor
    center.removeObserver(&observer);
}
