/*
 * Drives the shell's alerts as a user would, with keys and clicks, and checks the answer, the
 * layout and the focus. A modal alert blocks inside giveAlertMessage, so WhenAlertShows must be
 * called first: it leaves a timer that finds the alert from within its own loop and works it.
 * Sheets return at once and answer through a callback, so their tests act on them directly.
 * Buttons are known by tag: 0 is the default, 1 cancels, 2 is the third choice. The global
 * allocator is replaced here so that one test can make the creation of an alert fail.
 */
#include "shell/services/alert.h"
#include "tests/support/event_waits.h"

#include "platform/keys/menu_mnemonics.h"
#include "shell/services/alert_controller.h"
#include "shell/windows/application_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

// Lets a test make the next allocation of one size fail, as when memory runs
// out while an alert window is being made.
namespace {
// Zero means no failure is wanted. The allocation that fails sets it back to zero, so one setting
// spoils one allocation.
size_t g_failAllocationOfSize = 0;
}  // namespace

void* operator new(size_t size) {
    if (g_failAllocationOfSize != 0 && size == g_failAllocationOfSize) {
        // Cleared before the throw, so that handling the error, and showing the alert again later,
        // can allocate blocks of this size.
        g_failAllocationOfSize = 0;
        throw std::bad_alloc();
    }
    // malloc may return null for zero bytes, while operator new must return a distinct block,
    // hence at least one byte is requested.
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

// Has to be replaced together with operator new, because the blocks come from malloc and must go
// back through free.
void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

// The nothrow forms too, so that every block is freed by the allocator that made it.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        // Goes through the throwing form, so a planned failure hits these allocations too and
        // shows up as a null pointer.
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

// The newest alert: the top of the modal stack, else any visible sheet.
KLAlertController* VisibleAlert() {
    // With nested alerts the active modal widget is the inner one, which is the one that can take
    // input.
    if (auto* modal = qobject_cast<KLAlertController*>(QApplication::activeModalWidget())) {
        return modal;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* alert = qobject_cast<KLAlertController*>(window);
        // An answered alert can remain among the top-level widgets, hidden, until its deferred
        // deletion runs. The visibility check passes it over.
        if (alert && alert->isVisible()) {
            return alert;
        }
    }
    return nullptr;
}

// Runs drive on the next alert that shows up, from inside its modal loop. An
// alert that never shows fails the test; one left open by drive is ended so
// that the test cannot hang.
void WhenAlertShows(std::function<void(KLAlertController*)> drive) {
    // A timer is used because the caller is about to block in the alert's own event loop, and
    // timers still fire there.
    auto* poll = new QTimer(QCoreApplication::instance());
    // Held by pointer because the lambda's own captures are constant, while the count has to grow
    // from tick to tick.
    auto attempts = std::make_shared<int>(0);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, attempts, drive = std::move(drive)] {
        KLAlertController* alert = VisibleAlert();
        // Ticks 1 to 499 without an alert just wait; the 500th gives up. At 10 ms apiece that is
        // about five seconds.
        if (!alert && ++*attempts < 500) {
            return;
        }
        // Stopped before drive runs, since drive may open a nested alert whose loop would fire
        // this timer again. deleteLater takes effect only back in the present loop, so the
        // captured drive stays alive while it is running.
        poll->stop();
        poll->deleteLater();
        if (!alert) {
            ADD_FAILURE() << "no alert showed";
            return;
        }
        drive(alert);
        // Also catches a drive that returned early from a failed ASSERT. Only application-modal
        // alerts are ended, as those are the ones that keep the test blocked.
        if (alert->isVisible() && alert->windowModality() == Qt::ApplicationModal) {
            ADD_FAILURE() << "alert left open";
            alert->done(-1);
        }
    });
    poll->start();
}

