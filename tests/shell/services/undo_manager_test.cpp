/*
 * Tests an undo list that stores blocks of a fixed size and leaves their content to a delegate.
 * The delegate here puts a heap-allocated letter in each block, logs the main callbacks and counts
 * the labels alive, so the tests can check the order of calls through the log and ownership
 * through the count. Recording fills a block, undo and redo hand it back to be applied, and
 * dropping a record frees it through the delegate. A manager needs a delegate and a block size
 * before its first record.
 */
#include "shell/services/undo_manager.h"

#include "foundation/logging/log_entry.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/controls/popover_base_vc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// The owner's block: a label it allocated and a dirty flag, as a document
// window keeps a snapshot and its edited state.
struct Snapshot {
    // Owned by the block. Null means that the block was never filled or has been freed.
    char* label;
    int32_t dirty;
    int32_t spare;
};
// The manager must be given exactly this size, because the delegate casts the raw block to
// Snapshot.
constexpr uint32_t kSnapshotSize = sizeof(Snapshot);

// Fills each record with the letter passed as context and logs every call.
class RecordingDelegate : public KLUndoDelegate {
  public:
    bool refuse = false;
    bool failApply = false;
    bool coalesce = false;
    bool enumerates = false;
    // Goes up on fill and down on free. An undone record still counts, as its label is kept for
    // redo.
    int liveLabels = 0;
    std::vector<std::string> log;
    std::vector<std::string> enumerated;

    bool setUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) override {
        // Refusing returns before the block is touched, so no label is allocated and the count
        // does not move.
        if (refuse) {
            log.push_back("refuse");
            return false;
        }
        auto* snapshot = static_cast<Snapshot*>(data);
        // Two bytes: the letter and its terminating zero. freeUndoAction releases them with
        // std::free.
        snapshot->label = static_cast<char*>(AllocateMemory(2));
        snapshot->label[0] = static_cast<char>(context);
        snapshot->label[1] = 0;
        snapshot->dirty = 1;
        ++liveLabels;
        log.push_back(std::string("fill ") + snapshot->label);
        return true;
    }
    bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) override {
        log.push_back(std::string(isRedo ? "redo " : "undo ") + Label(data));
        return !failApply;
    }
    // The descriptor is a direct index into the table, so tests may only record descriptors 0 to 4
    // when a title is asked for.
    QString undoActionName(int32_t descriptor, const void* data) override {
        static const char* const names[] = {"New Transaction", "Typing", "Cleared Flag", "Cut", "Delete"};
        return QString::fromLatin1(names[descriptor]);
    }
    bool hasCoalesceUndoAction() const override { return coalesce; }
    // Accepts the change without altering the block, so the merged step keeps the label of the
    // earlier record.
    bool coalesceUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) override {
        log.push_back(std::string("coalesce into ") + Label(data));
        return true;
    }
    bool hasEnumeratedUndoAction() const override { return enumerates; }
    void enumeratedUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) override {
        enumerated.push_back(Label(data) + "/" + std::to_string(action) + "/" + std::to_string(context));
    }
    void freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll) override {
        auto* snapshot = static_cast<Snapshot*>(data);
        // A null label is skipped, so freeing an unfilled block neither logs nor lowers the count.
        if (snapshot->label) {
            log.push_back(std::string("free ") + snapshot->label);
            std::free(snapshot->label);
            --liveLabels;
        }
        std::memset(data, 0, kSnapshotSize);
    }
    void didPopUndoAction(int32_t action, int32_t descriptor, void* data) override {
        log.push_back("pop " + Label(data));
    }

    // The block pointer itself must not be null; only the label inside it may be.
    static std::string Label(const void* data) {
        const char* label = static_cast<const Snapshot*>(data)->label;
        return label ? label : "<empty>";
    }
};

class UndoManagerTest : public ::testing::Test {
  protected:
    // A capacity of 0 gives a list that grows as needed; other values limit the number of records.
    void Configure(uint32_t capacity) {
        manager.setDelegate(&delegate);
        manager.setBufferSize(kSnapshotSize);
        manager.setCapacity(capacity);
    }
    // Makes one record per letter. A failed ASSERT leaves only this helper, not the test that
    // called it, so the test runs on after it.
    void Record(const std::string& letters, int32_t action = 0, int32_t descriptor = 1) {
        for (char letter : letters) {
            ASSERT_TRUE(manager.setUndoAction(action, descriptor, static_cast<uint64_t>(letter)));
        }
    }
    // Drops the enabled state that validateState returns, so the title of a disabled item can be
    // read too.
    std::string Title(bool undo) {
        QString title;
        manager.validateState(undo, &title);
        return title.toStdString();
    }
    bool Logged(const std::string& line) const {
        return std::find(delegate.log.begin(), delegate.log.end(), line) != delegate.log.end();
    }

