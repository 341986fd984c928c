#pragma once

#include "register/model/text_storage_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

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
    // Enters the strings of a table made over a part of the rows, in their
    // order: tables made over consecutive parts, entered one after another,
    // give the table made over all the rows.
    void enterAll(const RegisterStringTable& part) {
        for (const QString& string : part.strings_) {
            enter(string);
        }
    }
    // Answers the whole table's indexes from now on, for a table made over a
    // part of its rows.
    void numberAs(const RegisterStringTable& whole) {
        numbers_.resize(size_t(strings_.size()));
        for (qsizetype i = 0; i < strings_.size(); ++i) {
            numbers_[size_t(i)] = whole.indexOf(strings_[i]);
        }
    }
    // The string's index; 0 for a string never entered.
    int64_t indexOf(const QString& string) const {
        const int32_t* found = byStorage_.find(string);
        const int64_t index = found ? *found : indexes_.value(string, -1);
        if (index < 0) {
            return 0;
        }
        return numbers_.empty() ? index : numbers_[size_t(index)];
    }
    // The next free index.
    int64_t count() const { return static_cast<int64_t>(strings_.size()); }
    // The strings by index.
    const QStringList& strings() const { return strings_; }

  private:
    QHash<QString, int64_t> indexes_;
    TextStorageMap byStorage_;
    QStringList strings_;
    // The whole table's index of each string, once numbered as it.
    std::vector<int64_t> numbers_;
};

// What the file writer hands to every transaction it writes: the description
// and memo tables and whether a reconciliation is in progress. Transactions
// written without one (undo snapshots, the pasteboard) carry their texts inline.
struct RegisterSaveInfo {
    RegisterStringTable names;
    RegisterStringTable memos;
    bool reconciling = false;
};
