/*
 * Checks how a toolbar reads its stored configuration, what it writes back and when it reads it
 * again. A test usually stores an entry under an identifier, hands a delegate of the same
 * identifier to awakeFromNib, and looks at the tools, mode and visibility that result. The entry
 * must be there before awakeFromNib; a later change is taken up through a notification. The
 * identifiers differ between cases, which keeps their stored entries apart.
 */
#include "shell/toolbar/toolbar_config.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "platform/settings/user_defaults.h"
#include "toolbar_test_support.h"

#include <gtest/gtest.h>

namespace {

using toolbar_testing::StoreConfiguration;
using toolbar_testing::StoredConfiguration;
using toolbar_testing::TestDelegate;

const QString kMode = QString::fromLatin1(kToolbarDisplayModeKey);
const QString kShown = QString::fromLatin1(kToolbarIsShownKey);
const QString kItemsKey = QString::fromLatin1(kToolbarItemIdentifiersKey);

// In toolbar order with repeats kept, so that both order and duplicates can be compared.
QStringList GuidsOf(const KLToolbarView& toolbar) {
    QStringList guids;
    for (const ToolbarToolRecord& tool : toolbar.tools()) {
        guids << QString::fromUtf8(tool.item->guid);
    }
    return guids;
}

TEST(ToolbarConfig, KeyNamesTheIdentifier) {
    EXPECT_EQ(ToolbarPrefKey(QStringLiteral("B3A0AC07")), QStringLiteral("NSToolbar Configuration B3A0AC07"));
}

TEST(ToolbarConfig, FirstStartWritesModeAndVisibilityAndShowsTheDefaults) {
    TestDelegate delegate(QStringLiteral("first"), {QStringLiteral("A"), QStringLiteral("B")});
    KLToolbarView toolbar;
    toolbar.awakeFromNib(&delegate);
    const QVariantMap stored = StoredConfiguration(QStringLiteral("first"));
    EXPECT_EQ(stored.value(kMode).toULongLong(), 1u);
    EXPECT_TRUE(stored.value(kShown).toBool());
    // No list is written until the tools are changed, so an entry without one still takes its
    // tools from the delegate's defaults.
    EXPECT_FALSE(stored.contains(kItemsKey));
    EXPECT_EQ(GuidsOf(toolbar), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(toolbar.prefKey(), QStringLiteral("NSToolbar Configuration first"));
}

TEST(ToolbarConfig, StoredModesOutsideTheRangeReadAsIconAndTextAndStay) {
    const struct {
        // An invalid value stands for a missing mode key.
        QVariant stored;
        uint64_t mode;
    } cases[] = {{0, 1}, {4, 1}, {-2, 1}, {2, 2}, {3, 3}, {QStringLiteral("2"), 2}, {QVariant(), 1}};
    // The valid modes are 1 to 3. 0, 4 and -2 read as 1, the text "2" converts to 2, and a missing
    // mode also gives 1.
    int n = 0;
    for (const auto& c : cases) {
        const QString guid = QStringLiteral("mode%1").arg(n++);
        // The visibility key makes sure that an entry exists even without a mode; with no entry at
        // all the toolbar would write mode 1 itself, as on a first start.
        QVariantMap entry{{kShown, true}};
        if (c.stored.isValid()) {
            entry.insert(kMode, c.stored);
        }
        StoreConfiguration(guid, entry);
        TestDelegate delegate(guid, {QStringLiteral("A")});
        KLToolbarView toolbar;
        toolbar.awakeFromNib(&delegate);
        EXPECT_EQ(toolbar.displayMode(), c.mode) << c.stored.toString().toStdString();
        // Reading must not repair the entry: a 4 stays 4, and a missing mode stays missing.
        EXPECT_EQ(StoredConfiguration(guid).value(kMode), c.stored);
    }
}

TEST(ToolbarConfig, StoredListsAndVisibility) {
    // An empty list counts as no list and gives the defaults A and C, while a list of unknown
    // identifiers gives an empty toolbar. Repeated spaces are kept and BROKEN is left out. A
    // toolbar that cannot be customised ignores the stored list but still follows the stored
    // visibility.
    const struct {
        const char* name;
        QVariantMap entry;
        bool customizable;
        QStringList tools;
        bool shown;
    } cases[] = {
        {"no visibility key", {{kMode, 2}, {kItemsKey, QStringList{"B"}}}, true, {"B"}, true},
        {"hidden", {{kShown, false}}, true, {"A", "C"}, false},
        {"unknown identifiers", {{kItemsKey, QStringList{"X", "Y"}}}, true, {}, true},
        {"empty list", {{kItemsKey, QStringList{}}}, true, {"A", "C"}, true},
        {"repeated spaces",
         {{kItemsKey, QStringList{"NSToolbarSpaceItem", "A", "NSToolbarSpaceItem",
                                  "NSToolbarFlexibleSpaceItem", "NSToolbarFlexibleSpaceItem", "BROKEN"}}},
         true,
         {"NSToolbarSpaceItem", "A", "NSToolbarSpaceItem", "NSToolbarFlexibleSpaceItem",
          "NSToolbarFlexibleSpaceItem"},
         true},
        {"not customisable", {{kShown, false}, {kItemsKey, QStringList{"B"}}}, false, {"A", "C"}, false},
    };
    for (const auto& c : cases) {
        const QString guid = QString::fromLatin1(c.name);
        StoreConfiguration(guid, c.entry);
        TestDelegate delegate(guid, {QStringLiteral("A"), QStringLiteral("C")});
        // Set before awakeFromNib, where the stored list is either used or passed over.
        delegate.customizable = c.customizable;
        KLToolbarView toolbar;
        toolbar.awakeFromNib(&delegate);
        EXPECT_EQ(GuidsOf(toolbar), c.tools) << c.name;
        EXPECT_EQ(toolbar.isShown(), c.shown) << c.name;
    }
}

TEST(ToolbarConfig, WritesMergeIntoTheStoredEntry) {
    StoreConfiguration(QStringLiteral("merge"),
                       {{kMode, 1}, {kItemsKey, QStringList{"B", "A"}}, {QStringLiteral("Other"), 7}});
    TestDelegate delegate(QStringLiteral("merge"));
    KLToolbarView toolbar;
    toolbar.awakeFromNib(&delegate);
    toolbar.updateDisplayMode(kToolbarTextOnly, false);
    // The entry has no visibility key and so starts as shown; one toggle therefore stores false.
    toolbar.toggleToolbar();
    const QVariantMap stored = StoredConfiguration(QStringLiteral("merge"));
    EXPECT_EQ(stored.value(kMode).toULongLong(), 3u);
    EXPECT_FALSE(stored.value(kShown).toBool());
    EXPECT_EQ(stored.value(kItemsKey).toStringList(), (QStringList{"B", "A"}));
    // A key the toolbar does not know has to survive both writes.
    EXPECT_EQ(stored.value(QStringLiteral("Other")).toInt(), 7);
}

TEST(ToolbarConfig, AnnouncedChangeWithoutVisibilityKeepsTheToolbarShown) {
    TestDelegate delegate(QStringLiteral("announce"), {QStringLiteral("A")});
    KLToolbarView toolbar;
    toolbar.awakeFromNib(&delegate);
    ASSERT_TRUE(toolbar.isShown());
    // Another writer left only the mode and the list.
    StoreConfiguration(QStringLiteral("announce"), {{kMode, 2}, {kItemsKey, QStringList{"B", "C"}}});
    // Storing alone does not reach a running toolbar: this announcement, sent for its identifier,
    // makes it read the entry again.
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kToolbarCustomize),
                                               KLToolbarView::notificationObject(QStringLiteral("announce")),
                                               {{QStringLiteral("arrange"), true}});
    EXPECT_TRUE(toolbar.isShown());
    EXPECT_EQ(toolbar.displayMode(), 2u);
    EXPECT_EQ(GuidsOf(toolbar), (QStringList{"B", "C"}));
    EXPECT_EQ(delegate.itemsChangedCount, 1);
}

TEST(ToolbarConfig, AnnouncementsOfOtherIdentifiersAreIgnored) {
    TestDelegate delegate(QStringLiteral("mine"), {QStringLiteral("A")});
    KLToolbarView toolbar;
    toolbar.awakeFromNib(&delegate);
    // The toolbar's own entry does change here, so keeping mode 1 and tool A shows that an
    // announcement for another identifier does not make it read.
    StoreConfiguration(QStringLiteral("mine"), {{kMode, 3}, {kItemsKey, QStringList{"B"}}});
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kToolbarCustomize),
                                               KLToolbarView::notificationObject(QStringLiteral("theirs")),
                                               {{QStringLiteral("arrange"), true}});
    EXPECT_EQ(toolbar.displayMode(), 1u);
    EXPECT_EQ(GuidsOf(toolbar), QStringList{QStringLiteral("A")});
}

}  // namespace