    // Declared before the manager and therefore destroyed after it: the manager's destructor still
    // frees its records through the delegate.
    RecordingDelegate delegate;
    KLUndoManager manager;
};

TEST_F(UndoManagerTest, FullListDropsTheOldestRecord) {
    Configure(3);
    Record("ABC");
    delegate.log.clear();
    Record("D");
    // All three slots are taken, so A has to be freed before D can be filled.
    EXPECT_THAT(delegate.log, ElementsAre("free A", "fill D"));
    EXPECT_EQ(manager.inUseCount(), 3u);
    EXPECT_EQ(manager.slotCount(), 3u);
    delegate.log.clear();
    manager.undo();
    manager.undo();
    manager.undo();
    manager.undo();  // nothing left: only the beep
    EXPECT_THAT(delegate.log, ElementsAre("undo D", "undo C", "undo B"));
    EXPECT_FALSE(manager.isUndoAvailable());
    // Undoing frees nothing: B, C and D keep their labels for redo.
    EXPECT_EQ(delegate.liveLabels, 3);
}

TEST_F(UndoManagerTest, RecordingAfterUndoFreesTheRedoRecordsOnce) {
    Configure(50);
    Record("AB");
    manager.undo();
    ASSERT_TRUE(manager.isRedoAvailable());
    delegate.log.clear();
    Record("C");
    // B's slot is freed by killRedo and again before C fills it: the zeroed
    // block makes the second free do nothing.
    EXPECT_THAT(delegate.log, ElementsAre("free B", "fill C"));
    EXPECT_FALSE(manager.isRedoAvailable());
    // A and B made two labels, B was freed and C added: 2 - 1 + 1 = 2.
    EXPECT_EQ(delegate.liveLabels, 2);
    delegate.log.clear();
    manager.undo();
    manager.undo();
    EXPECT_THAT(delegate.log, ElementsAre("undo C", "undo A"));
}

TEST_F(UndoManagerTest, GrowingListKeepsEveryRecord) {
    Configure(0);
    // 26 small letters and 4 capitals make the 30 records expected below.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCD";
    Record(letters);
    EXPECT_EQ(manager.inUseCount(), 30u);
    // Growth may leave spare slots, so only the lower bound is fixed.
    EXPECT_GE(manager.slotCount(), 30u);
    EXPECT_FALSE(Logged("free a"));
    for (size_t i = 0; i < letters.size(); ++i) {
        manager.undo();
    }
    EXPECT_EQ(delegate.log.back(), "undo a");
    EXPECT_EQ(delegate.liveLabels, 30);
}

TEST_F(UndoManagerTest, PopUndoTakesBackOnlyTheRecordJustMade) {
    Configure(50);
    Record("AB");
    delegate.log.clear();
    manager.popUndo();
    // The pop notice comes before the free, while the delegate can still read the label.
    EXPECT_THAT(delegate.log, ElementsAre("pop B", "free B"));
    EXPECT_EQ(manager.inUseCount(), 1u);
    manager.popUndo();  // the record below was not just made
    EXPECT_EQ(manager.inUseCount(), 1u);
    Record("C");
    manager.undo();
    delegate.log.clear();
    manager.popUndo();  // after an undo
    // C now waits for redo. Popping it here would lose a step the user can still bring back, so
    // the call must leave it alone.
    EXPECT_TRUE(delegate.log.empty());
    EXPECT_TRUE(manager.isRedoAvailable());
}

TEST_F(UndoManagerTest, UndoAndRedoHandTheSameBlockBothWays) {
    Configure(50);
    Record("A");
    // Taken before the undo, because the pointer is available only while the record has just been
    // made.
    void* block = manager.dataForCurrentUndoAction();
    delegate.log.clear();
    manager.undo();
    manager.redo();
    manager.redo();  // nothing more to redo
    EXPECT_THAT(delegate.log, ElementsAre("undo A", "redo A"));
    EXPECT_TRUE(manager.isUndoAvailable());
    EXPECT_FALSE(manager.isRedoAvailable());
    EXPECT_EQ(manager.dataForCurrentUndoAction(), nullptr);  // not just recorded any more
    manager.undo();
    EXPECT_EQ(delegate.log.back(), "undo A");
    EXPECT_NE(block, nullptr);
}

