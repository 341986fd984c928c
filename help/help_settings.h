#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// The help window's settings in the application's user defaults. The place
// and the open topics are kept for the built-in help only; the zoom and the
// recent searches serve every help window. A stored value of the wrong type
// counts as none.

inline constexpr char kHelpTopicKey[] = "kl.helpTopic";
inline constexpr char kHelpPositionKey[] = "kl.helpPosition";
inline constexpr char kHelpOpenTopicsKey[] = "kl.helpOpenTopics";
inline constexpr char kHelpZoomKey[] = "kl.helpZoom";
inline constexpr char kHelpSearchKey[] = "kl.help.search";
// The help font, in the shared domain: the font's description text.
inline constexpr char kSharedHelpFontKey[] = "com.harrowmint.shared.helpfont";

// Where the reader left off: a topic and a position counted from its start.
struct HelpPlace {
    int64_t topic = 0;
    int32_t position = 0;
};

// The saved place; none when neither is stored as a whole number.
std::optional<HelpPlace> SavedHelpPlace();
void SaveHelpPlace(const HelpPlace& place);

// The saved zoom in percent; 100 when absent, 0 or of the wrong type.
int64_t SavedHelpZoom();
void SaveHelpZoom(int64_t percent);

// Topic name -> expanded; absent means no memory was kept yet.
std::optional<QVariantMap> SavedOpenTopics();
void SaveOpenTopics(const QVariantMap& openTopics);

// A stored whole number: a number, or text that is one and nothing else.
std::optional<int64_t> StoredInteger(const QVariant& value);
