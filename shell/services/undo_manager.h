#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class KLArray;
class QAction;

// One entry of an undo list: two codes chosen by the owner and, right after
// them, the owner's data block of the manager's buffer size. A plain byte
// record: the owner frees what its data refers to through freeUndoAction.
struct UndoRecord {
    int32_t action;
    int32_t descriptor;

    void* data() { return reinterpret_cast<uint8_t*>(this) + sizeof(UndoRecord); }
    const void* data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(UndoRecord); }
};

// What an undo manager asks of its owner. The data block belongs to the owner.
class KLUndoDelegate {
  public:
    virtual ~KLUndoDelegate() = default;

    // Fills the block with what undoing the coming change needs; false when
    // that is impossible.
    virtual bool setUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) = 0;
    // Applies the step and leaves in the block what reverses it again; may
    // store another action into *action.
    virtual bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) = 0;
    // The step's name for the Edit menu ("Undo %@").
    virtual QString undoActionName(int32_t descriptor, const void* data) = 0;

    // True: the coming change is absorbed by the top record.
    virtual bool hasCoalesceUndoAction() const { return false; }
    virtual bool coalesceUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) {
        return false;
    }
    virtual bool hasEnumeratedUndoAction() const { return false; }
    virtual void enumeratedUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) {}
    // Releases what the block holds; may be called again on a block it
    // already freed, which must then do nothing.
    virtual void freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll) {}
    // Told before a filled record is taken off the list again.
    virtual void didPopUndoAction(int32_t action, int32_t descriptor, void* data) {}
};

// The name of the Edit menu's Undo command; any other item is taken as Redo.
inline constexpr const char kUndoEditAction[] = "undoEdit";

// An undo list of fixed-size records kept by value in the slots of a KLArray.
// With a capacity the list never grows: when it is full the oldest record is
// dropped for the new one. Without one it grows by the array's rule. Main
// thread only.
class KLUndoManager {
  public:
    static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
    static constexpr uint32_t kFreshUndoID = 0xFFFFFFFF;

    KLUndoManager();
    ~KLUndoManager();
    KLUndoManager(const KLUndoManager&) = delete;
    KLUndoManager& operator=(const KLUndoManager&) = delete;

    // Set-up, before the first recording. The delegate is not owned and must
    // outlive the manager.
    void setDelegate(KLUndoDelegate* delegate) { delegate_ = delegate; }
    KLUndoDelegate* delegate() const { return delegate_; }
    void setBufferSize(uint32_t bytes) { bufferSize_ = bytes; }
    uint64_t bufferSize() const { return bufferSize_; }
    // 0: the list grows without limit.
    void setCapacity(uint32_t records) { capacity_ = records; }
    uint32_t capacity() const { return capacity_; }

    // Records a step before a change; false means nothing was recorded and the
    // caller must not make the change.
    bool setUndoAction(int32_t action, int32_t descriptor, uint64_t context = 0);
    // Takes the record just made off the list again.
    void popUndo();
    void updateCurrentAction(int32_t action);
    void updateCurrentDescriptor(int32_t descriptor);
    void suppressCoalescing() { okToGroup_ = false; }
    bool okToGroup() const { return okToGroup_; }
    // The data block of the record just made (or the one below it), with its
    // codes; null when there is none.
    void* dataForCurrentUndoAction(int32_t* action = nullptr, int32_t* descriptor = nullptr);
    void* dataForPreviousUndoAction(int32_t* action = nullptr, int32_t* descriptor = nullptr);

    // Undo IDs tie several changes to one step.
    uint32_t newUndoID() { return nextUndoID_++; }
    bool isUndoIDActive(uint32_t undoID) const { return undoID == currentUndoID_; }
    bool setUndoID(uint32_t undoID, int32_t action, int32_t descriptor, uint64_t context = 0);
    bool setNewUndoAction(int32_t action, int32_t descriptor);

    void undo();
    void redo();
    bool isUndoAvailable() const { return currentEntry_ != kNoEntry; }
    bool isRedoAvailable() const { return currentEntry_ + 1 < inUseCount_; }
    void clearUndo();
    void killRedo();

    // Closes open popovers, then sets the item's title ("Undo %@", "Redo %@",
    // "Undo", "Redo") and answers whether it is enabled.
    bool validateMenuItem(QAction* item);
    bool validateState(bool undo, QString* title);

    // Hands the records to the delegate: every slot, or the undo records then
    // the redo records.
    void enumerate(bool allSlots, uint64_t context);
    void freeEntry(UndoRecord* record, bool freeAll);

    uint32_t inUseCount() const { return inUseCount_; }
    uint32_t currentEntry() const { return currentEntry_; }
    // Slots in the list (0 before the first recording).
    uint32_t slotCount() const;

  private:
    uint64_t entrySize() const;
    UndoRecord* slot(uint32_t index) const;
    bool makeList();
    bool dropOldest();
    bool makeRoom();
    void freeRange(uint32_t first, uint32_t end);
    void dropRefusedRecord();
    void applyStep(bool isRedo);

    KLUndoDelegate* delegate_ = nullptr;
    uint64_t bufferSize_ = 0;
    std::unique_ptr<KLArray> slots_;
    uint32_t capacity_ = 0;
    uint32_t inUseCount_ = 0;
    uint32_t currentEntry_ = kNoEntry;
    uint32_t currentUndoID_ = 0xFFFFFFFE;
    uint32_t nextUndoID_ = 1;
    bool okToGroup_ = false;
    bool undoSet_ = false;
};