TEST_F(UndoManagerTest, DelegateMayRewriteTheActionWhenApplying) {
    struct Flipping : RecordingDelegate {
        bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) override {
            *action = isRedo ? 0 : 1;
            return true;
        }
    } flipping;
    KLUndoManager undo;
    undo.setDelegate(&flipping);
    undo.setBufferSize(kSnapshotSize);
    ASSERT_TRUE(undo.setUndoAction(0, 1, 'A'));
    undo.undo();
    flipping.enumerates = true;
    undo.enumerate(false, 9);
    // Recorded with action 0, but the undo wrote 1 through the pointer and the manager stored it.
    // The entry reads as letter A, action 1 and context 9.
    EXPECT_THAT(flipping.enumerated, ElementsAre("A/1/9"));
}

// A refused snapshot must not be reported as popped: its empty block would
// restore a clean state over unsaved changes.
TEST_F(UndoManagerTest, RefusedRecordIsDroppedWithoutPopNotice) {
    // Covers a list with room to spare, a full one and a growing one. With capacity 2, A and B
    // fill the list, so C needs a slot that is already in use.
    for (uint32_t capacity : {50u, 2u, 0u}) {
        SCOPED_TRACE(capacity);
        RecordingDelegate fresh;
        KLUndoManager undo;
        undo.setDelegate(&fresh);
        undo.setBufferSize(kSnapshotSize);
        undo.setCapacity(capacity);
        ASSERT_TRUE(undo.setUndoAction(0, 1, 'A'));
        ASSERT_TRUE(undo.setUndoAction(0, 1, 'B'));
        fresh.refuse = true;
        EXPECT_FALSE(undo.setUndoAction(0, 1, 'C'));
        for (const std::string& line : fresh.log) {
            // rfind with position 0 can match only at the start of the line, so a result of 0
            // means that the line begins with "pop".
            EXPECT_NE(line.rfind("pop", 0), 0u) << line;
        }
        EXPECT_EQ(fresh.liveLabels, 0);  // the whole history went, freed through the delegate
        EXPECT_FALSE(undo.isUndoAvailable());
        EXPECT_FALSE(undo.isRedoAvailable());
        EXPECT_EQ(undo.inUseCount(), 0u);
        fresh.refuse = false;
        EXPECT_TRUE(undo.setUndoAction(0, 1, 'D'));  // recording works again
        EXPECT_EQ(undo.inUseCount(), 1u);
    }
}

TEST_F(UndoManagerTest, FailedUndoOrRedoClearsTheHistory) {
    for (bool failRedo : {false, true}) {
        SCOPED_TRACE(failRedo);
        RecordingDelegate fresh;
        KLUndoManager undo;
        undo.setDelegate(&fresh);
        undo.setBufferSize(kSnapshotSize);
        ASSERT_TRUE(undo.setUndoAction(0, 1, 'A'));
        ASSERT_TRUE(undo.setUndoAction(0, 1, 'B'));
        // Redo needs a step that was undone first, and that undo must succeed, so failApply is set
        // only afterwards.
        if (failRedo) {
            undo.undo();
        }
        fresh.failApply = true;
        failRedo ? undo.redo() : undo.undo();
        // Only B failed to apply, yet A is freed as well: after a failure the state no longer fits
        // the older records.
        EXPECT_EQ(fresh.liveLabels, 0);
        QString title;
        EXPECT_FALSE(undo.validateState(true, &title));
        EXPECT_EQ(title, QStringLiteral("Undo"));
        EXPECT_FALSE(undo.validateState(false, &title));
        EXPECT_EQ(title, QStringLiteral("Redo"));
    }
}

TEST_F(UndoManagerTest, MenuTitlesNameTheSteps) {
    Configure(50);
    EXPECT_EQ(Title(true), "Undo");
    // Descriptors 2 and 1 index the delegate's names: "Cleared Flag" for A and "Typing" for B.
    Record("A", 0, 2);
    Record("B", 0, 1);
    QString title;
    EXPECT_TRUE(manager.validateState(true, &title));
    EXPECT_EQ(title, QStringLiteral("Undo Typing"));
    EXPECT_FALSE(manager.validateState(false, &title));
    EXPECT_EQ(title, QStringLiteral("Redo"));
    manager.undo();
    // B has moved to the redo side, so Undo now names A while Redo names B.
    EXPECT_EQ(Title(true), "Undo Cleared Flag");
    EXPECT_TRUE(manager.validateState(false, &title));
    EXPECT_EQ(title, QStringLiteral("Redo Typing"));
}

