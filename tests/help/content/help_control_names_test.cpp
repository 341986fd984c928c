// The help's steps name buttons, check boxes and menu items as the program
// shows them. The names are read from the help's source by what the text
// says of them (a bold "Menu > Item", "click **Name**", "the **Name**
// button", ...) and looked up among the texts of the program's real windows:
// the register window with its menus, toolbar, palette and reconcile pane,
// its dialogs, its save panel and the preferences.

#include "foundation/environment/kernel.h"
#include "platform/base/bundle_info.h"
#include "platform/keys/menu_bar_factory.h"
#include "register/app/pref_window.h"
#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/rename_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/find_criteria.h"
#include "register/window/reconcile_pane.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "shell/toolbar/toolbar_edit_view.h"
#include "shell/toolbar/toolbar_items.h"
#include "shell/toolbar/toolbar_segments.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/help/content/help_source_reading.h"
#include "tests/register/window/register_window_test_support.h"
#include "tools/help_generator/help_source.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace register_testing {
namespace {

// What the help's text says a bold name is.
enum class Control {
    MenuPath,   // "Menu > Item": an item of that menu
    MenuTitle,  // "the **Name** menu"
    Button,     // "click **Name**", "the **Name** button": something to click
    CheckBox,   // "Check **Name**", "**Name** is on"
    Command,    // "**Name…**": a menu item or a button that opens more
};

struct NamedControl {
    Control kind;
    QString name;
    QString file;
    int line = 0;
};

struct Run {
    QString text;
    bool bold = false;
    int line = 0;
};

// A paragraph as runs of bold and plain text; pictures and bookmarks show no
// text, a cross-reference stands for its label.
std::vector<Run> RunsOf(const HelpInlines& pieces) {
    std::vector<Run> runs;
    for (const HelpInline& piece : pieces) {
        QString text;
        if (piece.kind == HelpInline::Kind::Text || piece.kind == HelpInline::Kind::Link) {
            text = piece.text;
        } else if (piece.kind == HelpInline::Kind::CrossReference) {
            text = QStringLiteral("(see)");
        } else {
            continue;
        }
        if (!runs.empty() && runs.back().bold == piece.bold) {
            runs.back().text += text;
        } else {
            runs.push_back({text, piece.bold, piece.line});
        }
    }
    return runs;
}

bool Matches(const QString& text, const char* pattern,
             QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
    return QRegularExpression(QString::fromUtf8(pattern), options).match(text).hasMatch();
}

std::optional<Control> KindFromContext(const QString& name, const QString& before, const QString& after) {
    if (name.contains(QStringLiteral(" > "))) {
        return Control::MenuPath;
    }
    if (Matches(before, R"((^|\W)click\s*$)", QRegularExpression::CaseInsensitiveOption) ||
        Matches(after, R"(^\s+buttons?\b)")) {
        return Control::Button;
    }
    if (Matches(before, R"((^|[.!?:]\s+)Check\s*$)") || Matches(after, R"(^\s+is (on|off|checked)\b)")) {
        return Control::CheckBox;
    }
    if (Matches(after, R"(^\s+menu\b)")) {
        return Control::MenuTitle;
    }
    if (name.endsWith(QChar(0x2026))) {
        return Control::Command;
    }
    return std::nullopt;
}

// The kinds of the bold runs of one paragraph the text says are controls. A
// name joined to such a name by "and", "or" or a comma is one of the same
// kind ("the **Checking** and **Savings** buttons").
std::vector<std::optional<Control>> KindsOfRuns(const std::vector<Run>& runs) {
    const auto plain = [&runs](size_t i) {
        return i < runs.size() && !runs[i].bold ? runs[i].text : QString();
    };
    std::vector<std::optional<Control>> kinds(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].bold) {
            kinds[i] =
                KindFromContext(runs[i].text.simplified(), i > 0 ? plain(i - 1) : QString(), plain(i + 1));
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (!runs[i].bold || kinds[i]) {
                continue;
            }
            for (const size_t j : {i - 2, i + 2}) {
                const size_t between = std::min(i, j) + 1;
                if (j < runs.size() && runs[j].bold && kinds[j] &&
                    Matches(plain(between), R"(^\s*(,|and|or|, and|, or)\s*$)")) {
                    kinds[i] = kinds[j];
                    changed = true;
                    break;
                }
            }
        }
    }
    return kinds;
}

// In a list whose items begin with the names of controls of one kind (the
// commands of a menu), every item that begins with a bold name names one.
void KindsOfListItems(const std::vector<std::vector<Run>>& items,
                      std::vector<std::vector<std::optional<Control>>>* kinds) {
    std::map<Control, int> leading;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].empty() && items[i][0].bold && (*kinds)[i][0]) {
            ++leading[*(*kinds)[i][0]];
        }
    }
    const auto most = std::max_element(leading.begin(), leading.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == leading.end() || most->second < 2) {
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].empty() && items[i][0].bold && !(*kinds)[i][0]) {
            (*kinds)[i][0] = most->first;
        }
    }
}

