// The register window under X while another program holds the clipboard:
// keys, menus and pastes never wait for it long. Each case runs this test
// again as a child on an X server of its own (Xvfb), with a stand-in owner
// of the clipboard, and then looks at what the owner was asked.

#include "platform/base/system_beep.h"
#include "platform/clipboard/clipboard_contents.h"
#include "platform/clipboard/text_paste.h"
#include "platform/keys/edit_commands.h"
#include "platform/keys/menu_bar_factory.h"
#include "register/dialogs/archive_year_view.h"
#include "register/dialogs/find_dialog.h"
#include "register/file/register_pasteboard.h"
#include "register/model/find_criteria.h"
#include "register/window/register_menus.h"
#include "shell/app/framework_menus.h"
#include "shell/commands/framework_commands.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_environment.h"
#include "tests/support/x_test_display.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>

namespace register_testing {
namespace {

using namespace std::chrono_literals;
using testing_support::Eventually;
using testing_support::SelectionOwner;
using testing_support::XTestDisplay;

constexpr char kChildCase[] = "PR_CLIPBOARD_CASE";
constexpr int kWaitMs = 60000;
const QString kText = QStringLiteral("Movie \u2713");

struct Case {
    const char* name;
    const char* owner;  // "silent", or the forms it answers with
    bool offersRows;
    bool offersText;
};

const Case kCases[] = {
    {"an owner that never answers", "silent", false, false},
    {"an owner of rows and text", "rows text", true, true},
    {"an owner of text alone", "text", false, true},
    {"an owner of text/plain alone", "plain", false, true},
};

class RegisterClipboardOnXTest : public RegisterWindowTest {
  protected:
    static bool inChild() { return qEnvironmentVariableIsSet(kChildCase); }

    void SetUp() override {
        if (inChild()) {
            RegisterWindowTest::SetUp();
        } else if (!XTestDisplay::serverInstalled()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
    }

    static QString write(const char* name, const QByteArray& contents) {
        const QString path = QDir(testing_support::TestHome()).filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }

    static QStringList ownerArguments(const Case& c) {
        if (QByteArray(c.owner) == "silent") {
            return {QStringLiteral("silent")};
        }
        QStringList arguments{QStringLiteral("answer")};
        if (QByteArray(c.owner).contains("rows")) {
            const QString rows = TransactionsPasteboardXml(
                {MakeRow(-250, 20240310, "Foreign one"), MakeRow(-350, 20240311, "Foreign two")});
            arguments << "hmpennyroll.transactions=" + write("rows", rows.toUtf8());
        }
        const QString text = write("text", kText.toUtf8());
        arguments << (QByteArray(c.owner) == "plain" ? "text/plain=" : "UTF8_STRING=") + text;
        return arguments;
    }

    // The parent's part: the display, the owner, the child; then what the
    // owner was asked. Qt's clipboard asks into its own property and waits
    // through its timeouts: no request of it may come.
    static void runChild(int index) {
        const Case& c = kCases[index];
        SCOPED_TRACE(c.name);
        XTestDisplay display;
        QString failure;
        ASSERT_TRUE(display.start(&failure)) << failure.toStdString();
        SelectionOwner owner;
        ASSERT_TRUE(owner.start(display.name(), QStringLiteral("CLIPBOARD"), ownerArguments(c), &failure))
            << failure.toStdString();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QString::fromLatin1(kChildCase), QString::number(index));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(child.waitForFinished(3 * kWaitMs));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        const QStringList requests = owner.requests();
        EXPECT_TRUE(requests.filter(QStringLiteral("_QT_SELECTION")).isEmpty())
            << requests.join(", ").toStdString();
        if (!c.offersRows) {
            return;
        }
        // The rows, once the owner had told that it holds them.
        EXPECT_TRUE(requests.contains(QStringLiteral("TARGETS PENNYROLL_SELECTION")));
        EXPECT_TRUE(requests.contains(QStringLiteral("hmpennyroll.transactions PENNYROLL_SELECTION")));
    }

    QAction* editItem(QMenuBar* bar, const char* action) const {
        for (QAction* menu : bar->actions()) {
            if (menu->menu() && menu->menu()->objectName() == QLatin1String(kEditMenuName)) {
                menu_bar_factory::validateMenu(menu->menu(), controller->window());
                for (QAction* item : menu->menu()->actions()) {
                    if (menu_bar_factory::actionOf(item) == QLatin1String(action)) {
                        return item;
                    }
                }
            }
        }
        return nullptr;
    }

    // The child's part, on the display.
    void runCase(const Case& c) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // An owner that never answers is given up on soon; one that answers
        // has all the time a busy machine needs.
        clipboard_contents::setAnswerBound(QByteArray(c.owner) == "silent" ? 300ms : 30000ms);
        text_paste::install();
        QStringList told;
        text_paste::setFailureReporter([&told](QWidget*, const QString& reason) { told << reason; });
        QMenuBar* bar =
            menu_bar_factory::build(controller->window(), RegisterMenuBarSpec(FrameworkMenuBarSpec()));
        for (int i = 0; i < 10; ++i) {
            checking().transactions().append(MakeRow(-100, 20240301 + i, QByteArray::number(i).constData()));
        }
        controller->showAll();
        settle();
        selectRow(9);