TEST_F(UndoManagerTest, ModalWindowDisablesButKeepsTheTitle) {
    Configure(50);
    Record("A", 0, 1);
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QString title;
    EXPECT_FALSE(manager.validateState(true, &title));
    EXPECT_EQ(title, QStringLiteral("Undo Typing"));
    // Hidden before the second half, as a visible application-modal dialog would keep undo
    // disabled and hide the effect of the sheet.
    modal.hide();
    QWidget host;
    host.show();
    // The host owns the sheet and deletes it at the end of the test.
    auto* sheet = new QDialog(&host);  // window-modal windows do not count
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    EXPECT_TRUE(manager.validateState(true, &title));
}

TEST_F(UndoManagerTest, MenuItemValidationClosesPopoversAndSetsTitles) {
    Configure(50);
    Record("A", 0, 4);
    manager.undo();
    // Recording B drops A, which was waiting for redo. After the next undo, B with descriptor 3
    // ("Cut") is the only record, so there is something to redo but nothing to undo.
    Record("B", 0, 3);
    manager.undo();
    int posts = 0;
    // The address of the counter serves as the observer's key. It must be removed before the
    // counter goes out of scope, because the shared center would still hold a callback that refers
    // to it.
    KLNotificationCenter::defaultCenter().addObserver(&posts,
                                                      QString::fromLatin1(notification::kClosePopovers),
                                                      nullptr, [&](const KLNotification&) { ++posts; });
    KLPopoverBaseVC popoverController;  // one popover counted as open
    QAction undoItem;
    // The object name is what tells the manager whether an item stands for undo or redo.
    undoItem.setObjectName(QString::fromLatin1(kUndoEditAction));
    QAction redoItem;
    redoItem.setObjectName(QStringLiteral("redoEdit"));
    EXPECT_FALSE(manager.validateMenuItem(&undoItem));
    EXPECT_EQ(undoItem.text(), QStringLiteral("Undo"));
    EXPECT_TRUE(manager.validateMenuItem(&redoItem));
    EXPECT_EQ(redoItem.text(), QStringLiteral("Redo Cut"));
    // One post for each of the two items validated, including the one that turned out disabled.
    EXPECT_EQ(posts, 2);
    KLNotificationCenter::defaultCenter().removeObserver(&posts);
}

TEST_F(UndoManagerTest, RelabellingAndDataOfTheRecordJustMade) {
    Configure(50);
    Record("A", 0, 1);
    Record("B", 2, 4);
    int32_t action = -1;
    int32_t descriptor = -1;
    EXPECT_EQ(RecordingDelegate::Label(manager.dataForCurrentUndoAction(&action, &descriptor)), "B");
    EXPECT_EQ(action, 2);
    EXPECT_EQ(descriptor, 4);
    // Steps back one record from the one just made, from B to A, and reports A's own descriptor.
    EXPECT_EQ(RecordingDelegate::Label(manager.dataForPreviousUndoAction(&action, &descriptor)), "A");
    EXPECT_EQ(descriptor, 1);
    // Relabelling changes only the descriptor, from 4 to 3, so the title becomes "Cut" while the
    // block stays as it was.
    manager.updateCurrentDescriptor(3);
    manager.updateCurrentAction(0);
    EXPECT_EQ(Title(true), "Undo Cut");
    // A null pointer is accepted for a result the caller does not want.
    manager.dataForCurrentUndoAction(&action, nullptr);
    EXPECT_EQ(action, 0);
    manager.undo();
    EXPECT_EQ(manager.dataForCurrentUndoAction(), nullptr);
    manager.updateCurrentDescriptor(0);  // acts only on a record just made
    // Undoing B leaves A on top with descriptor 1. Had the update been applied to A, the title
    // would be "Undo New Transaction".
    EXPECT_EQ(Title(true), "Undo Typing");
    manager.popUndo();
    KLUndoManager single;
    single.setDelegate(&delegate);
    single.setBufferSize(kSnapshotSize);
    ASSERT_TRUE(single.setUndoAction(0, 0, 'C'));
    // With a single record there is nothing before the current one.
    EXPECT_EQ(single.dataForPreviousUndoAction(), nullptr);
}

TEST_F(UndoManagerTest, UndoIDsGroupChangesIntoOneStep) {
    Configure(50);
    EXPECT_EQ(manager.newUndoID(), 1u);
    EXPECT_EQ(manager.newUndoID(), 2u);
    // An ID chosen by the caller does not move the counter, which stays at 2.
    EXPECT_TRUE(manager.setUndoID(7, 0, 1, 'A'));
    EXPECT_TRUE(manager.isUndoIDActive(7));
    EXPECT_TRUE(manager.setUndoID(7, 0, 1, 'B'));  // belongs to the step already recorded
    EXPECT_EQ(manager.inUseCount(), 1u);
    // Asks the manager to draw the next ID itself. 1 and 2 are handed out already, so C gets 3, D
    // gets 4 and setNewUndoAction below gets 5.
    EXPECT_TRUE(manager.setUndoID(KLUndoManager::kFreshUndoID, 0, 1, 'C'));
    EXPECT_TRUE(manager.isUndoIDActive(3));
    EXPECT_TRUE(manager.setUndoID(KLUndoManager::kFreshUndoID, 0, 1, 'D'));
    EXPECT_EQ(manager.inUseCount(), 3u);
    EXPECT_TRUE(manager.setNewUndoAction(0, 1));
    EXPECT_TRUE(manager.isUndoIDActive(5));
    // A and B share one record, then C, D and the last call add one each: 1 + 3 = 4.
    EXPECT_EQ(manager.inUseCount(), 4u);
}

