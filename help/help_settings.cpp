/*
 * Loads and stores the help window's place, zoom and open topics in the standard user defaults.
 * Numbers are read through StoredInteger, and each loader then checks or replaces what it can't
 * use, so callers get a usable value or an explicit nothing.
 */
#include "help/help_settings.h"

#include "platform/settings/user_defaults.h"

#include <QMetaType>

namespace {

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

}  // namespace

// Text is accepted as well as integers: " 42 " gives 42, while "4.5" or an absent value gives
// nothing.
std::optional<int64_t> StoredInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            bool ok = false;
            const int64_t number = value.toString().trimmed().toLongLong(&ok);
            return ok ? std::optional<int64_t>(number) : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<HelpPlace> SavedHelpPlace() {
    KLUserDefaults& defaults = KLUserDefaults::standard();
    const std::optional<int64_t> topic = StoredInteger(defaults.object(Key(kHelpTopicKey)));
    // A position has no meaning without its topic, so a missing topic discards both.
    if (!topic) {
        return std::nullopt;
    }
    const std::optional<int64_t> position = StoredInteger(defaults.object(Key(kHelpPositionKey)));
    HelpPlace place;
    place.topic = *topic;
    // The range is checked before narrowing to 32 bits; a missing, negative or too large position
    // becomes 0, and the topic is kept.
    place.position = position && *position >= 0 && *position <= INT32_MAX ? int32_t(*position) : 0;
    return place;
}

void SaveHelpPlace(const HelpPlace& place) {
    KLUserDefaults& defaults = KLUserDefaults::standard();
    defaults.setValue(Key(kHelpTopicKey), qlonglong(place.topic));
    defaults.setValue(Key(kHelpPositionKey), place.position);
}

int64_t SavedHelpZoom() {
    const std::optional<int64_t> zoom = StoredInteger(KLUserDefaults::standard().object(Key(kHelpZoomKey)));
    // A missing, unreadable, zero or negative zoom falls back to 100 percent.
    return zoom && *zoom > 0 ? *zoom : 100;
}

void SaveHelpZoom(int64_t percent) {
    KLUserDefaults::standard().setValue(Key(kHelpZoomKey), qlonglong(percent));
}

std::optional<QVariantMap> SavedOpenTopics() {
    const QVariant value = KLUserDefaults::standard().object(Key(kHelpOpenTopicsKey));
    // Keeps an empty saved map apart from no saved map, which gives nullopt.
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value.toMap();
}

void SaveOpenTopics(const QVariantMap& openTopics) {
    KLUserDefaults::standard().setValue(Key(kHelpOpenTopicsKey), openTopics);
}