        // Keys that are no shortcut, and typing into a cell.
        press(Qt::Key_V);
        press(Qt::Key_V, Qt::ShiftModifier);
        if (table().isEditing()) {
            press(Qt::Key_Escape);
        }
        doubleClickCell(3, kColumnDescription);
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Movie"));
        press(Qt::Key_Return);
        EXPECT_EQ(cellText(3, kColumnDescription), QStringLiteral("Movie"));

        // What the owner holds, once it has told; never asked by a menu.
        if (QByteArray(c.owner) != "silent") {
            EXPECT_TRUE(Eventually(
                [] {
                    return clipboard_contents::offers(QString::fromLatin1(kTransactionsPasteboardType)) !=
                           ClipboardOffer::Unknown;
                },
                kWaitMs));
        }
        QAction* paste = editItem(bar, edit_command::kPaste);
        ASSERT_NE(paste, nullptr);
        const bool mayHoldRows = c.offersRows || QByteArray(c.owner) == "silent";
        EXPECT_EQ(paste->isEnabled(), mayHoldRows);
        EXPECT_EQ(text_paste::mayHoldText(), c.offersText || QByteArray(c.owner) == "silent");

        selectRow(9);
        QTest::keyClick(&table(), Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(doc().displayTrans().size(), c.offersRows ? 12 : 10);
        if (c.offersRows) {
            EXPECT_EQ(descriptions().mid(10), QStringList({"Foreign one", "Foreign two"}));
        }
        if (QByteArray(c.owner) == "silent") {
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_EQ(alerts.alerts[0].message, QStringLiteral("Can't paste."));
            EXPECT_TRUE(alerts.alerts[0].moreInfo.startsWith(QStringLiteral(
                "I can't paste the transactions. The program that holds what was copied didn't")))
                << alerts.alerts[0].moreInfo.toStdString();
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
        }

        // A field of a dialog.
        PRFindCriteria criteria;
        PRFindDialog find(criteria);
        find.show();
        find.descriptionField->setFocus();
        const uint64_t beeps = SystemBeepCount();
        QTest::keyClick(find.descriptionField, Qt::Key_V, Qt::ControlModifier);
        if (c.offersText) {
            EXPECT_EQ(find.descriptionField->text(), kText);
            EXPECT_TRUE(told.isEmpty());
        } else {
            EXPECT_EQ(find.descriptionField->text(), QString());
            EXPECT_EQ(SystemBeepCount(), beeps + 1);
            EXPECT_EQ(told.size(), 1);
        }
        // The field's menu opens without asking.
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2));
        QApplication::sendEvent(find.descriptionField, &request);
        QMenu* menu = find.descriptionField->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions()) {
            if (item->text().startsWith(QStringLiteral("&Paste"))) {
                EXPECT_EQ(item->isEnabled(), text_paste::mayHoldText());
            }
        }
        menu->close();

        // A spin box of a dialog, whose keys and menu reach its field through it.
        PRArchiveYearVC archive;
        archive.show();
        archive.setYear(2024);
        archive.yearField->setFocus();
        const qsizetype toldBefore = told.size();
        QTest::keyClick(archive.yearField, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(archive.year(), 2024u);  // the text is no year
        // A text that is no year is refused aloud, as one that never came.
        ASSERT_EQ(told.size(), toldBefore + 1);
        if (c.offersText) {
            EXPECT_EQ(told.back(), QStringLiteral("This field takes a value from 0 to 9999."));
        }
        // The toolkit's own menu would wait for the clipboard, then in a loop
        // of its own: closed at once, it leaves no menu to look at.
        QTimer::singleShot(0, &archive, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        QContextMenuEvent yearRequest(QContextMenuEvent::Mouse, QPoint(2, 2),
                                      archive.yearField->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(archive.yearField, &yearRequest);
        QMenu* yearMenu = archive.yearField->findChild<QMenu*>();
        ASSERT_NE(yearMenu, nullptr);
        yearMenu->close();
        text_paste::setFailureReporter({});

        // What the program copied itself is known at once.
        const qsizetype before = doc().displayTrans().size();
        selectRow(0);
        controller->copy();
        EXPECT_EQ(clipboard_contents::offers(QString::fromLatin1(kTransactionsPasteboardType)),
                  ClipboardOffer::Yes);
        QTest::keyClick(&table(), Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(doc().displayTrans().size(), before + 1);
    }
};

TEST_F(RegisterClipboardOnXTest, KeysMenusAndPastesNeverWaitLongForTheProgramThatHoldsTheClipboard) {
    if (inChild()) {
        runCase(kCases[qEnvironmentVariableIntValue(kChildCase)]);
        return;
    }
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        runChild(i);
    }
}

}  // namespace
}  // namespace register_testing