// On the box itself: the checkbox's frame is wider than its title.
void ClickCheckbox(KLAlertController* alert) {
    QCheckBox* box = alert->suppressionButton();
    // Eight pixels from the left edge, at half height, falls on the tick box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

void PressKey(KLAlertController* alert, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent to the alert window and not to the focused control, so this tests the alert's own
    // handling of keys. PressAtFocus covers the other route.
    QTest::keyClick(alert, key, modifiers);
}

// The position of a title is the tag of its button, and so the answer: Save 0, Cancel 1, Don't
// Save 2.
const QStringList kSaveQuestion{QStringLiteral("Save"), QStringLiteral("Cancel"),
                                QStringLiteral("Don't Save")};

struct KeyCase {
    const char* name;
    QStringList titles;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int64_t answer;
};

TEST(Alert, KeysAnswerWithTheirButtons) {
    // Escape answers 1 even where no second title was given, so a caller can tell it from Return.
    // Ctrl+D works because the third button's title starts with D.
    const KeyCase cases[] = {
        {"Return, no titles", {}, Qt::Key_Return, Qt::NoModifier, 0},
        {"Escape, no titles", {}, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Escape, one title", {QStringLiteral("Delete")}, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Return, question", kSaveQuestion, Qt::Key_Return, Qt::NoModifier, 0},
        {"keypad Enter, question", kSaveQuestion, Qt::Key_Enter, Qt::KeypadModifier, 0},
        {"Escape, question", kSaveQuestion, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Ctrl+D, question", kSaveQuestion, Qt::Key_D, Qt::ControlModifier, 2},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before giveAlertMessage, which does not return until the alert is answered.
        // Capturing the case by reference is fine for the same reason.
        WhenAlertShows([&](KLAlertController* alert) { PressKey(alert, c.key, c.modifiers); });
        EXPECT_EQ(KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Message"),
                                                             QStringLiteral("Details"), c.titles),
                  c.answer);
    }
}

// Once answered, the keyboard is where it was when the alert came, in its
// window brought forward again: the window system would choose a window
// itself, another document's or none, and the next keys would go there.
TEST(Alert, TheKeyboardGoesBackWhereItWasOnceAnswered) {
    // A second window with a field of its own gives the focus somewhere wrong to go.
    QMainWindow other;
    other.setCentralWidget(new QLineEdit);
    other.show();
    QMainWindow window;
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Activation and focus arrive through events, so the starting state is waited for. Otherwise
    // the alert could record the wrong place to return to.
    ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::focusWidget() == field; }));
    WhenAlertShows([&](KLAlertController* alert) {
        // The window system hands the keyboard to the other window meanwhile.
        QApplication::setActiveWindow(&other);
        PressKey(alert, Qt::Key_Return);
    });
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Message"), QStringLiteral("Details"));
    // Both conditions matter: the right window could be active with its field unfocused. The wait
    // allows for the window change to be delivered.
    EXPECT_TRUE(testing_support::Eventually(
        [&] { return QApplication::activeWindow() == &window && QApplication::focusWidget() == field; }));
}

TEST(Alert, OtherKeysDoNotEndTheAlert) {
    bool stillUp = false;
    WhenAlertShows([&](KLAlertController* alert) {
        PressKey(alert, Qt::Key_S, Qt::ControlModifier);  // Save is button 1: only button 3 has a key
        PressKey(alert, Qt::Key_D);                       // without Ctrl
        // Read before Escape ends the alert. The answer 1 alone would not show that the earlier
        // two keys had been ignored.
        stillUp = alert->isVisible();
        PressKey(alert, Qt::Key_Escape);
    });
    EXPECT_EQ(KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Save changes?"), {}, kSaveQuestion),
              1);
    EXPECT_TRUE(stillUp);
}

TEST(Alert, ClickedButtonIsTheAnswer) {
    for (int tag = 0; tag < 3; ++tag) {
        WhenAlertShows(
            [tag](KLAlertController* alert) { QTest::mouseClick(alert->button(tag), Qt::LeftButton); });
        EXPECT_EQ(
            KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Save changes?"), {}, kSaveQuestion),
            tag);
    }
}

