/*
 * Checks that preferences survive from one launch to the next, and what they become when the
 * stored values are missing, damaged, old or set by an administrator. A test puts values in the
 * defaults, or sets them on a PRPreferences and saves; relaunch() then resets the process-wide
 * settings and builds new preferences from the file, so that whatever is found afterwards was
 * really stored. Part of the state lies outside PRPreferences, in registerSettings(), g_typeNames
 * and the window tab manager, and loading fills these as well. The last test adds a second layer
 * of settings below the user's own.
 */
#include "tests/register/prefs/pref_test_support.h"

#include "foundation/graphics/font_helpers.h"
#include "register/model/type_triggers.h"
#include "register/prefs/print_settings_archive.h"

#include <QDir>
#include <QPageSize>

using pref_testing::PrefTest;

namespace {

// One on/off setting with its stored key and its accessors as member pointers, so that the same
// checks run over the whole table. A new switch needs a row here to be covered.
struct BoolCase {
    const char* key;
    bool whenMissing;
    bool (PRPreferences::*get)() const;
    void (PRPreferences::*set)(bool);
    bool RegisterSettings::*modelField;  // null when the model does not read it
};

// The keys are spelled out as they stand in users' files. Changing one in the program would lose
// the stored choice, and the tests below would then fail.
const BoolCase kBoolCases[] = {
    {"com.harrowmint.pennyroll.sortEntryDate", false, &PRPreferences::sortWithEntry,
     &PRPreferences::setSortWithEntry, &RegisterSettings::sortWithEntry},
    {"com.harrowmint.pennyroll.matchCase", false, &PRPreferences::matchCase, &PRPreferences::setMatchCase,
     &RegisterSettings::matchCase},
    {"hmpennyroll.hideExtension", false, &PRPreferences::hideExtension, &PRPreferences::setHideExtension,
     &RegisterSettings::hideExtension},
    {"hmpennyroll.redNegs", false, &PRPreferences::redNegatives, &PRPreferences::setRedNegatives, nullptr},
    {"com.harrowmint.pennyroll.autoComplete", true, &PRPreferences::autoComplete,
     &PRPreferences::setAutoComplete, nullptr},
    {"hmpennyroll.makeBackup", true, &PRPreferences::makeBackup, &PRPreferences::setMakeBackup,
     &RegisterSettings::makeBackup},
    {"hmpennyroll.sortDateChange", true, &PRPreferences::sortDateChange, &PRPreferences::setSortDateChange,
     &RegisterSettings::sortDateChange},
};

QList<std::optional<QString>> CustomSlots() {
    // kTypeLastCustom is itself a custom slot, so the end of the range is one past it. That makes
    // four slots, with nullopt for those without a name.
    return {g_typeNames.begin() + kTypeFirstCustom, g_typeNames.begin() + kTypeLastCustom + 1};
}

}  // namespace

TEST_F(PrefTest, MissingSettingsTakeTheFirstLaunchDefaults) {
    PRPreferences prefs(*defaults_);
    for (const BoolCase& c : kBoolCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ((prefs.*c.get)(), c.whenMissing);
        if (c.modelField) {
            // Nothing was set on the model here: constructing the preferences is what copies the
            // switch into it.
            EXPECT_EQ(registerSettings().*c.modelField, c.whenMissing);
        }
    }
    EXPECT_EQ(prefs.printFont().pointSizeF(), 12.0);
    // The family depends on the machine, so it is compared with what the helper returns and not
    // with a fixed name.
    EXPECT_EQ(prefs.printFont().family(), DefaultUserFontOfSize(12).family());
    // The top byte is the opacity in percent, followed by blue, green and red: 0x64 is 100, 0x4D
    // is 77 and 0xF5 is 245. It is the same colour as the QColor on the next line.
    EXPECT_EQ(prefs.highlightKolor(), 0x644DF5F5u);
    EXPECT_EQ(prefs.highlightColor(), QColor(245, 245, 77));
    EXPECT_EQ(prefs.printInfo().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(prefs.printInfo().isValid());
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 0);
    EXPECT_EQ(CustomSlots(), QList<std::optional<QString>>(4, std::nullopt));
}

