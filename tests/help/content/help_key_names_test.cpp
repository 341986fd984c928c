// The help writes keys as the menus show them ("Ctrl+Shift+A", never
// "Shift+Ctrl+A"), and its table of shortcuts gives each menu item the keys
// that item answers, the shown one first.

#include "foundation/environment/kernel.h"
#include "platform/base/bundle_info.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/keys/menu_mnemonics.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "tests/help/content/help_source_reading.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/qt_printers.h"
#include "tools/help_generator/help_source.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <utility>

namespace register_testing {
namespace {

// A key with at least one modifier, as the help writes it: "Ctrl+Shift+Tab",
// "Ctrl+,", "Alt+F".
const QRegularExpression kKeyPattern(
    QStringLiteral("(?<![\\w+])(?:(?:Ctrl|Shift|Alt|Meta)\\+)+(?:[A-Za-z][A-Za-z0-9]*|[0-9]+|[^\\s\\w])"));

// The place is "file:line", where the line is that of the enclosing block, so for a long table or
// list it need not be the line the key itself stands on.
struct WrittenKey {
    QString text;
    QString place;
};

// Gathers the keys in reading order, duplicates included, so a key misspelled in two blocks is
// reported at both places.
QList<WrittenKey> KeysInTheHelp() {
    QList<WrittenKey> keys;
    for (const HelpTopic& topic : help_content::ShippedHelpTopics()) {
        for (const HelpBlock& block : topic.blocks) {
            for (const HelpInlines& part : block.parts) {
                const QString text = PlainText(part);
                // The pattern captures the whole chain of modifiers in the order written:
                // "Shift+Ctrl+A" arrives here unchanged, and the comparison with the menus' form
                // can then reject it. A key without a modifier, such as a bare "Tab", is not
                // collected.
                for (const QRegularExpressionMatch& match : kKeyPattern.globalMatch(text)) {
                    keys.append({match.captured(), QStringLiteral("%1:%2").arg(topic.file).arg(block.line)});
                }
            }
        }
    }
    return keys;
}

// As a menu shows the key; empty when the toolkit does not read the text.
QString AsTheMenusShowIt(const QString& written) {
    // The help's text is parsed as portable text and written back as native text, which puts the
    // modifiers into the toolkit's own order. A text that reads as several key strokes has a count
    // other than one and gives the empty string too.
    const QKeySequence keys = QKeySequence::fromString(written, QKeySequence::PortableText);
    return keys.count() == 1 ? keys.toString(QKeySequence::NativeText) : QString();
}

TEST(HelpKeyNames, EveryKeyIsWrittenAsTheMenusShowIt) {
    const QList<WrittenKey> keys = KeysInTheHelp();
    ASSERT_GT(keys.size(), 20) << "the keys were not read";
    for (const WrittenKey& key : keys) {
        // A collected key has at least a modifier and a key name, so it is never empty; one the
        // toolkit cannot read becomes an empty string and fails here.
        EXPECT_EQ(key.text, AsTheMenusShowIt(key.text)) << key.place.toStdString();
    }
}

// Checks the helper itself, since the test of the help's keys proves something only if a wrong
// order is changed and an unknown key name comes back empty.
TEST(HelpKeyNames, TheOrderOfTheModifiersIsTheMenus) {
    EXPECT_EQ(AsTheMenusShowIt(QStringLiteral("Shift+Ctrl+A")), QStringLiteral("Ctrl+Shift+A"));
    EXPECT_EQ(AsTheMenusShowIt(QStringLiteral("Alt+Ctrl+S")), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(AsTheMenusShowIt(QStringLiteral("Ctrl+PgDn")), QString()) << "not a key the toolkit names";
}

class HelpShortcutsTable : public RegisterWindowTest {
  protected:
    // The register window's menus as the running program names them.
    QMenuBar* buildMenus() {
        // The name is a global, so it is replaced only while the menus are built and then put back
        // for whatever runs later in the same process.
        const QString appName = std::exchange(g_appName, QString::fromLatin1(bundle::kName));
        menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
        g_appName = appName;
        return menu_bar_factory::menuBarOf(controller->window());
    }

    // Looks only at the direct items of a top-level menu, not inside submenus. Both titles are
    // compared without their mnemonic marks, and the first match wins.
    static QAction* itemOf(QMenuBar* bar, const QString& menuTitle, const QString& title) {
        for (QAction* top : bar->actions()) {
            if (!top->menu() || mnemonics::plainText(top->text()) != menuTitle) {
                continue;
            }
            for (QAction* item : top->menu()->actions()) {
                if (mnemonics::plainText(item->text()) == title) {
                    return item;
                }
            }
        }
        return nullptr;
    }
};

TEST_F(HelpShortcutsTable, EachRowGivesTheKeysOfItsMenuItems) {
    QMenuBar* bar = buildMenus();
    const QList<HelpTopic> topics = help_content::ShippedHelpTopics();
    const HelpTopic* topic = help_content::TopicWithBookmark(topics, QStringLiteral("shortcuts"));
    ASSERT_NE(topic, nullptr);
    int rows = 0;
    for (const HelpBlock& block : topic->blocks) {
        if (block.kind != HelpBlock::Kind::Table || block.columns != 3) {
            continue;
        }
        // The cells lie in one flat list, row after row, so the walk goes in threes and starts at
        // 3 to pass over the heading row: cells 3, 4 and 5 are the first row's commands, menu and
        // keys.
        for (qsizetype cell = 3; cell + 2 < block.parts.size(); cell += 3) {
            const QStringList commands = PlainText(block.parts[cell]).split(QStringLiteral(", "));
            const QString menu = PlainText(block.parts[cell + 1]);
            // Splitting at a comma with a space keeps a comma that is itself a key: "Ctrl+,,
            // Ctrl+Tab" gives "Ctrl+," and "Ctrl+Tab".
            const QStringList keys = PlainText(block.parts[cell + 2]).split(QStringLiteral(", "));
            SCOPED_TRACE(PlainText(block.parts[cell]).toStdString());
            ++rows;
            for (qsizetype i = 0; i < commands.size(); ++i) {
                QAction* item = itemOf(bar, menu, commands[i]);
                ASSERT_NE(item, nullptr) << "no such item in " << menu.toStdString();
                // One command with several keys, or one key for each command.
                const QStringList written = commands.size() == 1 ? keys : QStringList{keys.value(i)};
                QStringList answered;
                for (const QKeySequence& shortcut : item->shortcuts()) {
                    answered.append(shortcut.toString(QKeySequence::NativeText));
                }
                ASSERT_FALSE(answered.isEmpty()) << "the item has no key";
                // When a row lists fewer keys than commands, the missing one is an empty string
                // and fails here. Keys the item answers but the table leaves out are not reported,
                // except the first.
                EXPECT_EQ(written.first(), answered.first()) << "the key its menu shows";
                for (const QString& key : written) {
                    EXPECT_TRUE(answered.contains(key)) << key.toStdString() << " is not one of its keys";
                }
            }
        }
    }
    // Without a lower bound, a table that was not recognised would let the test pass with no row
    // compared.
    EXPECT_GT(rows, 20);
}

}  // namespace
}  // namespace register_testing
