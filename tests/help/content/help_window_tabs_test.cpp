// The window tabs topic tells what the tab bar and the keys do with tabs.
// Every sentence of it that speaks of a part of the bar or of a key is one of
// the claims below, and each claim is held to the program: real register
// windows over real files as the tabs of one window, driven as a user drives
// them.

#include "platform/keys/menu_bar_factory.h"
#include "platform/keys/menu_mnemonics.h"
#include "platform/windows/window_tab_bar.h"
#include "platform/windows/window_tab_strip.h"
#include "register/app/pref_window.h"
#include "shell/app/framework_menus.h"
#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/qt_printers.h"
#include "tools/help_generator/help_generator.h"
#include "tools/help_generator/help_source.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolButton>

#include <optional>
#include <ostream>

namespace register_testing {
namespace {

// The sentences of the topic, as a reader reads them.
QStringList TopicSentences(const QString& title) {
    HelpSourceError error;
    const std::optional<QList<HelpTopic>> topics =
        ReadHelpSourceFolder(QStringLiteral(PR_HELP_SOURCE_DIR), &error);
    // A source that does not read is recorded as a failure here but does not stop the caller,
    // which then gets an empty list.
    EXPECT_TRUE(topics.has_value()) << error.text().toStdString();
    QStringList sentences;
    for (const HelpTopic& topic : topics.value_or(QList<HelpTopic>())) {
        if (topic.title != title) {
            continue;
        }
        for (const HelpBlock& block : topic.blocks) {
            for (const HelpInlines& part : block.parts) {
                // Each part is split by itself, so a sentence never runs on from one part, such as
                // a table cell, into the next.
                const QString text = PlainText(part).simplified();
                // The look-behind leaves the full stop with its sentence and takes only the white
                // space after it away. A full stop with no space after it, as in a file name, does
                // not split.
                sentences.append(
                    text.split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+")), Qt::SkipEmptyParts));
            }
        }
    }
    return sentences;
}

// The source is read at the first call and kept for the whole run, so a reading failure is
// reported in the first test that asks and later tests just see no sentences.
const QStringList& WindowTabsSentences() {
    static const QStringList sentences = TopicSentences(QStringLiteral("Window tabs"));
    return sentences;
}

// What makes a sentence a claim about the bar or the keys. A shortcut
// written as "Ctrl+…" belongs to its command, which other checks hold.
const QRegularExpression kSpeaksOfTheBar(
    QStringLiteral("close button|middle mouse|\\bdrag|pull-down|cut short|whole name|remembers|"
                   "\\bAlt\\b|\\bMeta\\b|\\bCtrl\\b(?!\\+)|beside it"),
    QRegularExpression::CaseInsensitiveOption);

// Holds one method for each behaviour the topic describes, each starting from its own newly opened
// tabs. They are public because kClaims, outside the class, takes their addresses. A failed ASSERT
// inside one returns from that method only, so TearDown still runs and lets go of whatever keys it
// held.
class WindowTabsClaims : public WindowTabsTest {
  public:
    void clickingATabBringsItsDocumentForward();
    void closeButtonsOnTheSelectedTabAndUnderThePointer();
    void aChangedDocumentComesForwardAndAsks();
    void aMiddleClickCloses();
    void draggingPutsATabInAnotherPlace();
    void aLongNameIsCutShortAndWholeInTheTooltip();
    void thePullDownListsTheOthers();
    void theTabBesideTheClosedOneComesForward();
    void theKeysStepThroughTheTabsAndWrap();
    void newTabMakesATabWithoutAlt();
    void altDoesTheOppositeOfTheSetting();
    void altClosesAnOpenMenu();
    void theTabsComeBackInTheirOrder();
    void ctrlAltAndMetaSkipTheLastSession();
    void followingTheSystemGivesEveryDocumentItsOwnWindow();

  protected:
    // No key stays held for the next check.
    void TearDown() override {
        // A check can end early, by an ASSERT or a skip, with modifiers still down. The release
        // goes through a widget made for it, which must be shown first because windowHandle() is
        // null until the widget has a native window.
        QWidget keyboard;
        keyboard.show();
        releaseModifiers(&keyboard);
        WindowTabsTest::TearDown();
    }

    // The tabs of one group are separate main windows of which one is shown, so the first shown
    // window with a strip has the bar in use. Fetch it again after another tab comes forward.
    QTabBar* shownBar() const {
        for (QMainWindow* window : shownWindows()) {
            if (QTabBar* bar = StripBar(window)) {
                return bar;
            }
        }
        return nullptr;
    }

    // Draws the tab's close button alone, as it is at the moment.
    static QImage closeButtonImage(QTabBar* bar, int index) {
        // grab() paints the button at the moment of the call, so a button that is there but draws
        // nothing can be told from a visible one by comparing images.
        return closeButtonOf(bar, index)->grab().toImage();
    }

    // The menu is found by its object name and the item by its whole text without the mnemonic
    // mark, so "New" does not find "New Tab". Items inside submenus are not searched; the result
    // is null when nothing matches.
    static QAction* fileMenuItem(QMainWindow* window, const QString& title) {
        for (QAction* top : menu_bar_factory::menuBarOf(window)->actions()) {
            if (top->menu() && top->menu()->objectName() == QLatin1String(kFileMenuName)) {
                for (QAction* item : top->menu()->actions()) {
                    if (mnemonics::plainText(item->text()) == title) {
                        return item;
                    }
                }
            }
        }
        return nullptr;
    }

    // Holds the modifiers down as far as the program can tell, on a window
    // of its own.
    static bool holdModifiers(QWidget* keyboard, Qt::KeyboardModifiers held) {
        // windowHandle() is null before the widget is shown.
        keyboard->show();
        // Shift is only the key that carries the event; the modifiers sent with it are what the
        // program is to see as held.
        QTest::keyPress(keyboard->windowHandle(), Qt::Key_Shift, held);
        // Some platforms answer this query from the real keyboard and know nothing of sent events,
        // so callers skip on false. The mask asks for every wanted modifier and ignores extra
        // ones: with Ctrl and Alt wanted, Ctrl alone gives false.
        return (QGuiApplication::queryKeyboardModifiers() & held) == held;
    }
    static void releaseModifiers(QWidget* keyboard) {
        // NoModifier clears all the modifiers at once, whichever were held. The widget must have
        // been shown before, as holdModifiers does.
        QTest::keyRelease(keyboard->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    }
};

// Ties words of the topic to the method that tries them out. Several claims may share one method
// when a single run shows them all.
struct Claim {
    const char* says;  // the sentence's words, as a pattern
    void (WindowTabsClaims::*holds)();
    // With true, the test fails once the words are gone from the topic; with false, it is skipped.
    bool required;  // the topic must say it: the bar offers it
};

// GoogleTest finds this overload because it is in the namespace of Claim, and prints the words in
// place of the raw bytes of the struct.
void PrintTo(const Claim& claim, std::ostream* out) {
    *out << claim.says;
}

// Read in both directions: the first test looks for a claim for each sentence about the bar or the
// keys, and the parameterised test looks for a sentence for each claim. Rewording the topic
// therefore means changing the words here too, and a new sentence about the bar needs a row whose
// method tries it.
const Claim kClaims[] = {
    {"click a tab to bring its document forward", &WindowTabsClaims::clickingATabBringsItsDocumentForward,
     true},
    {"selected tab, and any tab the pointer is over, shows a close button: click it to close that document",
     &WindowTabsClaims::closeButtonsOnTheSelectedTabAndUnderThePointer, true},
    {"document with changes comes forward and asks first",
     &WindowTabsClaims::aChangedDocumentComesForwardAndAsks, true},
    {"tab with the middle mouse button closes it", &WindowTabsClaims::aMiddleClickCloses, false},
    {"Drag a tab along the bar to put it in another place", &WindowTabsClaims::draggingPutsATabInAnotherPlace,
     true},
    {"long document name is cut short on its tab; rest the pointer on the tab to read the whole name",
     &WindowTabsClaims::aLongNameIsCutShortAndWholeInTheTooltip, false},
    {"more tabs than the bar can show, a pull-down at the right end of the bar, marked with the number of "
     "tabs it holds, lists the others; choose one to bring its document forward",
     &WindowTabsClaims::thePullDownListsTheOthers, true},
    {"close the document in front, the tab beside it comes forward",
     &WindowTabsClaims::theTabBesideTheClosedOneComesForward, false},
    {"Ctrl+Tab or Ctrl+PgDown brings the next tab forward, Ctrl+Shift+Tab or Ctrl+PgUp the one before it",
     &WindowTabsClaims::theKeysStepThroughTheTabsAndWrap, true},
    {"After the last tab comes the first again, and tabs listed in the pull-down come forward the same way",
     &WindowTabsClaims::theKeysStepThroughTheTabsAndWrap, false},
    {"Choose File > New Tab (Ctrl+Shift+N) to create a document as a tab of the window in front, whatever "
     "your setting",
     &WindowTabsClaims::newTabMakesATabWithoutAlt, false},
    {"Where the window manager keeps Alt and a click for moving windows, File > New Tab is the way to a new "
     "tab",
     &WindowTabsClaims::newTabMakesATabWithoutAlt, false},
    {"Hold Alt down while you create or open a document to do the opposite of your setting",
     &WindowTabsClaims::altDoesTheOppositeOfTheSetting, false},
    {"Press Alt before you open the File menu, since pressing it while a menu is open closes the menu, and "
     "keep it down until you have chosen File > New, or until you have confirmed the file you chose after "
     "File > Open",
     &WindowTabsClaims::altClosesAnOpenMenu, false},
    {"remembers which documents were tabs of one window, in their order",
     &WindowTabsClaims::theTabsComeBackInTheirOrder, false},
    {"hold Ctrl, Alt and Meta down together while Pennyroll starts",
     &WindowTabsClaims::ctrlAltAndMetaSkipTheLastSession, false},
    {"Linux desktops have no setting for opening documents as tabs, so every document gets its own window",
     &WindowTabsClaims::followingTheSystemGivesEveryDocumentItsOwnWindow, true},
};

bool Says(const QString& sentence, const Claim& claim) {
    // The words are looked for literally, ignoring case, so characters such as ( and + in a claim
    // need no escaping. "click a tab" is found in "Click a tab to bring its document forward."
    return sentence.contains(QString::fromUtf8(claim.says), Qt::CaseInsensitive);
}

TEST(WindowTabsTopic, EverySentenceAboutTheBarOrTheKeysIsAClaimThatIsChecked) {
    const QStringList& sentences = WindowTabsSentences();
    ASSERT_FALSE(sentences.isEmpty()) << "no topic \"Window tabs\"";
    int claims = 0;
    for (const QString& sentence : sentences) {
        // Sentences that do not mention the bar or the keys need no claim and are passed over.
        if (!kSpeaksOfTheBar.match(sentence).hasMatch()) {
            continue;
        }
        ++claims;
        const bool checked = std::any_of(std::begin(kClaims), std::end(kClaims),
                                         [&](const Claim& c) { return Says(sentence, c); });
        EXPECT_TRUE(checked) << "nothing holds the program to \"" << sentence.toStdString() << "\"";
    }
    // Guards the loop itself: if the pattern stopped matching, no sentence would be checked and
    // the test would pass without having looked at anything.
    EXPECT_GE(claims, 8);
}

// Adds the parameter to the claims' fixture; the member pointers in Claim belong to the base class
// and can be called on this one.
class WindowTabsClaimTest : public WindowTabsClaims, public testing::WithParamInterface<Claim> {};

TEST_P(WindowTabsClaimTest, TheProgramDoesWhatTheTopicSays) {
    const Claim& claim = GetParam();
    const QStringList& sentences = WindowTabsSentences();
    const bool said =
        std::any_of(sentences.begin(), sentences.end(), [&](const QString& s) { return Says(s, claim); });
    // Words that are gone fail the test only for a required claim. For the others the behaviour is
    // not tried at all, since the topic no longer promises it.
    if (!said) {
        ASSERT_FALSE(claim.required) << "the topic no longer tells of what the bar offers: " << claim.says;
        GTEST_SKIP() << "the topic does not say it";
    }
    (this->*claim.holds)();
}

// Makes one test of each row, so a broken behaviour is reported under its own claim and does not
// hide the rest.
INSTANTIATE_TEST_SUITE_P(Claims, WindowTabsClaimTest, testing::ValuesIn(kClaims));

// --- The checks

void WindowTabsClaims::clickingATabBringsItsDocumentForward() {
    openThreeTabs();
    clickTab(windows[2], 0);
    // Comparing the whole list also shows that the window that was in front before is no longer
    // shown.
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    EXPECT_EQ(controllerOf(windows[0])->filePath(), paths[0]);
}

void WindowTabsClaims::closeButtonsOnTheSelectedTabAndUnderThePointer() {
    openThreeTabs();
    QTabBar* bar = shownBar();
    ASSERT_NE(bar, nullptr);
    // Every tab has a button object whether or not it can be seen, which is why the checks below
    // compare what is drawn.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(closeButtonOf(bar, i), nullptr) << i;
    }
    // The pointer away from the bar, wherever the last test left it.
    QTest::mouseMove(windows[2], QPoint(5, windows[2]->height() - 5));
    // Tab 0 is neither selected nor under the pointer, so its button is the sample of a hidden
    // one. Tab 1 must look the same, and tab 2, opened last and selected, must not.
    const QImage hidden = closeButtonImage(bar, 0);
    EXPECT_EQ(closeButtonImage(bar, 1), hidden);
    EXPECT_NE(closeButtonImage(bar, 2), hidden) << "the selected tab";
    hoverOver(bar, 1);
    EXPECT_NE(closeButtonImage(bar, 1), hidden) << "the tab under the pointer";
    // Tab 0 is looked at again to show that hovering over one tab does not bring out the buttons
    // of the others.
    EXPECT_EQ(closeButtonImage(bar, 0), hidden);

    // The QPointer turns null when the controller is destroyed, so waiting for that covers a close
    // that finishes later, from the event loop.
    QPointer<PRWindowController> closing = controllerOf(windows[1]);
    QTest::mouseClick(closeButtonOf(bar, 1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    // The closed tab was not the one in front, so the front window has to stay as it was.
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[2]});
}

void WindowTabsClaims::aChangedDocumentComesForwardAndAsks() {
    openThreeTabs();
    clickTab(windows[2], 0);
    typeARow(controllerOf(windows[0]));
    // Puts the changed document behind another one. If it were still in front, the check that it
    // comes forward would prove nothing.
    clickTab(windows[0], 2);
    QTabBar* bar = shownBar();
    // An unselected tab shows its button only under the pointer, so the pointer goes there before
    // the click, as a user's would.
    hoverOver(bar, 0);
    QTest::mouseClick(closeButtonOf(bar, 0), Qt::LeftButton);
    // The question has to be attached to the changed document's own window, not to the one that
    // was in front when the button was clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AttachedSheet(windows[0]) != nullptr; }));
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
    const auto* sheet = AttachedSheet(windows[0]);
    QStringList buttons;
    for (const QPushButton* button : sheet->findChildren<QPushButton*>()) {
        // Button texts may carry a mnemonic mark, which has to go before they can be compared with
        // plain words.
        buttons.append(mnemonics::plainText(button->text()));
    }
    EXPECT_TRUE(buttons.contains(QStringLiteral("Don't Save")));
    // Answers the question so that it is not left open when the test ends.
    answerSaveQuestion(windows[0], QStringLiteral("Cancel"));
}

void WindowTabsClaims::aMiddleClickCloses() {
    openThreeTabs();
    QPointer<PRWindowController> closing = controllerOf(windows[0]);
    QTabBar* bar = shownBar();
    // Aims at the middle of tab 0, which is not selected, so the click has to act on the tab under
    // it and not on the document in front.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    // The group is asked for through windows[2], since windows[0] is the one that was closed.
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[2]), (QList<QMainWindow*>{windows[1], windows[2]}));
}

void WindowTabsClaims::draggingPutsATabInAnotherPlace() {
    openThreeTabs();
    dragTab(shownBar(), 0, 2);
    // Moving tab 0 to place 2 shifts the other two left: 0, 1, 2 becomes 1, 2, 0.
    const QList<QMainWindow*> dragged{windows[1], windows[2], windows[0]};
    // The group's order may follow the drag a little later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_tabbing::tabbedWindows(windows[0]) == dragged; }));
}

void WindowTabsClaims::aLongNameIsCutShortAndWholeInTheTooltip() {
    // Twelve times 19 characters, less the space trimmed from the end, makes a name of 227
    // characters.
    const QString longName = QStringLiteral("Household accounts ").repeated(12).trimmed();
    openTabs({QStringLiteral("A"), longName, QStringLiteral("C")});
    QTabBar* bar = shownBar();
    ASSERT_NE(bar, nullptr);
    // The name is cut short if all three tabs are visible and lie wholly inside the bar; at full
    // width it would push its neighbours out.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(bar->isTabVisible(i)) << i;
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
    }
    EXPECT_TRUE(bar->tabToolTip(1).contains(longName));
}