QList<NamedControl> NamedControls(const HelpTopic& topic) {
    QList<NamedControl> found;
    for (const HelpBlock& block : topic.blocks) {
        std::vector<std::vector<Run>> parts;
        std::vector<std::vector<std::optional<Control>>> kinds;
        for (const HelpInlines& part : block.parts) {
            parts.push_back(RunsOf(part));
            kinds.push_back(KindsOfRuns(parts.back()));
        }
        if (block.kind == HelpBlock::Kind::BulletList || block.kind == HelpBlock::Kind::NumberedList) {
            KindsOfListItems(parts, &kinds);
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            for (size_t i = 0; i < parts[p].size(); ++i) {
                if (kinds[p][i]) {
                    found.append({*kinds[p][i], parts[p][i].text.simplified(), topic.file, parts[p][i].line});
                }
            }
        }
    }
    return found;
}

// --- The program's texts

// A control's text as the user reads it: no mnemonic marks, no colon.
QString Shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.simplified();
    if (text.endsWith(QLatin1Char(':'))) {
        text.chop(1);
    }
    return text;
}

struct ProgramTexts {
    QSet<QString> menuPaths;
    QSet<QString> menuTitles;
    QSet<QString> menuItems;
    QSet<QString> buttons;
    QSet<QString> checkBoxes;

    ProgramTexts with(const ProgramTexts& other) const {
        ProgramTexts all = *this;
        all.menuPaths.unite(other.menuPaths);
        all.menuTitles.unite(other.menuTitles);
        all.menuItems.unite(other.menuItems);
        all.buttons.unite(other.buttons);
        all.checkBoxes.unite(other.checkBoxes);
        return all;
    }

    void addMenu(QMenu* menu, const QString& path) {
        menuTitles.insert(Shown(menu->title()));
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            const QString itemPath = path + QStringLiteral(" > ") + Shown(item->text());
            if (item->menu()) {
                addMenu(item->menu(), itemPath);
            } else {
                menuPaths.insert(itemPath);
                menuItems.insert(Shown(item->text()));
            }
        }
    }

    void addMenuBar(QMenuBar* bar, QMainWindow* window) {
        for (QAction* top : bar->actions()) {
            if (QMenu* menu = top->menu()) {
                // Validation gives items their titles of the moment.
                menu_bar_factory::validateMenu(menu, window);
                addMenu(menu, Shown(menu->title()));
            }
        }
    }

    void addWidgets(const QWidget* root) {
        for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) {
                buttons.insert(Shown(button->text()));
            }
        }
        for (const QCheckBox* box : root->findChildren<QCheckBox*>()) {
            checkBoxes.insert(Shown(box->text()));
        }
    }

    void addToolbar(KLToolbarView* toolbar) {
        for (const ToolbarToolRecord& tool : toolbar->tools()) {
            if (tool.item && tool.item->label) {
                buttons.insert(Shown(ItemText(tool.item->label)));
            }
            if (auto* segments = qobject_cast<KLToolbarSegments*>(tool.view())) {
                for (const KLSegmentTab& tab : segments->tabs()) {
                    if (const QString* title = std::get_if<QString>(&tab)) {
                        buttons.insert(Shown(*title));
                    }
                }
            }
        }
    }
};

class HelpControlNames : public RegisterWindowTest {
  protected:
    // Everything the register's windows show, each made as the program makes it.
    ProgramTexts collectWindowTexts() {
        ProgramTexts texts;
        QMainWindow* window = controller->window();
        // The menus name the application as the running program does.
        const QString appName = std::exchange(g_appName, QString::fromLatin1(bundle::kName));
        menu_bar_factory::build(window, RegisterMenuBarSpec(FrameworkMenuBarSpec()));
        g_appName = appName;
        QMenuBar* bar = menu_bar_factory::menuBarOf(window);
        texts.addMenuBar(bar, window);
        // The toolbar's item is named for what it will do.
        controller->toolbarView()->toggleToolbar();
        settle();
        texts.addMenuBar(bar, window);
        controller->toolbarView()->toggleToolbar();
        settle();
        texts.addToolbar(controller->toolbarView());
        texts.addWidgets(window);

        controller->toolbarView()->customizeToolbar();
        settle();
        if (KLToolbarEditView* palette = controller->toolbarView()->customizingView()) {
            texts.addWidgets(palette);
            QTest::mouseClick(palette->doneButton(), Qt::LeftButton);
            settle();
        }
        texts.addWidgets(std::make_unique<PRReconcilePane>().get());
        texts.addWidgets(std::make_unique<PRPrefWindow>().get());

        // The archive's save panel, which needs more than one year.
        controller->archiveTransactions();
        settle();
        for (QFileDialog* panel : window->findChildren<QFileDialog*>()) {
            texts.addWidgets(panel);
            panel->reject();
        }
        settle();
        return texts;
    }

