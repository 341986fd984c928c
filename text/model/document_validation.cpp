/*
 * Checks a document record's tables against its text and against one another, changing nothing.
 * The lengths and the final mark are tested first, because the later walks measure against
 * totalLength; then come the kinks, the two run arrays and the styles, and the first failure ends
 * the check.
 */
#include "text/model/document_validation.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "text/model/doc_record.h"
#include "text/model/text_store.h"

#include <cstring>
#include <vector>

namespace {

struct OpenKnot {
    uint32_t type;
    int kinks;
};

// Walks the kinks once with a stack of open knots: a begin pushes, a middle or end must match the
// top, an end pops. So table begin, link begin, table end fails, as the link is still on top.
bool KinksAreSound(DocRecord* doc) {
    const int64_t count = doc->knots->count();
    const int32_t finalMark = doc->totalLength - 1;
    std::vector<OpenKnot> open;
    int32_t previous = -1;
    for (int64_t i = 0; i < count; ++i) {
        KnotEntry entry;
        const int32_t cp = doc->knots->cpGetEntry(&entry, i);
        // previous starts at -1, so cp 0 passes and a second kink at the same cp fails.
        if (cp <= previous || cp >= finalMark || entry.knotType >= kKnotTypeCount ||
            entry.kinkType > kKinkEnd) {
            return false;
        }
        if (i == 0 && (cp != 0 || entry.knotType != kKnotChapter || entry.kinkType != kKinkBegin)) {
            return false;
        }
        previous = cp;
        if (CharacterAt(doc, cp) != KinkMark(entry.knotType, entry.kinkType)) {
            return false;
        }
        switch (entry.kinkType) {
            case kKinkBegin:
                if (entry.knotType == kKnotRow && (open.empty() || open.back().type != kKnotTable)) {
                    return false;
                }
                if (entry.knotType == kKnotChapter && !open.empty()) {
                    return false;
                }
                open.push_back(OpenKnot{entry.knotType, 1});
                break;
            case kKinkMiddle:
            case kKinkEnd:
                // The begin counts as the first kink, and the count rises only when the type
                // matches the top.
                if (open.empty() || open.back().type != entry.knotType || ++open.back().kinks > kMaxKinks) {
                    return false;
                }
                if (entry.kinkType == kKinkEnd) {
                    open.pop_back();
                }
                break;
            default:
                if (entry.knotType == kKnotRow) {
                    return false;
                }
                break;
        }
    }
    return open.empty() && count > 0;
}

bool RunsAreSound(const KLArrayCP* runs, int32_t total) {
    const int64_t count = runs->count();
    if (count == 0 || runs->cpAtIndex(0) != 0 || runs->maxCp() != total) {
        return false;
    }
    for (int64_t i = 1; i < count; ++i) {
        // A repeated cp would make an empty run: 0, 5, 5 fails.
        if (runs->cpAtIndex(i) <= runs->cpAtIndex(i - 1) || runs->cpAtIndex(i) >= total) {
            return false;
        }
    }
    return true;
}

bool StylesAreSound(const DocRecord* doc) {
    const int64_t count = doc->styles->count();
    if (count == 0) {
        return false;
    }
    StyleRecord normal;
    doc->styles->getEntry(&normal, 0);
    if (normal.type != kParaKind) {
        return false;
    }
    for (int64_t i = 0; i < count; ++i) {
        uint32_t base = uint32_t(i);
        for (int64_t steps = 0; base < uint32_t(count); ++steps) {
            // A chain without a loop reads at most count styles before its base falls outside the
            // table. With 3 styles where 1 and 2 name each other, the walk stops at step 4.
            if (steps > count) {
                return false;  // a base chain that comes back on itself
            }
            StyleRecord record;
            doc->styles->getEntry(&record, base);
            base = record.base;
        }
    }
    return true;
}

}  // namespace

bool IsSoundDocument(DocRecord* doc) {
    const int32_t total = doc->totalLength;
    if (total < 2 || doc->userLength != total - 1 || CharacterAt(doc, total - 1) != u'\n') {
        return false;
    }
    return KinksAreSound(doc) && RunsAreSound(doc->charRuns, total) && RunsAreSound(doc->paraRuns, total) &&
           StylesAreSound(doc);
}