void WindowTabsClaims::thePullDownListsTheOthers() {
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names.append(QStringLiteral("Register %1").arg(i + 1));
    }
    openTabs(names);
    // Narrows the window so that twelve tabs cannot all fit and the pull-down has something to
    // hold.
    windows.last()->resize(640, windows.last()->height());
    Settle();
    auto* strip = shownWindows().value(0)->findChild<window_tabbing::WindowTabStrip*>();
    ASSERT_NE(strip, nullptr);
    QToolButton* pullDown = strip->overflowButton();
    ASSERT_TRUE(pullDown->isVisible());
    EXPECT_GE(pullDown->geometry().left(), strip->tabBar()->geometry().right()) << "at the right end";
    // These are tab indexes, taken before an item is chosen, because choosing one may change which
    // tabs the pull-down holds.
    const QList<int> others = strip->overflowTabs();
    ASSERT_FALSE(others.isEmpty());
    EXPECT_TRUE(pullDown->text().contains(QString::number(others.size())));
    QList<QAction*> items = strip->overflowMenu()->actions();
    ASSERT_EQ(items.size(), others.size());
    // Item i stands for tab others[i]. If others began with 8, the first item would have to read
    // "Register 9" and the extension, as the names count from 1.
    for (int i = 0; i < others.size(); ++i) {
        EXPECT_FALSE(strip->tabBar()->isTabVisible(others[i]));
        EXPECT_EQ(items[i]->text(), names[others[i]] + QStringLiteral(".HMpennyroll"));
    }
    items.first()->trigger();
    Settle();
    // The same index leads from the item to its window, as the windows are in the order of the
    // names.
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[others.first()]});
}

