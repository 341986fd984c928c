// Closing a document that is one tab of a window: real register windows over
// real files, opened as tabs of one window the way the preference "open
// documents in tabs" opens them, and closed by the keyboard, the window's
// close or the tab's close button. The neighbouring tab must come forward
// with its document, and what is saved at quit must describe the tabs left.

#include "platform/rect_text.h"
#include "platform/user_defaults.h"
#include "platform/window_tabbing.h"
#include "register/app/app_controller.h"
#include "register/prefs/preferences.h"
#include "shell/app/document_application.h"
#include "shell/documents/window_tab_manager.h"
#include "shell/windows/application_windows.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"

#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>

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

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QTabBar* StripBar(QMainWindow* window) {
    auto* strip = window->findChild<QToolBar*>(QStringLiteral("kl.windowTabStrip"));
    return strip ? strip->findChild<QTabBar*>() : nullptr;
}

class WindowTabClosingTest : public testing::Test {
  protected:
    void SetUp() override {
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

    // A, B and C as the three tabs of one window, in that order.
    void openThreeTabs() {
        for (const char* name : {"A", "B", "C"}) {
            paths.append(copyOfFixture(QString::fromLatin1(name)));
            ASSERT_TRUE(app->openFile(paths.back(), true));
            Settle();
        }
        for (const QString& path : paths) {
            windows.append(app->windowForFile(path));
        }
        ASSERT_EQ(window_tabbing::tabbedWindows(windows[0]), windows);
    }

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
            if (candidate->text() == button) {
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

class ClosingATabTest : public WindowTabClosingTest, public testing::WithParamInterface<CloseCase> {};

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

}  // namespace
}  // namespace register_testing
