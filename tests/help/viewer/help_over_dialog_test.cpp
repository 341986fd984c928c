// The help window asked for from the register's application-modal Find
// dialog while it is already open: it must take over input until it closes,
// and the dialog must then work as before. Input goes through the window
// system's path (QTest on the QWindow), which is where modality blocks it.

#include "help/help_topics.h"
#include "platform/base/platform_types.h"
#include "platform/keys/menu_bar_factory.h"
#include "register/dialogs/find_dialog.h"
#include "tests/help/viewer/help_over_register.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <functional>

namespace register_testing {
namespace {

// Runs the step on the main loop once the condition holds, or once two
// seconds have gone by (the step then finds what went wrong).
void WhenReady(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, ready, step] {
        if (!ready() && clock->elapsed() < 2000) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

// Runs the register's Find dialog; once it is up, `prepare` gets it and its
// Help button is clicked, and `inHelp` runs inside the help's modal run.
// Returns when the dialog has ended and the loop has settled.
void FindThenHelp(PRWindowController* controller, QPointer<PRFindDialog>* dialog,
                  std::function<void(PRFindDialog*)> prepare, std::function<void()> inHelp) {
    WhenReady([] { return qobject_cast<PRFindDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [=] {
                  *dialog = qobject_cast<PRFindDialog*>(QApplication::activeModalWidget());
                  if (!*dialog) {
                      return;
                  }
                  prepare(*dialog);
                  QTimer::singleShot(0, inHelp);
                  ClickThroughWindow((*dialog)->helpButton(), (*dialog)->helpButton()->rect().center());
              });
    controller->find();
}

using HelpOverFindDialog = HelpOverRegisterTest;

TEST_F(HelpOverFindDialog, TheOpenHelpRunsModallyAndTheDialogSearchesOnceItCloses) {
    addRows({MakeRow(-1250, 20240301, "Grocer"), MakeRow(-4000, 20240302, "Rent"),
             MakeRow(-700, 20240303, "Grocer")});
    // F1 first: the help is up, not modal, at its first topic.
    KLLumovexHelpWC::displayHelp(0);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
    QPointer<QMainWindow> helpWindow = help->window();
    const QRect frame = helpWindow->geometry();
    QApplication::setActiveWindow(controller->window());

    QPointer<PRFindDialog> dialog;
    bool helpWasModal = false;
    bool helpWasActive = false;
    QRect helpFrame;
    int64_t topicAfterClick = -1;
    int64_t topicAfterKey = -1;
    bool helpClosedByItsShortcut = false;
    bool dialogUpAfterHelp = false;
    constexpr int64_t kClickedTopic = 3;

    // 3. Once the help is gone the dialog is in front again, and its Find
    // button finds.
    const auto pressFind = [&] {
        helpClosedByItsShortcut = !helpWindow;
        if (helpWindow) {
            helpWindow->close();  // whatever happened, the dialog must end
            settle();
        }
        dialogUpAfterHelp = dialog && QApplication::activeModalWidget() == dialog;
        if (dialog) {
            ClickThroughWindow(dialog->okButton(), dialog->okButton()->rect().center());
        }
    };
    // 2. The help, asked for again from the dialog: in front, modal, taking
    // a click in its outline, a key and its own Close shortcut.
    const auto useHelp = [&] {
        KLLumovexHelpWC* shown = KLLumovexHelpWC::builtInHelp();
        if (!shown) {
            return;
        }
        helpWasModal = QApplication::activeModalWidget() == shown->window();
        helpWasActive = QTest::qWaitForWindowActive(shown->window(), 1000);
        helpFrame = shown->window()->geometry();
        QTreeView* outline = shown->topicList();
        const QModelIndex row = shown->topics()->indexOfChapter(kClickedTopic);
        outline->scrollTo(row);
        ClickThroughWindow(outline->viewport(), outline->visualRect(row).center());
        topicAfterClick = shown->currentTopic();
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_Down, kCommandModifier);
        topicAfterKey = shown->currentTopic();
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_W, kCommandModifier);
        WhenReady([&] { return !helpWindow; }, pressFind);
    };
    // 1. The Find dialog is up: a criterion, then its Help button.
    FindThenHelp(
        controller, &dialog,
        [](PRFindDialog* find) { find->descriptionField->setText(QStringLiteral("Grocer")); }, useHelp);
    settle();

    EXPECT_TRUE(helpWasModal);
    EXPECT_TRUE(helpWasActive);
    EXPECT_EQ(helpFrame, frame) << "the help keeps its place";
    EXPECT_EQ(topicAfterClick, kClickedTopic);
    EXPECT_EQ(topicAfterKey, kClickedTopic + 1);
    EXPECT_TRUE(helpClosedByItsShortcut);
    EXPECT_TRUE(dialogUpAfterHelp);
    EXPECT_EQ(dialog, nullptr) << "the Find button ends the dialog";
    EXPECT_EQ(descriptions(), QStringList({QStringLiteral("Grocer"), QStringLiteral("Grocer")}));
}

// The help over the Find dialog saves a copy of itself: whichever window a
// click activates while the folder panel is up, the window system's keys
// reach the panel, and Escape ends it.
TEST_F(HelpOverFindDialog, TheFolderPanelOfSavingACopyTakesTheKeysAfterAClickElsewhere) {
    QPointer<PRFindDialog> dialog;
    QPointer<QFileDialog> panel;
    bool panelWasModal = false;
    bool panelEndedByEscape = false;
    // 3. The panel is up: a click on the register window (the window system
    // then activates the window clicked), then Escape where the keys go.
    const auto pressEscape = [&] {
        panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        panelWasModal = panel != nullptr;
        if (panel) {
            ClickThroughWindow(controller->window(), controller->window()->rect().center());
            controller->window()->windowHandle()->requestActivate();
        }
        // Escape wherever the keys go, once the click's activation is done.
        WhenReady([&] { return !panel || QGuiApplication::focusWindow() == panel->windowHandle(); },
                  [&] {
                      if (QWindow* focus = QGuiApplication::focusWindow()) {
                          QTest::keyClick(focus, Qt::Key_Escape);
                      }
                  });
        WhenReady([&] { return !panel; },
                  [&] {
                      panelEndedByEscape = !panel;
                      delete panel.data();
                      closeHelp();
                      if (dialog) {
                          dialog->reject();
                      }
                  });
    };
    // 2. The help runs modally: its Save a Copy shortcut.
    const auto saveACopy = [&] {
        KLLumovexHelpWC* shown = KLLumovexHelpWC::builtInHelp();
        if (!shown || !QTest::qWaitForWindowActive(shown->window(), 1000)) {
            return;
        }
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_S, kCommandModifier | Qt::ShiftModifier);
        WhenReady([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                  pressEscape);
    };
    // 1. The Find dialog is up: its Help button.
    FindThenHelp(
        controller, &dialog, [](PRFindDialog*) {}, saveACopy);
    settle();

    EXPECT_TRUE(panelWasModal);
    EXPECT_TRUE(panelEndedByEscape);
}

}  // namespace
}  // namespace register_testing