void WindowTabsClaims::theTabBesideTheClosedOneComesForward() {
    openThreeTabs();
    // The middle tab has a neighbour on each side, so the check below can tell which one comes
    // forward: the right one.
    clickTab(windows[2], 1);
    QPointer<PRWindowController> closing = controllerOf(windows[1]);
    QTest::keyClick(windows[1], Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[2]});
}

void WindowTabsClaims::theKeysStepThroughTheTabsAndWrap() {
    openTabs(ThirteenTabNames());
    window_tabbing::makeKeyAndOrderFront(windows[0]);
    Settle();
    // The last tab must be in the pull-down at the start, or the step back from the first tab
    // would not show that the keys reach tabs the bar has no room for.
    ASSERT_TRUE(TabStripOf(windows[0])->overflowTabs().contains(static_cast<int>(windows.size()) - 1));
    // Each key goes to the window then in front, because every step brings another window forward.
    // The steps run first, last, first, second, first, which tries each of the four shortcuts once
    // and the wrap in both directions.
    const auto press = [](QMainWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        Settle();
    };
    press(windows[0], Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows.back()}) << "from the first to the last";
    press(windows.back(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]}) << "from the last to the first";
    press(windows[0], Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[1]});
    press(windows[1], Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownWindows(), QList<QMainWindow*>{windows[0]});
}

