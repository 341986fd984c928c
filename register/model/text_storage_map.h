#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Numbers kept per text storage for the length of one pass over many rows
// (a sort, a find). Rows read from one file share their texts' storage, so
// most texts are recognised by their address, without reading them. Texts
// must stay alive and unchanged while the map is used.
class TextStorageMap {
  public:
    // The number entered for the text's storage; null when there is none.
    const int32_t* find(const QString& text) const { return find(text.constData(), text.size()); }

    void insert(const QString& text, int32_t value) { insert(text.constData(), text.size(), value); }

    // The same for a text's storage, its constData() and size().
    const int32_t* find(const QChar* data, qsizetype size) const {
        if (slots_.empty()) {
            return nullptr;
        }
        for (size_t i = hash(data, size);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (!slot.data) {
                return nullptr;
            }
            if (slot.data == data && slot.size == size) {
                return &slot.value;
            }
        }
    }

    void insert(const QChar* data, qsizetype size, int32_t value) {
        if (2 * (count_ + 1) > slots_.size()) {
            grow();
        }
        place({data, size, value});
        ++count_;
    }

  private:
    struct Slot {
        const QChar* data = nullptr;
        qsizetype size = 0;
        int32_t value = 0;
    };

    size_t hash(const QChar* data, qsizetype size) const {
        const uint64_t bits = (uint64_t(reinterpret_cast<uintptr_t>(data)) >> 3) ^ (uint64_t(size) << 40);
        return size_t((bits * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
    }

    void place(const Slot& entry) {
        for (size_t i = hash(entry.data, entry.size);; i = (i + 1) & (slots_.size() - 1)) {
            if (!slots_[i].data) {
                slots_[i] = entry;
                return;
            }
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.data) {
                place(slot);
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};
