#include "foundation/xml/xml_key_table.h"

#include <atomic>

namespace {

// Process-wide, so a new table never reuses the generation of a freed one.
uint64_t NextGeneration() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace

KLXmlKeyTable::KLXmlKeyTable() : generation_(NextGeneration()) {}

void KLXmlKeyTable::insert(const QString& name, uint32_t key) {
    keys_.insert(name, key);
    generation_ = NextGeneration();
}

void KLXmlKeyTable::remove(const QString& name) {
    keys_.remove(name);
    generation_ = NextGeneration();
}

void KLXmlKeyTable::clear() {
    keys_.clear();
    generation_ = NextGeneration();
}