void WindowTabsClaims::newTabMakesATabWithoutAlt() {
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    // "Open documents in new windows", and no key held.
    KLWindowTabManager::sharedInstance().setTabOverride(1);
    // The setting now asks for separate windows, so a new tab can come only from the command
    // itself.
    QAction* newTab = fileMenuItem(windows[1], QStringLiteral("New Tab"));
    ASSERT_NE(newTab, nullptr);
    EXPECT_EQ(newTab->shortcut(), QKeySequence(Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_N));
    newTab->trigger();
    Settle();
    // Two documents were opened and one created. The size is asserted before last() is taken as
    // the new one.
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 3);
    QMainWindow* created = KLDocumentWC::openControllers().last()->window();
    // The new tab is expected at the end, after A and B.
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[0]),
              (QList<QMainWindow*>{windows[0], windows[1], created}));
}

void WindowTabsClaims::altDoesTheOppositeOfTheSetting() {
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    QWidget keyboard;
    // Alt stays down from here until the file has been opened, so both halves of the check run
    // with it held.
    if (!holdModifiers(&keyboard, Qt::AltModifier)) {
        GTEST_SKIP() << "the platform does not report held keys";
    }
    // "Open documents in tabs": New gives a window of its own.
    QAction* newItem = fileMenuItem(windows[1], QStringLiteral("New"));
    ASSERT_NE(newItem, nullptr);
    newItem->trigger();
    Settle();
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 3);
    QMainWindow* created = KLDocumentWC::openControllers().last()->window();
    // A window without a tab group stands alone. The next line makes sure that A and B were left
    // together.
    EXPECT_EQ(window_tabbing::tabGroup(created), nullptr);
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[0]).size(), 2);

    // "Open documents in new windows": a file opened the way Open does joins
    // the front window as a tab. (The blank window would take the file in.)
    KLDocumentWC::openControllers().last()->closeWindow();
    Settle();
    // Turns the setting round while Alt is still held, so the opposite is now a tab.
    KLWindowTabManager::sharedInstance().setTabOverride(1);
    paths.append(copyOfFixture(QStringLiteral("D")));
    app->openFiles({paths.last()});
    Settle();
    // Let go only after Settle(), so that Alt is still seen as held by work the opening left for
    // the event loop.
    releaseModifiers(&keyboard);
    QMainWindow* opened = app->windowForFile(paths.last());
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(window_tabbing::tabGroup(opened), nullptr);
    // A, B and the file just opened.
    EXPECT_EQ(window_tabbing::tabbedWindows(opened).size(), 3);
}

