#pragma once

#include "register/model/text_storage_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

// Distinct strings in order of first entry; equal strings (exact comparison)
// share one index. The table lasts one save: the rows' texts it was given
// stay alive and unchanged meanwhile, so their storage finds them again.
class RegisterStringTable {
  public:
    // Enters the string when it is new.
    void enter(const QString& string) {
        if (byStorage_.find(string)) {
            return;
        }
        auto place = indexes_.constFind(string);
        if (place == indexes_.constEnd()) {
            place = indexes_.insert(string, static_cast<int64_t>(strings_.size()));
            strings_.append(string);
        }
        byStorage_.insert(string, int32_t(place.value()));
    }
    // The string's index; 0 for a string never entered.
    int64_t indexOf(const QString& string) const {
        const int32_t* found = byStorage_.find(string);
        return found ? *found : indexes_.value(string, 0);
    }
    // The next free index.
    int64_t count() const { return static_cast<int64_t>(strings_.size()); }
    // The strings by index.
    const QStringList& strings() const { return strings_; }

  private:
    QHash<QString, int64_t> indexes_;
    TextStorageMap byStorage_;
    QStringList strings_;
};

// What the file writer hands to every transaction it writes: the description
// and memo tables and whether a reconciliation is in progress. Transactions
// written without one (undo snapshots, the pasteboard) carry their texts inline.
struct RegisterSaveInfo {
    RegisterStringTable names;
    RegisterStringTable memos;
    bool reconciling = false;
};
