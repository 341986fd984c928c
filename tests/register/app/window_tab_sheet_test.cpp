// A tab whose document asks a question in a sheet goes behind another tab and
// comes forward again: the question comes forward with it, over its window
// and with the keys, so the window it blocks is never left without it.

#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

namespace register_testing {
namespace {

TEST_F(WindowTabsTest, ASheetComesForwardWithItsTab) {
    openThreeTabs();
    clickTab(windows[2], 0);
    QPointer<PRWindowController> asking = controllerOf(windows[0]);
    typeARow(asking);
    QTest::keyClick(windows[0], Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AttachedSheet(windows[0]) != nullptr; }));
    QWidget* sheet = AttachedSheet(windows[0]);
    ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == sheet; }));

    app->handleOpenRequest({paths[1]});
    Settle();
    ASSERT_TRUE(
        testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{windows[1]}; }));
    EXPECT_FALSE(sheet->isVisible());

    app->handleOpenRequest({paths[0]});
    Settle();
    ASSERT_TRUE(
        testing_support::Eventually([&] { return shownWindows() == QList<QMainWindow*>{windows[0]}; }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == sheet; }));
    answerSaveQuestion(windows[0], QStringLiteral("Don't Save"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return asking.isNull(); }));
}

}  // namespace
}  // namespace register_testing