// The preference's first choice says what it does here, as the topic does,
// and does it: a new document and an opened one each get a window.
void WindowTabsClaims::followingTheSystemGivesEveryDocumentItsOwnWindow() {
    PRPrefWindow preferences;
    // Button texts use & to mark the mnemonic, which the topic does not have.
    const QString choice = preferences.tabOverrideMatrix->button(0)->text().remove(u'&');
    EXPECT_EQ(choice, QStringLiteral("Follow the system setting (on Linux, new windows)"));
    const QStringList& sentences = WindowTabsSentences();
    // The topic has to explain the choice under exactly the button's words followed by a colon, so
    // changing the button's text alone fails here.
    EXPECT_TRUE(std::any_of(sentences.begin(), sentences.end(),
                            [&](const QString& sentence) { return sentence.startsWith(choice + u':'); }))
        << "no sentence of the topic tells of \"" << choice.toStdString() << "\"";

    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    KLWindowTabManager::sharedInstance().setTabOverride(0);
    QAction* newItem = fileMenuItem(windows[1], QStringLiteral("New"));
    ASSERT_NE(newItem, nullptr);
    newItem->trigger();
    Settle();
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 3);
    EXPECT_EQ(window_tabbing::tabGroup(KLDocumentWC::openControllers().last()->window()), nullptr);
    paths.append(copyOfFixture(QStringLiteral("D")));
    KLDocumentWC::openControllers().last()->closeWindow();
    Settle();
    app->openFiles({paths.last()});
    Settle();
    QMainWindow* opened = app->windowForFile(paths.last());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(window_tabbing::tabGroup(opened), nullptr);
    // A and B are still a pair, so neither the new document nor the opened file joined them.
    EXPECT_EQ(window_tabbing::tabbedWindows(windows[0]).size(), 2);
}