TEST_F(PrefTest, EachSwitchRoundTripsUnderItsKey) {
    for (const BoolCase& c : kBoolCases) {
        SCOPED_TRACE(c.key);
        // The value that differs from the default goes first. The default is then saved over a
        // stored opposite, so it has to be written and can't pass merely by being absent.
        for (const bool value : {!c.whenMissing, c.whenMissing}) {
            PRPreferences prefs(*defaults_);
            (prefs.*c.set)(value);
            prefs.savePreferences();
            EXPECT_EQ(reread()->boolean(QString::fromLatin1(c.key)), value);
            const auto next = relaunch();
            EXPECT_EQ((next.get()->*c.get)(), value);
            if (c.modelField) {
                EXPECT_EQ(registerSettings().*c.modelField, value);
            }
        }
    }
}

TEST_F(PrefTest, SwitchesOnUntilTurnedOffReadStoredNoAsNo) {
    // Three stored forms of "off". Each is present in the file, so it must not be mistaken for a
    // missing value, which would turn these switches on.
    for (const QVariant& stored : {QVariant(false), QVariant(0), QVariant(QStringLiteral("NO"))}) {
        for (const BoolCase& c : kBoolCases) {
            if (c.whenMissing) {
                defaults_->setValue(QString::fromLatin1(c.key), stored);
            }
        }
        const auto prefs = relaunch();
        for (const BoolCase& c : kBoolCases) {
            SCOPED_TRACE(c.key);
            // Holds for the whole table: the switches that are off by default were left unset and
            // stay off.
            EXPECT_FALSE((prefs.get()->*c.get)());
        }
    }
}

