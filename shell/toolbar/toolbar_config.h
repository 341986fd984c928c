#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class KLUserDefaults;

// Keys of a toolbar's saved configuration in the application's defaults.
inline constexpr char kToolbarDisplayModeKey[] = "TB Display Mode";
inline constexpr char kToolbarIsShownKey[] = "TB Is Shown";
inline constexpr char kToolbarItemIdentifiersKey[] = "TB Item Identifiers";

// "NSToolbar Configuration <identifier>".
QString ToolbarPrefKey(const QString& toolbarGuid);

// The stored entry; nullopt when there is none.
std::optional<QVariantMap> ReadToolbarEntry(KLUserDefaults& defaults, const QString& key);
// Sets the given keys in the stored entry (or a new one), keeping the others.
void MergeToolbarEntry(KLUserDefaults& defaults, const QString& key, const QVariantMap& changes);

// Each key read by itself: a mode outside 1 to 3 reads as 1; a missing
// "TB Is Shown" reads as shown; a missing or unreadable list as empty.
uint64_t EntryDisplayMode(const QVariantMap& entry);
bool EntryIsShown(const QVariantMap& entry);
QStringList EntryItemIdentifiers(const QVariantMap& entry);
