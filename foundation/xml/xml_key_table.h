#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

// One XML vocabulary: element names to the integer keys readers switch on.
// Every change gives the table a new generation, so a decoder that caches
// its look-ups knows when they went stale.
class KLXmlKeyTable {
  public:
    KLXmlKeyTable();

    // A name registered twice keeps the last key.
    void insert(const QString& name, uint32_t key);
    void remove(const QString& name);
    void clear();

    // 0 for a name that is not in the table.
    uint32_t key(const QString& name) const { return keys_.value(name, 0); }
    bool contains(const QString& name) const { return keys_.contains(name); }
    qsizetype count() const { return keys_.size(); }
    uint64_t generation() const { return generation_; }

  private:
    QHash<QString, uint32_t> keys_;
    uint64_t generation_;
};

using KLXmlKeyTablePtr = std::shared_ptr<KLXmlKeyTable>;