TEST_F(PrefTest, FontPageSetupColourTypesAndTabbingRoundTrip) {
    {
        PRPreferences prefs(*defaults_);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(17.5);
        font.setItalic(true);
        prefs.setPrintFont(font);
        prefs.printInfo() = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                        QMarginsF(10, 20, 30, 40), QPageLayout::Point);
        prefs.setHighlightColor(QColor(10, 20, 30));
        // The names and the tab override are not handed to prefs. They are set in their
        // process-wide places, and savePreferences collects them from there.
        SetCustomTypeNames({QStringLiteral("cash"), QStringLiteral("bank")});
        KLWindowTabManager::sharedInstance().setTabOverride(2);
        prefs.savePreferences();
    }
    const auto stored = reread();
    EXPECT_EQ(stored->string(QStringLiteral("hmpennyroll.highlightColor")), QStringLiteral("{10, 20, 30}"));
    EXPECT_EQ(stored->stringList(QStringLiteral("hmpennyroll.customTypes")),
              QStringList({QStringLiteral("cash"), QStringLiteral("bank")}));
    EXPECT_EQ(stored->integer(QStringLiteral("hmpennyroll.tabOverride")), 2);
    EXPECT_FALSE(stored->data(QStringLiteral("com.harrowmint.pennyroll.printFont")).isEmpty());
    EXPECT_FALSE(stored->data(QStringLiteral("com.harrowmint.pennyroll.printInfo")).isEmpty());

    const auto prefs = relaunch();
    EXPECT_EQ(prefs->printFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(prefs->printFont().pointSizeF(), 17.5);
    EXPECT_TRUE(prefs->printFont().italic());
    EXPECT_EQ(prefs->printInfo().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(prefs->printInfo().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(prefs->printInfo().margins(QPageLayout::Point), QMarginsF(10, 20, 30, 40));
    // Both the colour and the names survive: they have keys of their own.
    EXPECT_EQ(prefs->highlightKolor(), 0x641E140Au);
    EXPECT_EQ(CustomSlots(), QList<std::optional<QString>>({QStringLiteral("cash"), QStringLiteral("bank"),
                                                            std::nullopt, std::nullopt}));
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 2);
}

TEST_F(PrefTest, TranslucentHighlightKeepsItsOpacity) {
    {
        PRPreferences prefs(*defaults_);
        // An alpha of 128 out of 255 is about 50 percent, stored as a fourth number in the text
        // and as 0x32 in the top byte. An opaque colour is stored with three numbers.
        prefs.setHighlightColor(QColor(10, 20, 30, 128));
        prefs.savePreferences();
    }
    EXPECT_EQ(reread()->string(QStringLiteral("hmpennyroll.highlightColor")),
              QStringLiteral("{10, 20, 30, 50}"));
    EXPECT_EQ(relaunch()->highlightKolor(), 0x321E140Au);
}

// Loading keeps the first four names and puts them in lower case. Saving afterwards writes the
// list as loaded, so "five" and "six" are gone from the file too.
TEST_F(PrefTest, OnlyTheFirstFourCustomNamesAreLoaded) {
    defaults_->setValue(QStringLiteral("hmpennyroll.customTypes"),
                        QStringList({"One", "two", "three", "four", "five", "six"}));
    const auto prefs = relaunch();
    EXPECT_EQ(CustomSlots(),
              QList<std::optional<QString>>({QStringLiteral("one"), QStringLiteral("two"),
                                             QStringLiteral("three"), QStringLiteral("four")}));
    prefs->savePreferences();
    EXPECT_EQ(reread()->stringList(QStringLiteral("hmpennyroll.customTypes")),
              QStringList({"one", "two", "three", "four"}));
}

// Earlier releases left the highlight colour's text under the custom types'
// key: it is the colour once, and never a type.
TEST_F(PrefTest, AnOldColourUnderTheCustomTypesKeyBecomesTheHighlight) {
    struct Case {
        // A QVariant because the old value comes in two shapes: the colour's text alone, or a list
        // with the text in front of real names.
        QVariant stored;
        const char* storedColour;  // under the highlight key, or null
        Kolor highlight;
        QStringList namesAfter;
    };
    const Case cases[] = {
        {QStringLiteral("{10, 20, 30}"), nullptr, 0x641E140Au, {}},
        {QStringList({"{10, 20, 30}", "cash"}), nullptr, 0x641E140Au, {"cash"}},
        // A colour chosen since wins over the old text.
        {QStringLiteral("{10, 20, 30}"), "{1, 2, 3}", 0x64030201u, {}},
        {QStringList({"cash"}), nullptr, 0x644DF5F5u, {"cash"}},
    };
    for (const Case& c : cases) {
        // The case before saved its highlight under this key. Left there, it would win over the
        // old text and hide what this case is about.
        defaults_->remove(QStringLiteral("hmpennyroll.highlightColor"));
        defaults_->setValue(QStringLiteral("hmpennyroll.customTypes"), c.stored);
        if (c.storedColour) {
            defaults_->setValue(QStringLiteral("hmpennyroll.highlightColor"),
                                QString::fromLatin1(c.storedColour));
        }
        const auto prefs = relaunch();
        EXPECT_EQ(prefs->highlightKolor(), c.highlight) << c.stored.toString().toStdString();
        EXPECT_EQ(g_typeNames[kTypeFirstCustom],
                  c.namesAfter.isEmpty() ? std::nullopt : std::optional(c.namesAfter[0]));
        // Saved at quit, the colour has its own key and the types none of it.
        prefs->savePreferences();
        EXPECT_EQ(reread()->stringList(QStringLiteral("hmpennyroll.customTypes")), c.namesAfter);
        // By now the names' key no longer holds the colour, so this launch must find it under the
        // highlight's own key.
        EXPECT_EQ(relaunch()->highlightKolor(), c.highlight);
    }
}

TEST_F(PrefTest, SavedNamesCloseUpAndNoNamesRemoveTheKey) {
    PRPreferences prefs(*defaults_);
    // Slots 7 and 8 stay empty. The saved list has no place for gaps, so the name comes back in
    // slot 7 instead of 9.
    g_typeNames[9] = QStringLiteral("cash");
    prefs.savePreferences();
    EXPECT_EQ(reread()->stringList(QStringLiteral("hmpennyroll.customTypes")), QStringList({"cash"}));
    // The returned preferences are dropped at once; what counts is that loading them filled
    // g_typeNames.
    relaunch();
    EXPECT_EQ(g_typeNames[7], QStringLiteral("cash"));
    EXPECT_EQ(g_typeNames[9], std::nullopt);

    SetCustomTypeNames({});
    prefs.savePreferences();
    // With no names left the key itself goes, and no empty list is stored in its place.
    EXPECT_FALSE(reread()->contains(QStringLiteral("hmpennyroll.customTypes")));
}

TEST_F(PrefTest, DamagedSettingsFallBackToTheirDefaults) {
    defaults_->setValue(QStringLiteral("com.harrowmint.pennyroll.printFont"), QByteArray("not a font"));
    defaults_->setValue(QStringLiteral("com.harrowmint.pennyroll.printInfo"),
                        QByteArray("{\"pageSize\": 3}"));
    const QString colorKey = QStringLiteral("hmpennyroll.highlightColor");
    // The texts fail in different ways: no numbers, no braces, and an opacity of 0 or 101 percent,
    // which is refused like malformed text and not clamped.
    for (const QString& text : {QStringLiteral("{}"), QStringLiteral("yellow"),
                                QStringLiteral("{1, 2, 3, 0}"), QStringLiteral("{1, 2, 3, 101}")}) {
        SCOPED_TRACE(text.toStdString());
        defaults_->setValue(colorKey, text);
        const auto prefs = relaunch();
        // The font and the page setup stay damaged throughout the loop. Each setting falls back by
        // itself, and one bad value does not stop the others from loading.
        EXPECT_EQ(prefs->printFont().pointSizeF(), 12.0);
        EXPECT_EQ(prefs->printInfo().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(prefs->highlightKolor(), kDefaultHighlightKolor);
    }
}

// A custom name that shares its first letter with another name puts a star on it: "cash" joins a
// built-in c, "zed" and "zoo" share z. With both "visa2" and "venmo" the v is still listed once,
// with one star. New letters are sorted in among the built-in ones.
TEST(TypeTriggers, ListsEachFirstLetterOnceAndMarksSharedOnes) {
    struct Case {
        QStringList custom;
        QString triggers;
    };
    const Case cases[] = {
        {{}, QStringLiteral("a b c d m t v")},
        {{QStringLiteral("cash")}, QStringLiteral("a b c* d m t v")},
        {{QStringLiteral("zed"), QString(), QStringLiteral("zoo"), QStringLiteral("euro")},
         QStringLiteral("a b c d e m t v z*")},
        {{QStringLiteral("visa2"), QStringLiteral("venmo")}, QStringLiteral("a b c d m t v*")},
    };
    for (const Case& c : cases) {
        SetCustomTypeNames(c.custom);
        EXPECT_EQ(TypeTriggerText(), c.triggers);
    }
    // This test has no fixture to clean up after it, so it has to empty the process-wide names
    // itself.
    SetCustomTypeNames({});
}

namespace {

// The administrator's settings of the test's domain, in a folder named by
// XDG_CONFIG_DIRS while the object lives, written by the program's own
// writer as an administrator would copy a user's file there.
class AdministratorsSettings {
  public:
    AdministratorsSettings()
        : folder_(QDir::homePath() + QStringLiteral("/.system-config-prefs")),
          previousDirs_(qgetenv("XDG_CONFIG_DIRS")),
          previousHome_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder_));
    }
    ~AdministratorsSettings() {
        qputenv("XDG_CONFIG_DIRS", previousDirs_);
        QDir(folder_).removeRecursively();
    }

    void write(const QVariantMap& values) const {
        // The writer stores in the user's configuration folder, so that folder is pointed at the
        // administrator's for the time of the write. The inner block ends the writer before the
        // variable is set back.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_));
        {
            KLUserDefaults admin(pref_testing::kDomain);
            for (auto value = values.cbegin(); value != values.cend(); ++value) {
                admin.setValue(value.key(), value.value());
            }
            EXPECT_TRUE(admin.sync());
        }
        qputenv("XDG_CONFIG_HOME", previousHome_);
    }

  private:
    QString folder_;
    QByteArray previousDirs_;
    QByteArray previousHome_;
};

