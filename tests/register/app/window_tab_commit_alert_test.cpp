// A refusal told by a cell's commit runs a modal alert, and the event loop
// turns while it is up: a second launch's file comes forward as a new tab, a
// tab is closed, the window is closed from outside, a signal ends the
// program. Whatever happens meanwhile, the refused cell's editor and its
// window outlive the alert, and once it is answered the text typed is still
// in its cell.

#include "shell/services/alert_controller.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <ostream>

namespace register_testing {
namespace {

class CommitAlertTest;

struct Happening {
    const char* what;
    std::function<void(CommitAlertTest& test)> happen;
};

struct Ending {
    const char* how;
    // Ends the edit of the first tab's cell; the refusal comes up inside.
    std::function<void(CommitAlertTest& test)> end;
};

struct CommitAlertCase {
    Ending ending;
    Happening happening;
};

void PrintTo(const CommitAlertCase& c, std::ostream* out) {
    *out << c.ending.how << ", then " << c.happening.what;
}

class CommitAlertTest : public WindowTabsTest, public testing::WithParamInterface<CommitAlertCase> {
  public:
    using WindowTabsTest::app;
    using WindowTabsTest::copyOfFixture;
    using WindowTabsTest::windows;

    // Tabs A and B, A in front with text typed into its first Date cell that
    // the commit refuses.
    void typeRefusedDateInFirstTab() {
        openTabs({QStringLiteral("A"), QStringLiteral("B")});
        clickTab(windows[1], 0);
        ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == windows[0]; }));
        first = controllerOf(windows[0]);
        doubleClickCell(*first->transactionTable(), 0, kColumnDate);
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), kRefused);
    }

    QLineEdit* editor() const {
        return first ? qobject_cast<QLineEdit*>(first->transactionTable()->currentEditor()) : nullptr;
    }

    // Runs `during` inside the modal loop of the first alert, then answers it
    // with OK, as every alert after it; the alerts' messages.
    QStringList answerAlertsAfter(const std::function<void()>& during) {
        QStringList messages;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* alert = qobject_cast<KLAlertController*>(QApplication::activeModalWidget());
            if (!alert) {
                return;
            }
            messages << alert->message();
            if (messages.size() == 1) {
                const QPointer<QLineEdit> editing = editor();
                during();
                // The user takes a while to answer: what was left for later
                // happens while the alert is up.
                Settle();
                editorOutlivedTheAlert = !editing.isNull();
            }
            // Whatever happened, the alert is still up for its answer.
            if (QApplication::activeModalWidget() == alert) {
                QTest::mouseClick(alert->button(0), Qt::LeftButton);
            }
        });
        poll.start();
        GetParam().ending.end(*this);
        windowOutlivedTheAlert = !first.isNull();
        Settle();
        poll.stop();
        return messages;
    }

    static inline const QString kRefused = QStringLiteral("2/30/2026");
    QPointer<PRWindowController> first;
    bool editorOutlivedTheAlert = false;
    bool windowOutlivedTheAlert = false;
};

const Ending kEndings[] = {
    {"Save", [](CommitAlertTest& test) { test.first->saveDocument(); }},
    {"Return", [](CommitAlertTest& test) { QTest::keyClick(test.editor(), Qt::Key_Return); }},
};

const Happening kHappenings[] = {
    {"a second launch's file comes forward as a new tab",
     [](CommitAlertTest& test) {
         const QString path = test.copyOfFixture(QStringLiteral("C"));
         test.app->handleOpenRequest({path});
         ASSERT_TRUE(testing_support::Eventually([&] {
             QMainWindow* opened = test.app->windowForFile(path);
             return opened && opened->isVisible() && !test.windows[0]->isVisible();
         }));
     }},
    {"the other tab is chosen",
     [](CommitAlertTest& test) { Q_EMIT TabStripOf(test.windows[0])->tabChosen(1); }},
    {"its tab is closed",
     [](CommitAlertTest& test) { Q_EMIT TabStripOf(test.windows[0])->tabCloseAsked(0); }},
    {"the other tab is closed",
     [](CommitAlertTest& test) { Q_EMIT TabStripOf(test.windows[0])->tabCloseAsked(1); }},
    {"its window is closed from outside", [](CommitAlertTest& test) { test.windows[0]->close(); }},
    {"the program closes its window", [](CommitAlertTest& test) { test.first->closeWindow(); }},
    {"a signal ends the program",
     [](CommitAlertTest& test) { test.app->terminateWithoutAsking(QStringLiteral("SIGTERM")); }},
};

std::vector<CommitAlertCase> AllCases() {
    std::vector<CommitAlertCase> cases;
    for (const Ending& ending : kEndings) {
        for (const Happening& happening : kHappenings) {
            cases.push_back({ending, happening});
        }
    }
    return cases;
}

TEST_P(CommitAlertTest, TheRefusedCellOutlivesItsAlertWhateverHappensMeanwhile) {
    ASSERT_NO_FATAL_FAILURE(typeRefusedDateInFirstTab());
    const PRTransactionRef row = first->document()->displayTrans().front();
    const DayIndex dateBefore = row->date();
    // The real alert, with its own loop.
    RegisterAlertHandler recorder = SetRegisterAlertHandler({});
    const QStringList messages = answerAlertsAfter([&] { GetParam().happening.happen(*this); });
    SetRegisterAlertHandler(std::move(recorder));

    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid date.")}) << "the refusal, told once";
    EXPECT_TRUE(editorOutlivedTheAlert) << "the commit that runs the alert still uses its editor";
    EXPECT_TRUE(windowOutlivedTheAlert) << "and its window";
    EXPECT_EQ(row->date(), dateBefore);
    // Only the program's own close takes the window, once the commit is over.
    if (first) {
        EXPECT_FALSE(first->isClosed());
        ASSERT_NE(editor(), nullptr) << "the refused text stays in its cell";
        EXPECT_EQ(editor()->text(), kRefused);
    }
    // A click anywhere afterwards finds the keyboard's widgets alive.
    if (QWidget* shown = QApplication::activeWindow()) {
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(5, 5));
    }
    Settle();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, CommitAlertTest, testing::ValuesIn(AllCases()));

}  // namespace
}  // namespace register_testing
