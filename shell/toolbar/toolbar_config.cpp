/*
 * Builds the defaults key of a toolbar's saved entry, reads the entry and writes changes back into
 * it. The key from ToolbarPrefKey goes to ReadToolbarEntry or MergeToolbarEntry. The Entry
 * functions work on the map alone, so one read can answer several questions.
 */
#include "shell/toolbar/toolbar_config.h"

#include "platform/settings/user_defaults.h"
#include "shell/toolbar/toolbar_items.h"

QString ToolbarPrefKey(const QString& toolbarGuid) {
    return QStringLiteral("NSToolbar Configuration ") + toolbarGuid;
}

std::optional<QVariantMap> ReadToolbarEntry(KLUserDefaults& defaults, const QString& key) {
    if (!defaults.contains(key)) {
        return std::nullopt;
    }
    return defaults.dictionary(key);
}

void MergeToolbarEntry(KLUserDefaults& defaults, const QString& key, const QVariantMap& changes) {
    QVariantMap entry = defaults.dictionary(key);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        entry.insert(it.key(), it.value());
    }
    defaults.setValue(key, entry);
}

uint64_t EntryDisplayMode(const QVariantMap& entry) {
    // A stored 2 stays 2, while 7 reads as 1.
    return ValidDisplayMode(VariantToInteger(entry.value(QString::fromLatin1(kToolbarDisplayModeKey))));
}

bool EntryIsShown(const QVariantMap& entry) {
    const QString key = QString::fromLatin1(kToolbarIsShownKey);
    return !entry.contains(key) || VariantToBool(entry.value(key));
}

QStringList EntryItemIdentifiers(const QVariantMap& entry) {
    const QVariant value = entry.value(QString::fromLatin1(kToolbarItemIdentifiersKey));
    // A lone string counts as a list of one identifier.
    if (value.typeId() == QMetaType::QString) {
        return {value.toString()};
    }
    QStringList identifiers;
    for (const QVariant& identifier : value.toList()) {
        // Entries that are not strings are dropped; the others keep their order.
        if (identifier.typeId() == QMetaType::QString) {
            identifiers << identifier.toString();
        }
    }
    return identifiers;
}
