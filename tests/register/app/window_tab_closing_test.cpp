// Closing a document that is one tab of a window: real register windows over
// real files, opened as tabs of one window the way the preference "open
// documents in tabs" opens them, and closed by the keyboard, the window's
// close or the tab's close button. The neighbouring tab must come forward
// with its document, and what is saved at quit must describe the tabs left.

#include "platform/base/rect_text.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/qt_printers.h"

#include <ostream>
#include <tuple>

namespace register_testing {
namespace {

enum class Edit { Clean, ChangedDontSave, ChangedSave };
enum class Way { CtrlW, WindowClose };

void PrintTo(Edit edit, std::ostream* out) {
    static const char* const edits[] = {"clean", "changed then Don't Save", "changed then Save"};
    *out << edits[int(edit)];
}

void PrintTo(Way way, std::ostream* out) {
    *out << (way == Way::CtrlW ? "Ctrl+W" : "the window's close");
}

// The tab's position (0 first, 1 middle, 2 last), its document, the way it closes.
using CloseCase = std::tuple<int, Edit, Way>;

class ClosingATabTest : public WindowTabsTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingATabTest, TheNeighbouringTabComesForwardWithItsDocument) {
    const auto [position, edit, way] = GetParam();
    openThreeTabs();
    clickTab(windows[2], position);
    QMainWindow* closing = windows[position];
    ASSERT_EQ(shownWindows(), QList<QMainWindow*>{closing});
    QPointer<PRWindowController> closed = controllerOf(closing);
    const QByteArray before = ReadBytes(paths[position]);
    if (edit != Edit::Clean) {
        typeARow(closed);
    }

    if (way == Way::CtrlW) {
        QTest::keyClick(closing, Qt::Key_W, Qt::ControlModifier);
    } else {
        closing->close();
    }
    if (edit != Edit::Clean) {
        answerSaveQuestion(closing,
                           edit == Edit::ChangedSave ? QStringLiteral("Save") : QStringLiteral("Don't Save"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));

    // The tab after the closed one, or before it when it was the last.
    const int neighbour = position == 2 ? 1 : position + 1;
    QList<QMainWindow*> rest = windows;
    rest.removeAt(position);
    QStringList restPaths = paths;
    restPaths.removeAt(position);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[neighbour]});
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[neighbour]), rest);
    ASSERT_NE(window_tabbing::tabGroup(windows[neighbour]), nullptr);
    EXPECT_EQ(window_tabbing::tabGroup(windows[neighbour])->selectedWindow(), windows[neighbour]);
    PRWindowController* shown = controllerOf(windows[neighbour]);
    EXPECT_EQ(shown->filePath(), paths[neighbour]);
    EXPECT_FALSE(shown->document()->displayTrans().isEmpty());
    QTabBar* bar = StripBar(windows[neighbour]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->currentIndex(), rest.indexOf(windows[neighbour]));

    const QByteArray after = ReadBytes(paths[position]);
    if (edit == Edit::ChangedSave) {
        EXPECT_TRUE(after.contains("Tabbed rent"));
    } else {
        EXPECT_EQ(after, before);
    }

    const QString frame = StringFromRect(KLWindowTabManager::contentRectOfWindow(windows[neighbour]));
    const QVariantList groups = quitAndReadGroups();
    ASSERT_EQ(groups.size(), 1);
    const QVariantMap group = groups.front().toMap();
    EXPECT_EQ(group.value(QStringLiteral("paths")).toStringList(), restPaths);
    EXPECT_EQ(group.value(QStringLiteral("active")).toString(), paths[neighbour]);
    EXPECT_EQ(group.value(QStringLiteral("frame")).toString(), frame);
}

INSTANTIATE_TEST_SUITE_P(PositionsEditsAndWays, ClosingATabTest,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::Values(Edit::Clean, Edit::ChangedDontSave,
                                                          Edit::ChangedSave),
                                          testing::Values(Way::CtrlW, Way::WindowClose)));

// The last tab but one closed, the other stands alone and shown; a file
// opened afterwards joins it as a tab.
TEST_F(WindowTabsTest, AfterTheLastButOneTabClosesTheOtherTakesNewTabs) {
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    QPointer<PRWindowController> closed = controllerOf(windows[1]);
    QTest::keyClick(windows[1], Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    EXPECT_EQ(window_tabbing::tabGroup(windows[0]), nullptr);
    EXPECT_EQ(StripBar(windows[0]), nullptr);

    paths.append(copyOfFixture(QStringLiteral("C")));
    ASSERT_TRUE(app->openFile(paths.last(), true));
    Settle();
    QMainWindow* opened = app->windowForFile(paths.last());
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[0]), (QList<QMainWindow*>{windows[0], opened}));
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{opened});
}

enum class Answer { None, DontSave, Cancel };

void PrintTo(Answer answer, std::ostream* out) {
    static const char* const answers[] = {"clean", "changed then Don't Save", "changed then Cancel"};
    *out << answers[int(answer)];
}

class ClosingABackgroundTabTest : public WindowTabsTest, public testing::WithParamInterface<Answer> {};

// A tab's close button closes its document as Ctrl+W would: a changed one
// comes forward and asks first.
TEST_P(ClosingABackgroundTabTest, ItsCloseButtonClosesItsDocumentAsCtrlWWould) {
    const Answer answer = GetParam();
    openThreeTabs();
    QMainWindow* closing = windows[0];
    QPointer<PRWindowController> closed = controllerOf(closing);
    if (answer != Answer::None) {
        clickTab(windows[2], 0);
        typeARow(closed);
        clickTab(closing, 2);
    }
    ASSERT_EQ(shownWindows(), QList<QMainWindow*>{windows[2]});
    QTabBar* bar = StripBar(windows[2]);
    hoverOver(bar, 0);
    QWidget* button = closeButtonOf(bar, 0);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();

    if (answer == Answer::None) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
        EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[2]});
        EXPECT_EQ(window_tabbing::tabbedWindows(windows[2]), (QList<QMainWindow*>{windows[1], windows[2]}));
        return;
    }
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{closing}) << "the question is asked on its own tab";
    answerSaveQuestion(closing,
                       answer == Answer::DontSave ? QStringLiteral("Don't Save") : QStringLiteral("Cancel"));
    if (answer == Answer::Cancel) {
        EXPECT_FALSE(closed.isNull());
        EXPECT_TRUE(closed->document()->isDirty());
        EXPECT_EQ(window_tabbing::tabbedWindows(closing), windows);
        EXPECT_EQ(shownWindows(), QList<QMainWindow*>{closing});
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[1]}) << "the tab beside it";
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[1]), (QList<QMainWindow*>{windows[1], windows[2]}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosingABackgroundTabTest,
                         testing::Values(Answer::None, Answer::DontSave, Answer::Cancel));

// The order dragged into is the order the documents come back in.
TEST_F(WindowTabsTest, TabsDraggedIntoAnotherOrderReopenInIt) {
    openThreeTabs();
    dragTab(StripBar(windows[2]), 0, 2);
    const QList<QMainWindow*> dragged{windows[1], windows[2], windows[0]};
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_tabbing::tabbedWindows(windows[0]) == dragged; }));

    quitAndLaunchAgain();

    QList<QMainWindow*> reopened;
    for (const int i : {1, 2, 0}) {
        reopened.append(app->windowForFile(paths[i]));
        ASSERT_NE(reopened.back(), nullptr) << paths[i].toStdString();
    }
    EXPECT_EQ(window_tabbing::tabbedWindows(reopened[0]), reopened);
}

}  // namespace
}  // namespace register_testing
