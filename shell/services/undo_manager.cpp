/*
 * Keeps a linear undo history in one array: the slots up to currentEntry_ are undo records, and
 * those after it, below inUseCount_, are redo records. Undo and redo only move that border and let
 * the delegate swap the contents of a record. Recording first drops the redo part, then either
 * merges into the top record or has the delegate fill the next slot. undoSet_ is raised by a
 * recording and lowered by undo, redo and popUndo; the calls that read or amend the record just
 * made depend on it.
 */
#include "shell/services/undo_manager.h"

#include "foundation/collections/kl_array.h"
#include "foundation/logging/log_entry.h"
#include "shell/controls/popover_base_vc.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QApplication>

#include <cstdlib>

namespace {

constexpr uint32_t kGrowingInitialSlots = 25;

}  // namespace

KLUndoManager::KLUndoManager() = default;

KLUndoManager::~KLUndoManager() {
    clearUndo();
}

// Slots are kept 8-byte aligned so that the owner's block may hold pointers.
uint64_t KLUndoManager::entrySize() const {
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8: a 12-byte block gives
    // 8 + 12 + 7 = 27, hence 24.
    return (sizeof(UndoRecord) + bufferSize_ + 7) & ~uint64_t{7};
}

UndoRecord* KLUndoManager::slot(uint32_t index) const {
    return static_cast<UndoRecord*>(slots_->entryAtIndex(index));
}

uint32_t KLUndoManager::slotCount() const {
    return slots_ ? static_cast<uint32_t>(slots_->count()) : 0;
}

// Every slot is in use from the start, zero-filled.
bool KLUndoManager::makeList() {
    const uint32_t slots = capacity_ > 0 ? capacity_ : kGrowingInitialSlots;
    slots_ = KLArray::create(entrySize(), slots, true);
    return slots_ != nullptr;
}

// The oldest record moves to the last slot, where the new record frees it.
bool KLUndoManager::dropOldest() {
    // The record is copied out whole before its slot is deleted, so what its data refers to stays
    // owned by the copy in the last slot and is not lost unreleased.
    void* oldest = AllocateMemory(entrySize());
    if (!oldest) {
        return false;
    }
    slots_->getEntry(oldest, 0);
    slots_->deleteEntryAtIndex(0);
    slots_->addEntry(oldest);
    std::free(oldest);
    return true;
}

// currentEntry_ has just moved past the last slot.
bool KLUndoManager::makeRoom() {
    if (capacity_ > 0) {
        // With a capacity of 3, currentEntry_ arrives as 3 and goes back to 2, the slot to be
        // reused.
        currentEntry_ = slotCount() - 1;
        return dropOldest();
    }
    // A null entry is a zeroed slot.
    if (slots_->addEntry(nullptr) == int64_t(currentEntry_)) {
        return true;
    }
    currentEntry_ -= 1;
    return false;
}

void KLUndoManager::freeEntry(UndoRecord* record, bool freeAll) {
    if (delegate_) {
        delegate_->freeUndoAction(record->action, record->descriptor, record->data(), freeAll);
    }
    // Only the codes are zeroed. The data block stays as the delegate left it and may be passed to
    // freeUndoAction again when the slot is reused.
    record->action = 0;
    record->descriptor = 0;
}

void KLUndoManager::freeRange(uint32_t first, uint32_t end) {
    for (uint32_t index = first; index < end; ++index) {
        freeEntry(slot(index), false);
    }
}

bool KLUndoManager::setUndoAction(int32_t action, int32_t descriptor, uint64_t context) {
    if (!delegate_ || bufferSize_ == 0) {
        return false;
    }
    if (!slots_ && !makeList()) {
        return false;
    }
    bool coalesced = false;
    // Merging needs a record to merge into, and no undo, redo or suppressCoalescing since the last
    // recording. The codes must match too before the delegate is asked.
    if (isUndoAvailable() && okToGroup_ && delegate_->hasCoalesceUndoAction()) {
        UndoRecord* top = slot(currentEntry_);
        if (top->action == action && top->descriptor == descriptor) {
            coalesced = delegate_->coalesceUndoAction(action, descriptor, top->data(), context);
        }
    }
    // The coming change departs from the state the redo records lead to, so they go even when the
    // top record absorbed the change.
    killRedo();
    undoSet_ = false;
    if (!coalesced) {
        // From kNoEntry the addition wraps to 0, so the first record needs no special case.
        currentEntry_ += 1;
        if (currentEntry_ == slotCount() && !makeRoom()) {
            clearUndo();
            undoSet_ = false;
            return false;
        }
    }
    UndoRecord* record = slot(currentEntry_);
    undoSet_ = true;
    if (!coalesced) {
        // In a full list this slot holds the oldest record, whose data must be released before the
        // delegate overwrites it.
        freeEntry(record, false);
        record->action = action;
        record->descriptor = descriptor;
        if (!delegate_->setUndoAction(action, descriptor, record->data(), context)) {
            dropRefusedRecord();
            clearUndo();
            undoSet_ = false;
            return false;
        }
    }
    okToGroup_ = true;
    inUseCount_ = currentEntry_ + 1;
    return true;
}

// A record the delegate did not fill holds nothing to restore: it is freed
// without didPopUndoAction, which would restore the state of an empty block
// (a dirty document would be marked clean).
void KLUndoManager::dropRefusedRecord() {
    freeEntry(slot(currentEntry_), false);
    // When slot 0 is refused, the index wraps back to kNoEntry and the count below becomes 0.
    currentEntry_ -= 1;
    inUseCount_ = currentEntry_ + 1;
}

