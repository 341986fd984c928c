/*
 * Searches string lists and reads loosely typed values by position or key, answering a miss with a
 * plain default or kNotFound instead of an error.
 */
#include "foundation/collections/collection_helpers.h"

#include "foundation/strings/string_helpers.h"

#include "platform/base/lenient_number.h"
#include "platform/base/platform_types.h"
#include "platform/settings/user_defaults.h"

namespace {

template <typename List>
bool IsInside(const List& array, int64_t index) {
    return index >= 0 && index < int64_t(array.size());
}

}  // namespace

// Half-open search over [low, high): elements before low sort before the string and those from
// high on sort after it, so on a miss low is the insertion position. In {"a", "c", "e"}, "d" moves
// low to 2, then high to 2, and the index is 2. Among equal elements the match need not be the
// first.
bool isStringInSortedArray(const QStringList& array, const QString& string, int64_t* index) {
    qsizetype low = 0;
    qsizetype high = array.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const int order = QString::compare(array[middle], string, Qt::CaseInsensitive);
        if (order == 0) {
            if (index) {
                *index = middle;
            }
            return true;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (index) {
        *index = low;
    }
    return false;
}

int64_t indexOfString(const QStringList& array, const QString& string) {
    // An empty string is never found, even when the list holds an empty element.
    if (string.isEmpty()) {
        return kNotFound;
    }
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (isFuzzyEqualToString(array[i], string)) {
            return i;
        }
    }
    return kNotFound;
}

bool containsString(const QStringList& array, const QString& string) {
    return indexOfString(array, string) != kNotFound;
}

int64_t integerAtIndex(const QStringList& array, int64_t index) {
    return IsInside(array, index) ? LenientInteger(array[qsizetype(index)]) : 0;
}

int64_t integerAtIndex(const QVariantList& array, int64_t index) {
    return IsInside(array, index) ? VariantToInteger(array[qsizetype(index)]) : 0;
}

bool boolForKey(const QVariantMap& dictionary, const QString& key) {
    return VariantToBool(dictionary.value(key));
}

bool defaultYesBoolForKey(const QVariantMap& dictionary, const QString& key) {
    const auto found = dictionary.constFind(key);
    // Only a missing key gives the default; a key that is present goes through the normal
    // conversion and may well give false.
    return found == dictionary.constEnd() || VariantToBool(*found);
}

int64_t integerForKey(const QVariantMap& dictionary, const QString& key) {
    return VariantToInteger(dictionary.value(key));
}

double floatForKey(const QVariantMap& dictionary, const QString& key) {
    // Narrowing to float drops the extra digits: a stored 0.1 comes back as about 0.100000001.
    return double(float(VariantToDouble(dictionary.value(key))));
}

bool defaultYesBoolForKey(const KLUserDefaults& defaults, const QString& key) {
    return defaults.defaultYesBool(key);
}
