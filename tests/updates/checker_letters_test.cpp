// Every pane of the update and news windows gives its buttons and check boxes
// letters of their own, which Alt presses.
#include "tests/support/control_letter_checks.h"
#include "tests/updates/updates_test_support.h"
#include "updates/app_updater.h"
#include "updates/news_updater.h"

#include <QCheckBox>
#include <QTest>

namespace testing_support {
namespace {

class CheckerLettersTest : public UpdatesTest {
  protected:
    void expectLetters(KLCheckerController& checker, const QList<QWidget*>& panes) {
        for (QWidget* pane : panes) {
            checker.window()->setPane(pane);
            const QStringList faults = ControlLetterFaults(pane);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
    }
};

TEST_F(CheckerLettersTest, EveryPaneOfTheUpdateWindowHasItsOwnLetters) {
    KLAppUpdater updater;
    expectLetters(updater, {updater.mainPane(), updater.checkingPane(), updater.availablePane(),
                            updater.downloadPane(), updater.upToDatePane(), updater.checkFailPane(),
                            updater.downloadFailPane(), updater.downloadedPane()});
}

TEST_F(CheckerLettersTest, EveryPaneOfTheNewsWindowHasItsOwnLetters) {
    KLNewsUpdater news;
    expectLetters(news, {news.mainPane(), news.checkingPane(), news.upToDatePane(), news.newsDisplayPane(),
                         news.checkFailPane()});
}

TEST_F(CheckerLettersTest, AltWithTheLetterPressesTheCheckBox) {
    KLNewsUpdater news;
    news.showUpdateDialog();
    news.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(news.window()));
    const bool before = news.autoCheckBox()->isChecked();
    const QChar letter = mnemonics::letterOf(news.autoCheckBox()->text());
    ASSERT_FALSE(letter.isNull()) << news.autoCheckBox()->text().toStdString();
    QWidget* focus = news.window()->focusWidget();
    QTest::keyClick(focus ? focus : news.window(), letter.toLatin1(), Qt::AltModifier);
    // A letter presses the box as a click does, drawn down a moment first.
    EXPECT_TRUE(WaitUntil([&] { return news.autoCheckBox()->isChecked() != before; }));
    QTest::keyClick(news.window(), Qt::Key_Escape);
}

}  // namespace
}  // namespace testing_support