TEST(Alert, ButtonsTakeTheTitlesGiven) {
    // createAlertWithMessage builds and lays out the alert without running it, so its controls can
    // be examined without any loop or timer.
    auto single = KLAlert::sharedInstance().createAlertWithMessage(QStringLiteral("Saved."), {}, {}, nullptr);
    EXPECT_EQ(mnemonics::plainText(single->button(0)->text()), QStringLiteral("OK"));
    EXPECT_FALSE(single->button(1)->isHidden());  // out of sight, yet Escape can still use it
    EXPECT_TRUE(single->button(1)->isEnabled());
    // The button is placed above the top edge of the window instead of being hidden, as its bottom
    // edge is less than zero.
    EXPECT_LT(single->button(1)->geometry().bottom(), 0);
    EXPECT_TRUE(single->button(2)->isHidden());
    auto question =
        KLAlert::sharedInstance().createAlertWithMessage(QStringLiteral("Save?"), {}, kSaveQuestion, nullptr);
    for (int tag = 0; tag < 3; ++tag) {
        EXPECT_EQ(mnemonics::plainText(question->button(tag)->text()), kSaveQuestion.at(tag));
        // All three buttons must lie wholly inside the window when three titles are given.
        EXPECT_TRUE(question->rect().contains(question->button(tag)->geometry())) << tag;
    }
    EXPECT_EQ(question->windowTitle(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(question->messageField()->text(), QStringLiteral("Save?"));
}

TEST(Alert, WindowFitsTheExplanationAndTheCheckbox) {
    KLAlert& alerts = KLAlert::sharedInstance();
    bool flag = false;
    auto bare = alerts.createAlertWithMessage(QStringLiteral("Invalid date."), {}, {}, nullptr);
    auto withBox = alerts.createAlertWithMessage(QStringLiteral("Invalid date."), {}, {}, &flag);
    // Eight repeats make the text wrap over several lines, so the height has to be worked out and
    // cannot be a fixed single line.
    const QString longText = QStringLiteral("The date you entered is not a valid date. ").repeated(8);
    auto explained = alerts.createAlertWithMessage(QStringLiteral("Invalid date."), longText, {}, nullptr);

    EXPECT_TRUE(bare->infoField()->isHidden());
    EXPECT_TRUE(bare->suppressionButton()->isHidden());
    EXPECT_FALSE(withBox->suppressionButton()->isHidden());
    // The window grows by exactly the checkbox plus a gap of 12, so nothing else moves when the
    // box appears.
    EXPECT_EQ(withBox->height() - bare->height(), withBox->suppressionButton()->height() + 12);
    EXPECT_EQ(mnemonics::plainText(withBox->suppressionButton()->text()),
              QStringLiteral("Don't show this message again"));

    const QLabel* info = explained->infoField();
    // Measures the wrapped text on its own, four pixels narrower than the label, in a rectangle
    // too tall to limit it. If the text needs 48, the label must be 50 high and the window 50 + 12
    // = 62 taller than the bare one.
    const int needed = QFontMetrics(info->font())
                           .boundingRect(QRect(0, 0, info->width() - 4, 100000), Qt::TextWordWrap, longText)
                           .height();
    EXPECT_EQ(info->height(), needed + 2);
    EXPECT_EQ(explained->height() - bare->height(), needed + 2 + 12);
    EXPECT_LE(info->heightForWidth(info->width()), info->height());  // nothing is cut off
    for (KLAlertController* alert : {bare.get(), withBox.get(), explained.get()}) {
        EXPECT_TRUE(alert->rect().contains(alert->button(0)->geometry()));
        // Finds the lowest control in use: the checkbox if shown, else the explanation, else the
        // message. The first button must start below it, whichever parts the alert has.
        const QWidget* above =
            alert->suppressionButton()->isHidden()
                ? (alert->infoField()->isHidden() ? static_cast<QWidget*>(alert->messageField())
                                                  : alert->infoField())
                : alert->suppressionButton();
        EXPECT_GT(alert->button(0)->y(), above->geometry().bottom());
    }
}

TEST(Alert, QuestionKeepsItsOwnCheckboxTitle) {
    bool flag = false;
    // The flag pointer is what brings out the checkbox. A question words it differently from a
    // plain message, for which the title compared here is used.
    auto question =
        KLAlert::sharedInstance().createAlertWithMessage(QStringLiteral("Save?"), {}, kSaveQuestion, &flag);
    EXPECT_FALSE(question->suppressionButton()->isHidden());
    EXPECT_NE(mnemonics::plainText(question->suppressionButton()->text()),
              QStringLiteral("Don't show this message again"));
}

TEST(Alert, SuppressionFlagStartsOffAndTakesTheCheckbox) {
    // Starts as true on purpose: seeing it false while the alert is up proves that the call clears
    // it before the user can answer.
    bool suppress = true;
    bool offWhileUp = false;
    WhenAlertShows([&](KLAlertController* alert) {
        offWhileUp = !suppress;
        ClickCheckbox(alert);
        PressKey(alert, Qt::Key_Return);
    });
    EXPECT_EQ(KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Note"), {}, {}, &suppress), 0);
    EXPECT_TRUE(offWhileUp);
    EXPECT_TRUE(suppress);
    // The flag is still true from the first alert. Leaving the box alone this time must bring it
    // back to false, so an old choice does not carry over.
    WhenAlertShows([&](KLAlertController* alert) { PressKey(alert, Qt::Key_Escape); });
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Note"), {}, {}, &suppress);
    EXPECT_FALSE(suppress);
}

TEST(Alert, NestedAlertsAreCountedWhileTheyRun) {
    int64_t outerNesting = 0;
    int64_t innerNesting = 0;
    EXPECT_FALSE(KLAlert::isAlertActive());
    WhenAlertShows([&](KLAlertController* outer) {
        outerNesting = KLAlert::alertNesting();
        // The new poll cannot tick before the inner alert is started below, since no events are
        // handled in between. It therefore does not mistake the outer alert for the one it waits
        // for.
        WhenAlertShows([&](KLAlertController* inner) {
            innerNesting = KLAlert::alertNesting();
            PressKey(inner, Qt::Key_Return);
        });
        // Blocks inside the outer alert's loop until the inner one is answered; only then is
        // Return sent to the outer one.
        KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Inner"));
        PressKey(outer, Qt::Key_Return);
    });
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Outer"));
    EXPECT_EQ(outerNesting, 1);
    EXPECT_EQ(innerNesting, 2);
    // Each call has to give back its level when it ends, or the count would stay above zero and
    // alerts would seem to be active for good.
    EXPECT_FALSE(KLAlert::isAlertActive());
}

// Work that must not run under a modal alert (deleting what the code that
// runs the alert still uses) waits for the last alert to end, and runs then,
// before that code goes on; without an alert it runs at once, and never for
// a context gone by then.
TEST(Alert, WorkWaitsUntilNoAlertRuns) {
    QStringList done;
    // No alert is up, so the work is done before the call returns, as the next line checks.
    KLAlert::whenNoAlertRuns(qApp, [&] { done << "at once"; });
    EXPECT_EQ(done, QStringList{"at once"});
    auto gone = std::make_unique<QObject>();
    WhenAlertShows([&](KLAlertController* outer) {
        // Both pieces are queued at nesting 1. The inner alert then takes the count to 2 and back
        // to 1, which must not release them.
        KLAlert::whenNoAlertRuns(qApp, [&] { done << "after the outer alert"; });
        KLAlert::whenNoAlertRuns(gone.get(), [&] { done << "for a context that went"; });
        WhenAlertShows([&](KLAlertController* inner) { PressKey(inner, Qt::Key_Return); });
        KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Inner"));
        done << "inner answered";
        // The context goes away while its work is still waiting, so that work has to be dropped
        // when the outer alert ends.
        gone.reset();
        PressKey(outer, Qt::Key_Return);
    });
    KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Outer"));
    // Added straight after the call returns. Its place at the end of the list shows that the
    // waiting work ran before giveAlertMessage gave control back.
    done << "outer answered";
    EXPECT_EQ(done, QStringList({"at once", "inner answered", "after the outer alert", "outer answered"}));
}

// Off the GUI thread no window can run: the message comes back on the next
// turn of the main loop, a question does not.
TEST(Alert, AlertThatCannotRunIsShownAgainLater) {
    // Starts at -1 so that the 0 returned from the worker can be told from a call that never
    // finished.
    int64_t answer = -1;
    int64_t questionAnswer = -1;
    std::thread worker([&] {
        answer = KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Disk full."));
        questionAnswer = KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Replace?"), {},
                                                                    kSaveQuestion, nullptr);
    });
    // The main thread handles no events while it waits here, so the calls in the worker must
    // return without its help, or the test would hang.
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(questionAnswer, 0);
    QStringList shown;
    WhenAlertShows([&](KLAlertController* alert) {
        shown << alert->message() << alert->moreInfo();
        // An alert with no titles is the plain message; the question would arrive with three.
        EXPECT_TRUE(alert->buttonStrings().isEmpty());
        PressKey(alert, Qt::Key_Return);
    });
    // Waits for two strings, the message and its empty details, which the drive function adds
    // together.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return shown.size(); }, 2, 5000));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Disk full."), QStringLiteral("")}));
    // Gives a wrongly repeated question a chance to appear before the check that nothing is
    // showing.
    QCoreApplication::processEvents();
    EXPECT_EQ(VisibleAlert(), nullptr);
}

TEST(Alert, FailedAlertReleasesItsNestingAndComesBackLater) {
    // Set right before the call, so that the next allocation of exactly this size is the alert
    // itself. The message is answered with 0, as it is off the main thread.
    g_failAllocationOfSize = sizeof(KLAlertController);
    EXPECT_EQ(KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Can't save."),
                                                         QStringLiteral("Disk full")),
              0);
    // The level taken for the failed alert must be released even though creation threw; otherwise
    // isAlertActive would stay true and waiting work would never run.
    EXPECT_EQ(KLAlert::alertNesting(), 0);
    QString shown;
    WhenAlertShows([&](KLAlertController* alert) {
        shown = alert->moreInfo();
        PressKey(alert, Qt::Key_Return);
    });
    // The event loop runs during this wait, which lets the message return as a real alert with its
    // details kept.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return shown; }, QStringLiteral("Disk full"), 5000));
    EXPECT_EQ(KLAlert::alertNesting(), 0);
}

// --- The keyboard, from where the focus is

// The tag of the button that has the focus; -1 for the checkbox, -2 for
// anything else.
int FocusedControl(KLAlertController* alert) {
    QWidget* focus = QApplication::focusWidget();
    for (int tag = 0; tag < 3; ++tag) {
        if (focus == alert->button(tag)) {
            return tag;
        }
    }
    // Having no focus at all gives -2 as well, so a lost focus never passes for the checkbox.
    return focus == alert->suppressionButton() ? -1 : -2;
}

// Presses the key where the focus is, as the user does.
void PressAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Needs a focused widget. Callers first wait with HasTheKeyboard, because a newly shown alert
    // gets its focus only after some events.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Waits for the alert to have the keyboard, on its default button.
bool HasTheKeyboard(KLAlertController* alert) {
    return testing_support::BecomesEqual([alert] { return FocusedControl(alert); }, 0);
}

const QStringList kRevertQuestion{QStringLiteral("Revert"), QStringLiteral("Cancel")};

TEST(AlertKeyboard, TabAndShiftTabGoThroughTheButtonsAsTheyStandAndEachShowsItsLetter) {
    struct Case {
        const char* name;
        QStringList titles;
        bool checkbox;
        QList<int> tabOrder;  // from the default button on
        QStringList shown;    // the buttons by tag, then the checkbox
    };
    // Tab follows the buttons as they are placed, not their tags: from Save (0) to Don't Save (2)
    // to Cancel (1) and round again. With one button Tab stays put, so the unseen cancel button
    // takes no part. "Revert" is marked at its v.
    const Case cases[] = {
        {"one button", {QStringLiteral("Delete")}, false, {0, 0}, {"&Delete"}},
        {"two buttons", kRevertQuestion, false, {0, 1, 0}, {"Re&vert", "&Cancel"}},
        {"three buttons", kSaveQuestion, false, {0, 2, 1, 0}, {"&Save", "&Cancel", "&Don't Save"}},
        {"three buttons and the checkbox",
         kSaveQuestion,
         true,
         {0, -1, 2, 1, 0},
         {"&Save", "&Cancel", "&Don't Save", "Don't &ask me again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> forward;
        QList<int> backward;
        QStringList shown;
        WhenAlertShows([&](KLAlertController* alert) {
            ASSERT_TRUE(HasTheKeyboard(alert));
            // Goes only as far as the titles given, leaving out the buttons that have none.
            for (int tag = 0; tag < c.titles.size(); ++tag) {
                shown.append(alert->button(tag)->text());
            }
            if (c.checkbox) {
                shown.append(alert->suppressionButton()->text());
            }
            // The forward walk ends on the default button, where it began, so the backward walk
            // can start from there without a new alert.
            for (const auto& [order, key] :
                 {std::pair(&forward, Qt::Key_Tab), std::pair(&backward, Qt::Key_Backtab)}) {
                order->append(FocusedControl(alert));
                for (qsizetype step = 1; step < c.tabOrder.size(); ++step) {
                    // Shift+Tab reaches Qt as Backtab with Shift held, so both parts are sent.
                    PressAtFocus(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                    order->append(FocusedControl(alert));
                }
            }
            PressAtFocus(Qt::Key_Escape);
        });
        bool flag = false;
        KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Message"), {}, c.titles,
                                                   c.checkbox ? &flag : nullptr);
        EXPECT_EQ(forward, c.tabOrder);
        // Going back must retrace the same round: 0, 2, 1, 0 forward becomes 0, 1, 2, 0 backward.
        EXPECT_EQ(backward, QList<int>(c.tabOrder.rbegin(), c.tabOrder.rend()));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(AlertKeyboard, KeysAnswerFromWhereTheFocusIs) {
    struct Case {
        const char* name;
        QStringList titles;
        int tabs;  // Tab presses from the default button
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int64_t answer;
    };
    // In the three-button question one Tab leads to Don't Save, answer 2, and a second to Cancel,
    // answer 1. Return and Space follow the focus, whereas Escape, the Alt letters and Ctrl+D give
    // their own answer wherever the focus is.
    const Case cases[] = {
        {"Space on Save", kSaveQuestion, 0, Qt::Key_Space, Qt::NoModifier, 0},
        {"Space on Don't Save", kSaveQuestion, 1, Qt::Key_Space, Qt::NoModifier, 2},
        {"Space on Cancel", kSaveQuestion, 2, Qt::Key_Space, Qt::NoModifier, 1},
        {"Return on Don't Save", kSaveQuestion, 1, Qt::Key_Return, Qt::NoModifier, 2},
        {"Return on Cancel", kSaveQuestion, 2, Qt::Key_Return, Qt::NoModifier, 1},
        {"Escape on Don't Save", kSaveQuestion, 1, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Alt+D", kSaveQuestion, 0, Qt::Key_D, Qt::AltModifier, 2},
        {"Alt+C", kSaveQuestion, 1, Qt::Key_C, Qt::AltModifier, 1},
        {"Alt+S on Cancel", kSaveQuestion, 2, Qt::Key_S, Qt::AltModifier, 0},
        {"Ctrl+D on Cancel", kSaveQuestion, 2, Qt::Key_D, Qt::ControlModifier, 2},
        {"Space on Cancel of two", kRevertQuestion, 1, Qt::Key_Space, Qt::NoModifier, 1},
        {"Return on Cancel of two", kRevertQuestion, 1, Qt::Key_Return, Qt::NoModifier, 1},
        {"Escape on Revert", kRevertQuestion, 0, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Alt+V on Cancel", kRevertQuestion, 1, Qt::Key_V, Qt::AltModifier, 0},
        {"Alt+C of two", kRevertQuestion, 0, Qt::Key_C, Qt::AltModifier, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhenAlertShows([&](KLAlertController* alert) {
            // A failed ASSERT leaves only this function; WhenAlertShows then ends the alert, and
            // the -1 it passes shows up as a wrong answer.
            ASSERT_TRUE(HasTheKeyboard(alert));
            for (int i = 0; i < c.tabs; ++i) {
                PressAtFocus(Qt::Key_Tab);
            }
            PressAtFocus(c.key, c.modifiers);
            // A button's letter presses it as a click does, drawn down a moment first.
            EXPECT_TRUE(testing_support::Eventually([alert] { return !alert->isVisible(); }));
        });
        EXPECT_EQ(KLAlert::sharedInstance().giveAlertMessage(QStringLiteral("Message"), {}, c.titles),
                  c.answer);
    }
}

// The buttons drawn as the default: the one with the focus, else button 1.
QList<int> DefaultButtons(KLAlertController* alert) {
    QList<int> tags;
    for (int tag = 0; tag < 3; ++tag) {
        if (alert->button(tag)->isDefault()) {
            tags.append(tag);
        }
    }
    return tags;
}

// Every kind of question, with the focus on each of its controls in turn,
// answers Return, the keypad's Enter and Space with the focused button; on the
// checkbox Return and Enter answer with the default and Space ticks the box.
TEST(AlertKeyboard, ReturnEnterAndSpacePressTheButtonThatHasTheFocus) {
    struct Kind {
        const char* name;
        QStringList titles;
        bool checkbox;
        QList<int> tabOrder;  // from the default button on; -1 the checkbox
    };
    const Kind kinds[] = {
        {"two buttons", kRevertQuestion, false, {0, 1}},
        {"two buttons and the checkbox", kRevertQuestion, true, {0, -1, 1}},
        {"three buttons", kSaveQuestion, false, {0, 2, 1}},
        {"three buttons and the checkbox", kSaveQuestion, true, {0, -1, 2, 1}},
    };
    // The keypad's Enter is a separate key in Qt and carries its own modifier, so handling Return
    // alone would miss it.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier},
                                                              {Qt::Key_Space, Qt::NoModifier}};
    for (const Kind& kind : kinds) {
        for (qsizetype tabs = 0; tabs < kind.tabOrder.size(); ++tabs) {
            for (const auto& [key, modifiers] : keys) {
                const int focused = kind.tabOrder[tabs];
                SCOPED_TRACE(testing::Message() << kind.name << ", focus on " << focused << ", key " << key);
                // Space on the checkbox is the one combination that does not answer the alert. It
                // sets the flag instead.
                const bool ticks = focused < 0 && key == Qt::Key_Space;
                QList<int> drawnDefault;
                WhenAlertShows([&](KLAlertController* alert) {
                    ASSERT_TRUE(HasTheKeyboard(alert));
                    for (qsizetype i = 0; i < tabs; ++i) {
                        PressAtFocus(Qt::Key_Tab);
                    }
                    ASSERT_EQ(FocusedControl(alert), focused);
                    // Read before the key is pressed, while the focus is still where the Tabs left
                    // it.
                    drawnDefault = DefaultButtons(alert);
                    PressAtFocus(key, modifiers);
                    if (ticks) {
                        EXPECT_TRUE(alert->isVisible());
                        // The alert is still open after the box was ticked, so Escape ends it.
                        // That is why the expected answer is 1 in this case.
                        PressAtFocus(Qt::Key_Escape);
                    }
                    EXPECT_TRUE(testing_support::Eventually([alert] { return !alert->isVisible(); }));
                });
                bool flag = false;
                const int64_t answer = KLAlert::sharedInstance().giveAlertMessage(
                    QStringLiteral("Message"), {}, kind.titles, kind.checkbox ? &flag : nullptr);
                // For a focused button the answer is its tag. The checkbox has -1, which max turns
                // into 0, the default button: Return there answers 0.
                EXPECT_EQ(answer, ticks ? 1 : std::max(focused, 0));
                EXPECT_EQ(flag, ticks);
                EXPECT_EQ(drawnDefault, QList<int>{std::max(focused, 0)}) << "the default is drawn elsewhere";
            }
        }
    }
}

class SheetAlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.resize(600, 400);
        host.show();
        host.activateWindow();
        // Focus checks mean nothing until the window system has made the host active. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // Parent of the sheets opened in these tests; as a member it outlasts the test body and the
    // callbacks.
    QMainWindow host;
};

TEST_F(SheetAlertTest, AnswersLaterThroughTheCallback) {
    int64_t button = -1;
    uint64_t context = 0;
    bool checkboxOn = false;
    QPointer<KLAlertController> seen;
    KLAlert::sharedInstance().startAlertMessage(
        QStringLiteral("Save changes to \"Untitled\"?"), {}, kSaveQuestion, true, &host,
        [&](KLAlertController& controller, int64_t answer, uint64_t ctx) {
            button = answer;
            context = ctx;
            checkboxOn = controller.suppressionButton()->isChecked();
            // The weak pointer is taken while the sheet is still alive, so the test can see later
            // when it is deleted.
            seen = &controller;
        },
        7);
    EXPECT_EQ(button, -1);  // returned at once
    KLAlertController* sheet = VisibleAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &host);
    EXPECT_EQ(sheet->hostWindow(), &host);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A sheet blocks only its own window and is not counted as a running alert, so work waiting on
    // whenNoAlertRuns is not held up by it.
    EXPECT_FALSE(KLAlert::isAlertActive());
    ClickCheckbox(sheet);
    PressKey(sheet, Qt::Key_D, Qt::ControlModifier);
    // No waiting is needed: the callback has already run by the time the key press returns. The 7
    // given at the start comes back unchanged as the context.
    EXPECT_EQ(button, 2);
    EXPECT_EQ(context, 7u);
    EXPECT_TRUE(checkboxOn);
    // The state of the checkbox is kept for callers that ask after the sheet has gone.
    EXPECT_TRUE(KLAlert::suppressFutureAlerts());
    ASSERT_FALSE(seen.isNull());
    // At this point the sheet is hidden but not yet deleted, so the controller stayed valid for
    // the callback and the code that led to it.
    EXPECT_FALSE(seen->isVisible());
    // Deferred deletions are not run by an ordinary pass over events outside a loop, so they are
    // sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

// Qt makes the host inactive under its sheet; it must still be the main
// window, or its toolbar and commands would act as if it were in the background.
TEST_F(SheetAlertTest, HostStaysTheMainWindowUnderItsSheet) {
    int64_t button = -1;
    KLAlert::sharedInstance().startAlertMessage(
        QStringLiteral("Revert?"), QStringLiteral("Your current changes will be lost."),
        {QStringLiteral("Revert"), QStringLiteral("Cancel")}, false, &host,
        [&](KLAlertController&, int64_t answer, uint64_t) { button = answer; }, 0);
    KLAlertController* sheet = VisibleAlert();
    ASSERT_NE(sheet, nullptr);
    // Makes the sheet the active window for Qt, the very state in which the host could lose its
    // standing as main window.
    sheet->activateWindow();
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return QApplication::activeWindow(); }, sheet));
    EXPECT_EQ(MainWindow(), &host);
    EXPECT_TRUE(IsMainWindow(&host));
    EXPECT_EQ(AttachedSheet(&host), sheet);
    // A sheet is reported as attached to its host and not as the modal window, since other windows
    // stay usable.
    EXPECT_EQ(ModalWindow(), nullptr);
    QTest::mouseClick(sheet->button(1), Qt::LeftButton);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(AttachedSheet(&host), nullptr);
}

// The question before closing a changed document is a sheet: its buttons
// take the keyboard as the modal alert's do.
TEST_F(SheetAlertTest, TheKeyboardReachesTheButtonsOfASheet) {
    struct Case {
        const char* name;
        int tabs;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int64_t answer;
    };
    const Case cases[] = {
        {"Space on Don't Save", 1, Qt::Key_Space, Qt::NoModifier, 2},
        {"Alt+C", 0, Qt::Key_C, Qt::AltModifier, 1},
        {"Return on Cancel", 2, Qt::Key_Return, Qt::NoModifier, 1},
        {"Enter on Don't Save", 1, Qt::Key_Enter, Qt::KeypadModifier, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t button = -1;
        KLAlert::sharedInstance().startAlertMessage(
            QStringLiteral("Save changes to \"Untitled\"?"), {}, kSaveQuestion, false, &host,
            [&](KLAlertController&, int64_t answer, uint64_t) { button = answer; }, 0);
        // startAlertMessage has returned with the sheet up, so the test presses the keys itself
        // and needs no WhenAlertShows.
        KLAlertController* sheet = VisibleAlert();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(HasTheKeyboard(sheet));
        for (int i = 0; i < c.tabs; ++i) {
            PressAtFocus(Qt::Key_Tab);
        }
        PressAtFocus(c.key, c.modifiers);
        // Waited for because a button pressed by its letter answers a moment later, not within the
        // key press.
        EXPECT_TRUE(testing_support::BecomesEqual([&] { return button; }, c.answer));
        // Deletes the answered sheet before the next case opens another on the same host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