void KLUndoManager::popUndo() {
    if (!slots_ || !isUndoAvailable() || !undoSet_) {
        return;
    }
    UndoRecord* top = slot(currentEntry_);
    if (delegate_) {
        delegate_->didPopUndoAction(top->action, top->descriptor, top->data());
    }
    freeEntry(top, false);
    // The old top index is the new count: with three records, index 2 leaves two in use. Clearing
    // undoSet_ makes a second pop in a row do nothing.
    inUseCount_ = currentEntry_;
    currentEntry_ -= 1;
    undoSet_ = false;
}

void KLUndoManager::updateCurrentAction(int32_t action) {
    if (slots_ && isUndoAvailable() && undoSet_) {
        // The new code is also what the next recording is compared with when it tries to merge.
        slot(currentEntry_)->action = action;
    }
}

void KLUndoManager::updateCurrentDescriptor(int32_t descriptor) {
    if (slots_ && isUndoAvailable() && undoSet_) {
        slot(currentEntry_)->descriptor = descriptor;
    }
}

void* KLUndoManager::dataForCurrentUndoAction(int32_t* action, int32_t* descriptor) {
    if (!slots_ || !isUndoAvailable() || !undoSet_) {
        return nullptr;
    }
    UndoRecord* record = slot(currentEntry_);
    if (action) {
        *action = record->action;
    }
    if (descriptor) {
        *descriptor = record->descriptor;
    }
    return record->data();
}

void* KLUndoManager::dataForPreviousUndoAction(int32_t* action, int32_t* descriptor) {
    if (!slots_ || !isUndoAvailable() || !undoSet_ || currentEntry_ == 0) {
        return nullptr;
    }
    UndoRecord* record = slot(currentEntry_ - 1);
    if (action) {
        *action = record->action;
    }
    if (descriptor) {
        *descriptor = record->descriptor;
    }
    return record->data();
}

bool KLUndoManager::setUndoID(uint32_t undoID, int32_t action, int32_t descriptor, uint64_t context) {
    // A repeated ID is answered before any recording, and the codes and context passed with it are
    // ignored.
    if (undoID == currentUndoID_) {
        return true;
    }
    currentUndoID_ = undoID == kFreshUndoID ? newUndoID() : undoID;
    return setUndoAction(action, descriptor, context);
}

bool KLUndoManager::setNewUndoAction(int32_t action, int32_t descriptor) {
    currentUndoID_ = newUndoID();
    return setUndoAction(action, descriptor, 0);
}

void KLUndoManager::undo() {
    applyStep(false);
}

void KLUndoManager::redo() {
    applyStep(true);
}

// Undo takes the top record and moves below it; redo moves up to the next
// record and takes it. A delegate that fails costs the whole history.
void KLUndoManager::applyStep(bool isRedo) {
    if (!slots_) {
        return;
    }
    if (!(isRedo ? isRedoAvailable() : isUndoAvailable())) {
        QApplication::beep();
        return;
    }
    okToGroup_ = false;
    undoSet_ = false;
    // With records 0 to 2 and currentEntry_ at 2, undo applies slot 2 and leaves 1; redo then
    // applies slot 2 and returns to 2. The index moves before the delegate is called, so a
    // delegate that asks sees the new position.
    UndoRecord* record = slot(isRedo ? currentEntry_ + 1 : currentEntry_);
    currentEntry_ = isRedo ? currentEntry_ + 1 : currentEntry_ - 1;
    if (!delegate_ || !delegate_->undoOrRedo(&record->action, record->descriptor, record->data(), isRedo)) {
        clearUndo();
    }
}

void KLUndoManager::clearUndo() {
    // The slots themselves stay allocated for later records. With nothing in use no slot is
    // touched, so this also works before the list exists.
    freeRange(0, inUseCount_);
    inUseCount_ = 0;
    currentEntry_ = kNoEntry;
}

void KLUndoManager::killRedo() {
    // After everything has been undone, kNoEntry + 1 wraps to 0 and all the records are freed.
    freeRange(currentEntry_ + 1, inUseCount_);
    inUseCount_ = currentEntry_ + 1;
}

bool KLUndoManager::validateState(bool undo, QString* title) {
    const bool available = undo ? isUndoAvailable() : isRedoAvailable();
    QString text = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
    if (available) {
        UndoRecord* record = slot(undo ? currentEntry_ : currentEntry_ + 1);
        const QString name =
            delegate_ ? delegate_->undoActionName(record->descriptor, record->data()) : QString();
        text = (undo ? QStringLiteral("Undo %1") : QStringLiteral("Redo %1")).arg(name);
    }
    if (title) {
        *title = text;
    }
    // An open modal window disables the command, but the title still names the step.
    return available && ModalWindow() == nullptr;
}

bool KLUndoManager::validateMenuItem(QAction* item) {
    KLPopoverBaseVC::closePopovers();
    const bool undo = item && item->objectName() == QLatin1String(kUndoEditAction);
    QString title;
    const bool enabled = validateState(undo, &title);
    if (item) {
        item->setText(title);
    }
    return enabled;
}

void KLUndoManager::enumerate(bool allSlots, uint64_t context) {
    if (!slots_ || !delegate_ || !delegate_->hasEnumeratedUndoAction()) {
        return;
    }
    // The undo records then the redo records: in index order, they are the
    // slots in use.
    const uint32_t end = allSlots ? slotCount() : inUseCount_;
    // With allSlots the delegate is also handed slots that hold no record, whose codes are 0.
    for (uint32_t index = 0; index < end; ++index) {
        UndoRecord* record = slot(index);
        delegate_->enumeratedUndoAction(record->action, record->descriptor, record->data(), context);
    }
}
