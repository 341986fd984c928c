#pragma once

// Real register windows over real files, opened as the tabs of one window
// the way the preference "Open documents in tabs" opens them, and driven
// through their tab strips.

#include "platform/keys/menu_mnemonics.h"
#include "platform/settings/user_defaults.h"
#include "platform/windows/window_tab_strip.h"
#include "platform/windows/window_tabbing.h"
#include "register/app/app_controller.h"
#include "register/prefs/preferences.h"
#include "shell/app/document_application.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/windows/application_windows.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/test_environment.h"
#include "tests/support/window_tab_strip_checks.h"

#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

namespace register_testing {

using testing_support::ThirteenTabNames;

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QTabBar* StripBar(QMainWindow* window) {
    auto* strip = window->findChild<QToolBar*>(QStringLiteral("kl.windowTabStrip"));
    return strip ? strip->findChild<QTabBar*>() : nullptr;
}

// The strip itself: its tab bar and its pull-down.
inline window_tabbing::WindowTabStrip* TabStripOf(QMainWindow* window) {
    auto* strip = window->findChild<QToolBar*>(QStringLiteral("kl.windowTabStrip"));
    return strip ? strip->findChild<window_tabbing::WindowTabStrip*>() : nullptr;
}

class WindowTabsTest : public testing::Test {
  protected:
    void SetUp() override {
        // Alt held inverts where a document opens; a key an earlier test
        // pressed with Alt leaves it held as far as the program can tell.
        QWidget keyboard;
        keyboard.show();
        QTest::keyRelease(keyboard.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        app = PRAppController::create();
        ASSERT_TRUE(app);
        app->quitCoordinator().setTerminator([] {});
        KLUserDefaults::standard().setValue(QString::fromLatin1(PRAppController::kRunKey), true);
        KLUserDefaults::standard().remove(QString::fromLatin1(kWindowTabsKey));
        // Preferences: open documents in tabs.
        KLUserDefaults::standard().setValue(QString::fromLatin1(pref_keys::kTabOverride), 2);
        StartDocumentApplication(*app, {}, nullptr);
        Settle();
        KLWindowTabManager::sharedInstance().setTabOverride(2);
    }

    void TearDown() override {
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            controller->doc()->setDirty(false);
            controller->closeWindow();
        }
        Settle();
        KLWindowTabManager::sharedInstance().setTabOverride(0);
        KLUserDefaults::standard().remove(QString::fromLatin1(pref_keys::kTabOverride));
        KLUserDefaults::standard().remove(QString::fromLatin1(kWindowTabsKey));
    }

    QString copyOfFixture(const QString& name) {
        const QString path = folder.filePath(name + QStringLiteral(".HMpennyroll"));
        QFile::copy(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Documents of these names as the tabs of one window, in that order.
    void openTabs(const QStringList& names) {
        for (const QString& name : names) {
            paths.append(copyOfFixture(name));
            ASSERT_TRUE(app->openFile(paths.back(), true));
            Settle();
        }
        for (const QString& path : paths) {
            windows.append(app->windowForFile(path));
        }
        ASSERT_EQ(window_tabbing::tabbedWindows(windows[0]), windows);
    }

    // A, B and C as the three tabs of one window.
    void openThreeTabs() { openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}); }

    static PRWindowController* controllerOf(QMainWindow* window) {
        return qobject_cast<PRWindowController*>(KLDocumentWC::controllerOfWindow(window));
    }

    // The register windows the user can see.
    static QList<QMainWindow*> shownWindows() {
        QList<QMainWindow*> shown;
        for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
            if (controller->window()->isVisible()) {
                shown.append(controller->window());
            }
        }
        return shown;
    }

    static QWidget* closeButtonOf(QTabBar* bar, int index) {
        QWidget* right = bar->tabButton(index, QTabBar::RightSide);
        return right ? right : bar->tabButton(index, QTabBar::LeftSide);
    }

    // Moves the pointer onto the tab. The pointer of the platform stays
    // where the last test left it, and a move to where it is already is no
    // move.
    static void hoverOver(QTabBar* bar, int index) {
        const QPoint point = bar->tabRect(index).center();
        QTest::mouseMove(bar, point + QPoint(1, 0));
        QTest::mouseMove(bar, point);
    }

    // Presses the tab, moves it in steps to the place of another and lets go.
    static void dragTab(QTabBar* bar, int from, int to) {
        const QPoint start = bar->tabRect(from).center();
        const QPoint end = bar->tabRect(to).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(bar, start + (end - start) * step / 10);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
    }

    // Quits; the next launch is a new application controller's.
    void quit() {
        app->terminate();
        Settle();
        ASSERT_TRUE(KLDocumentWC::openControllers().isEmpty());
        app.reset();
    }

    void launchAgain() {
        app = PRAppController::create();
        app->quitCoordinator().setTerminator([] {});
        StartDocumentApplication(*app, {}, nullptr);
        Settle();
    }

    void quitAndLaunchAgain() {
        quit();
        launchAgain();
    }

    // Starts editing a cell as a person does: a click, then a double click.
    static void doubleClickCell(PRTableView& table, int row, RegisterColumn column) {
        const QPoint cell = table.visualRect(table.model()->index(row, column)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell);
        Settle();
    }

    void clickTab(QMainWindow* shownWindow, int index) {
        QTabBar* bar = StripBar(shownWindow);
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        Settle();
    }

    // A new row with a description, typed in: from the Date cell past # to
    // the Description.
    static void typeARow(PRWindowController* controller) {
        controller->addTransaction();
        Settle();
        const auto editor = [controller] { return controller->transactionTable()->currentEditor(); };
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(editor(), Qt::Key_Tab);
            Settle();
        }
        QTest::keyClicks(editor(), QStringLiteral("Tabbed rent"));
        QTest::keyClick(editor(), Qt::Key_Return);
        Settle();
        ASSERT_TRUE(controller->document()->isDirty());
    }

    static void answerSaveQuestion(QMainWindow* window, const QString& button) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return AttachedSheet(window) != nullptr; }));
        for (QPushButton* candidate : AttachedSheet(window)->findChildren<QPushButton*>()) {
            if (mnemonics::plainText(candidate->text()) == button) {
                QTest::mouseClick(candidate, Qt::LeftButton);
                Settle();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // The saved group records after quitting.
    QVariantList quitAndReadGroups() {
        app->terminate();
        Settle();
        return KLUserDefaults::standard().array(QString::fromLatin1(kWindowTabsKey));
    }

    AlertRecorder alerts;
    QTemporaryDir folder;
    std::unique_ptr<PRAppController> app;
    QStringList paths;
    QList<QMainWindow*> windows;
};

}  // namespace register_testing