TEST_F(UndoManagerTest, MatchingStepCoalescesWhileGroupingIsAllowed) {
    Configure(50);
    delegate.coalesce = true;
    Record("A", 1, 1);
    delegate.log.clear();
    Record("B", 1, 1);
    EXPECT_THAT(delegate.log, ElementsAre("coalesce into A"));
    EXPECT_EQ(manager.inUseCount(), 1u);
    EXPECT_NE(manager.dataForCurrentUndoAction(), nullptr);
    Record("C", 1, 2);  // another descriptor: a new record
    EXPECT_EQ(manager.inUseCount(), 2u);
    manager.suppressCoalescing();
    EXPECT_FALSE(manager.okToGroup());
    // Has the same action and descriptor as C and would merge into it, had coalescing not been
    // suppressed.
    Record("D", 1, 2);
    EXPECT_EQ(manager.inUseCount(), 3u);
    manager.undo();  // undo ends grouping too
    // Drops D, which was waiting for redo, and takes its place, so the list holds A, C and E.
    Record("E", 1, 1);
    // Matches E and merges into it: making a new record allows grouping again, and the count stays
    // at 3.
    Record("F", 1, 1);
    EXPECT_EQ(manager.inUseCount(), 3u);
    EXPECT_FALSE(manager.isRedoAvailable());
}

TEST_F(UndoManagerTest, NothingIsRecordedWithoutDelegateOrBlockSize) {
    KLUndoManager noDelegate;
    noDelegate.setBufferSize(kSnapshotSize);
    EXPECT_FALSE(noDelegate.setUndoAction(0, 0, 'A'));
    KLUndoManager noSize;
    noSize.setDelegate(&delegate);
    EXPECT_FALSE(noSize.setUndoAction(0, 0, 'A'));
    // Without a block size no slots are allocated, so the undo and redo below have nothing to hand
    // to the delegate.
    EXPECT_EQ(noSize.slotCount(), 0u);
    noSize.undo();
    noSize.redo();
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(UndoManagerTest, EnumerationWalksRecordsOrEverySlot) {
    Configure(4);
    delegate.enumerates = true;
    Record("ABC");
    manager.undo();
    manager.enumerate(false, 1);
    // C was undone but is still listed: this form covers the redo records as well as the undoable
    // ones.
    EXPECT_THAT(delegate.enumerated, ElementsAre("A/0/1", "B/0/1", "C/0/1"));
    delegate.enumerated.clear();
    manager.enumerate(true, 2);
    // With true, the walk covers all four slots of the capacity, so the fourth, never filled,
    // shows up as "<empty>".
    EXPECT_THAT(delegate.enumerated, ElementsAre("A/0/2", "B/0/2", "C/0/2", "<empty>/0/2"));
}

TEST_F(UndoManagerTest, ClearingAndDestructionFreeEveryRecord) {
    {
        KLUndoManager undo;
        undo.setDelegate(&delegate);
        undo.setBufferSize(kSnapshotSize);
        ASSERT_TRUE(undo.setUndoAction(0, 0, 'A'));
        ASSERT_TRUE(undo.setUndoAction(0, 0, 'B'));
        // Leaves A undoable and B redoable, so the destructor has to free records on both sides.
        undo.undo();
        EXPECT_EQ(delegate.liveLabels, 2);
    }
    EXPECT_EQ(delegate.liveLabels, 0);
    Configure(50);
    Record("CD");
    manager.killRedo();
    // Nothing has been undone yet, so killRedo finds nothing to free and both labels stay.
    EXPECT_EQ(delegate.liveLabels, 2);
    manager.undo();
    manager.killRedo();
    // D was undone and is freed here, while C can still be undone.
    EXPECT_EQ(delegate.liveLabels, 1);
    manager.clearUndo();
    EXPECT_EQ(delegate.liveLabels, 0);
    EXPECT_FALSE(manager.isUndoAvailable());
}

}  // namespace