QByteArray FileText(const QString& path) {
    // A file that can't be opened reads as empty text, so a check that something is absent from it
    // proves little without another that something is present.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// An administrator's values are read as the user's, but a quit writes only
// what the user changed: none of them reaches the user's file, and a later
// change of the administrator's reaches the user at the next launch.
TEST_F(PrefTest, AQuitWritesOnlyWhatTheUserSet) {
    AdministratorsSettings admin;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(17.5);
    const QPageLayout a5(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 20, 30, 40),
                         QPageLayout::Point);
    QVariantMap values{
        {QStringLiteral("hmpennyroll.tabOverride"), 2},
        {QStringLiteral("hmpennyroll.highlightColor"), QStringLiteral("{10, 20, 30}")},
        {QStringLiteral("hmpennyroll.customTypes"), QStringList{QStringLiteral("cash")}},
        {QStringLiteral("com.harrowmint.pennyroll.printFont"), FontToData(font)},
        {QStringLiteral("com.harrowmint.pennyroll.printInfo"), PageLayoutToData(a5)},
    };
    for (const BoolCase& c : kBoolCases) {
        // The opposite of each default, so that a value read back can't be the default by chance.
        values.insert(QString::fromLatin1(c.key), !c.whenMissing);
    }
    admin.write(values);

    auto prefs = relaunch();
    for (const BoolCase& c : kBoolCases) {
        EXPECT_EQ((prefs.get()->*c.get)(), !c.whenMissing) << c.key;
    }
    EXPECT_EQ(prefs->highlightKolor(), 0x641E140Au);
    EXPECT_EQ(prefs->printInfo().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(prefs->printFont().pointSizeF(), 17.5);
    EXPECT_EQ(g_typeNames[kTypeFirstCustom], QStringLiteral("cash"));
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 2);
    // The user turns one switch; then the program quits.
    prefs->changeSwitch(pref_keys::kMatchCase, false);
    prefs->savePreferences();
    // Read as raw text, since a KLUserDefaults would also return the administrator's values and
    // could not show whose file they are in.
    const QByteArray written = FileText(nextDefaults_->filePath());
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        if (value.key() != QLatin1String(pref_keys::kMatchCase)) {
            EXPECT_FALSE(written.contains(value.key().toLatin1())) << written.toStdString();
        }
    }
    // Also shows that the file was there and was read, without which the absences checked above
    // would mean nothing.
    EXPECT_TRUE(written.contains("com.harrowmint.pennyroll.matchCase=false")) << written.toStdString();

    // The tab override goes from 2 to 1 and the backup switch from false to true, and the user set
    // neither, so both must arrive. For matchCase the administrator still says true, against the
    // user's stored false.
    values.insert(QStringLiteral("hmpennyroll.tabOverride"), 1);
    values.insert(QStringLiteral("hmpennyroll.makeBackup"), true);
    values.insert(QStringLiteral("com.harrowmint.pennyroll.matchCase"), true);
    admin.write(values);
    prefs = relaunch();
    EXPECT_EQ(KLWindowTabManager::sharedInstance().tabOverride(), 1);
    EXPECT_TRUE(prefs->makeBackup());
    EXPECT_FALSE(prefs->matchCase()) << "the user's own value stays above the administrator's";
}