    // The texts of each dialog, by the help topic its Help button opens: a
    // topic's steps may name its dialog's controls.
    std::map<int64_t, ProgramTexts> collectDialogTexts() {
        PRFindCriteria criteria;
        std::unique_ptr<PRRegisterDialog> dialogs[] = {
            std::make_unique<PRBalanceDialog>(doc()),
            std::make_unique<PRTransferDialog>(),
            std::make_unique<PRFindDialog>(criteria),
            std::make_unique<PRReconcileDialog>(checking(), 20240401),
            std::make_unique<PRRenameDialog>(),
        };
        std::map<int64_t, ProgramTexts> texts;
        for (const std::unique_ptr<PRRegisterDialog>& dialog : dialogs) {
            texts[dialog->helpTopic()].addWidgets(dialog.get());
        }
        return texts;
    }
};

QList<NamedControl> NamedIn(const QString& source) {
    HelpSourceError error;
    const std::optional<HelpTopic> topic =
        ParseHelpTopic(QStringLiteral("t.txt"), QStringLiteral("@topic T\n# T\n\n") + source, &error);
    EXPECT_TRUE(topic.has_value()) << error.text().toStdString();
    return topic ? NamedControls(*topic) : QList<NamedControl>();
}

TEST(HelpControlNameReading, WhatTheTextSaysOfABoldNameMakesItAControl) {
    struct Case {
        const char* source;
        std::vector<std::pair<Control, const char*>> named;
    };
    const Case cases[] = {
        {"Choose **Transaction > Transfer…**.", {{Control::MenuPath, "Transaction > Transfer…"}}},
        {"Then click **OK**.", {{Control::Button, "OK"}}},
        {"Click {picture Transfer} **Transfer** in the toolbar.", {{Control::Button, "Transfer"}}},
        {"With the **Checking** and **Savings** buttons.",
         {{Control::Button, "Checking"}, {Control::Button, "Savings"}}},
        {"Check **Search only the\ntransactions shown** to narrow it.",
         {{Control::CheckBox, "Search only the transactions shown"}}},
        {"When **Keep a backup** is on, ...", {{Control::CheckBox, "Keep a backup"}}},
        {"The commands of the **Transaction** menu.", {{Control::MenuTitle, "Transaction"}}},
        {"**Donate…** and **Visit Website** open pages.",
         {{Control::Command, "Donate…"}, {Control::Command, "Visit Website"}}},
        {"- **News…** shows news;\n- **Copy Logs** copies;\n- **Quit…** ends;\n- the **Tab** key",
         {{Control::Command, "News…"}, {Control::Command, "Copy Logs"}, {Control::Command, "Quit…"}}},
        {"- **Tab** moves;\n- **Return** ends;\n- **Select…** opens", {{Control::Command, "Select…"}}},
        // Bold words the text does not call controls are left alone.
        {"Press **Tab** or **Return**; the **ending balance** is kept.", {}},
        {"Type the **Amount** and the **Date**.", {}},
        {"The **Checking** account, then click the **Date** title.", {}},
    };
    for (const Case& c : cases) {
        const QList<NamedControl> found = NamedIn(QString::fromUtf8(c.source));
        ASSERT_EQ(found.size(), qsizetype(c.named.size())) << c.source;
        for (size_t i = 0; i < c.named.size(); ++i) {
            EXPECT_EQ(found[qsizetype(i)].kind, c.named[i].first) << c.source;
            EXPECT_EQ(found[qsizetype(i)].name, QString::fromUtf8(c.named[i].second)) << c.source;
        }
    }
}

TEST_F(HelpControlNames, EveryButtonAndMenuItemTheHelpNamesIsOneTheProgramShows) {
    addRows({MakeRow(-1250, 20230301, "Grocer"), MakeRow(-4000, 20240302, "Rent")});
    const ProgramTexts windows = collectWindowTexts();
    ASSERT_FALSE(windows.menuPaths.isEmpty());
    ASSERT_FALSE(windows.buttons.isEmpty());
    std::map<int64_t, ProgramTexts> dialogs = collectDialogTexts();
    ASSERT_EQ(dialogs.size(), 5u);

    int checked = 0;
    const QList<HelpTopic> topics = help_content::ShippedHelpTopics();
    for (qsizetype index = 0; index < topics.size(); ++index) {
        const ProgramTexts texts = windows.with(dialogs[index]);
        for (const NamedControl& named : NamedControls(topics[index])) {
            bool shown = false;
            switch (named.kind) {
                case Control::MenuPath:
                    shown = texts.menuPaths.contains(named.name);
                    break;
                case Control::MenuTitle:
                    shown = texts.menuTitles.contains(named.name);
                    break;
                case Control::Button:
                    shown = texts.buttons.contains(named.name);
                    break;
                case Control::CheckBox:
                    shown = texts.checkBoxes.contains(named.name);
                    break;
                case Control::Command:
                    shown = texts.menuItems.contains(named.name) || texts.buttons.contains(named.name);
                    break;
            }
            EXPECT_TRUE(shown) << named.file.toStdString() << ":" << named.line << ": the program shows no \""
                               << named.name.toStdString() << "\"";
            ++checked;
        }
    }
    // The reading must find what the help names, or the check proves nothing.
    EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace register_testing