void WindowTabsClaims::altClosesAnOpenMenu() {
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    QAction* newItem = fileMenuItem(windows[1], QStringLiteral("New"));
    ASSERT_NE(newItem, nullptr);
    // The item's parent is taken to be the menu that shows it; the assertion below stops the test
    // if it is not a menu.
    QMenu* file = qobject_cast<QMenu*>(newItem->parent());
    ASSERT_NE(file, nullptr);
    file->popup(windows[1]->mapToGlobal(QPoint(10, 10)));
    // The menu must be seen open first, or finding it closed after the key would show nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    QTest::keyPress(file, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }));
    // If Alt did not close the menu, it would stay open over the checks that follow.
    file->hide();
}

void WindowTabsClaims::theTabsComeBackInTheirOrder() {
    openThreeTabs();
    dragTab(shownBar(), 2, 0);
    // Moving tab 2 to place 0 turns 0, 1, 2 into 2, 0, 1.
    const QStringList order{paths[2], paths[0], paths[1]};
    // Quitting before the new order has settled could make the session remember the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QStringList now;
        for (QMainWindow* window : window_tabbing::tabbedWindows(windows[0])) {
            now.append(controllerOf(window)->filePath());
        }
        return now == order;
    }));
    quitAndLaunchAgain();
    QList<QMainWindow*> reopened;
    for (const QString& path : order) {
        // After the new launch the documents are looked up by path, since the entries in windows
        // belong to the run that has ended.
        reopened.append(app->windowForFile(path));
        ASSERT_NE(reopened.back(), nullptr);
    }
    EXPECT_EQ(window_tabbing::tabbedWindows(reopened[0]), reopened);
}

void WindowTabsClaims::ctrlAltAndMetaSkipTheLastSession() {
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    QWidget keyboard;
    // One of the three alone does not skip it.
    quit();
    // The keys are held after quitting and before launching, so that they are down while the
    // program starts.
    if (!holdModifiers(&keyboard, Qt::AltModifier)) {
        GTEST_SKIP() << "the platform does not report held keys";
    }
    launchAgain();
    releaseModifiers(&keyboard);
    // Both files must be back before the second round, or that round would have no session to
    // skip.
    ASSERT_NE(app->windowForFile(paths[0]), nullptr);
    ASSERT_NE(app->windowForFile(paths[1]), nullptr);

    quit();
    holdModifiers(&keyboard, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    launchAgain();
    releaseModifiers(&keyboard);
    EXPECT_EQ(app->windowForFile(paths[0]), nullptr);
    EXPECT_EQ(app->windowForFile(paths[1]), nullptr);
    // Only one document is open and it has no file, so the program started with a blank one in
    // place of the last session.
    ASSERT_EQ(KLDocumentWC::openControllers().size(), 1);
    EXPECT_TRUE(KLDocumentWC::openControllers().front()->filePath().isEmpty());
}

}  // namespace
}  // namespace register_testing
