/*
 * Drives the help window through its public calls, real key presses and its buttons, then reads
 * back the text pane, the outline, the history and the stored defaults. A fixture clears the
 * help's stored settings, installs the viewer and closes the help after a test, because defaults,
 * find state and the built-in help window are shared by the whole process. Its open() brings a
 * window to a settled state before anything is read. Document and pane records belong to an open
 * help, so tests fetch them again after closing and reopening. Longer walks over saved places and
 * bookmarks are repeated under different orders of deferred work and compared.
 */
#include "foundation/environment/kernel.h"
#include "foundation/log_files/logger.h"
#include "help/help_deferred_work.h"
#include "help/help_settings.h"
#include "help/help_topics.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "platform/base/system_beep.h"
#include "platform/keys/action_dispatch.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/balance_dialog.h"
#include "register/dialogs/find_dialog.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/dialogs/register_dialog.h"
#include "register/dialogs/rename_dialog.h"
#include "register/dialogs/transfer_dialog.h"
#include "register/model/account.h"
#include "register/model/find_criteria.h"
#include "register/model/register_document.h"
#include "shell/app/document_app_delegate.h"
#include "shell/app/framework_menus.h"
#include "shell/app/subsystem_services.h"
#include "shell/controls/scroller.h"
#include "shell/controls/search_field.h"
#include "shell/windows/window_fitting.h"
#include "tests/help/viewer/help_window_closing.h"
#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_environment.h"
#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/view/draft_scroll_view.h"
#include "text/view/lx_document.h"
#include "text/view/mouse_selection.h"
#include "text/view/selection_core.h"

#include "foundation/collections/kl_array_cp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// Counts visible top-level windows by their title. The built-in help is titled like "Name Help —
// Topic"; a file shown as help is titled like "Mini — Intro" and is not counted.
int HelpWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() && widget->windowTitle().contains(QStringLiteral(" Help — "));
    }
    return count;
}

class HelpWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // A topic, place, set of open topics or zoom stored by an earlier test would change what
        // open() shows, so all four are removed before the test.
        for (const char* key : {kHelpTopicKey, kHelpPositionKey, kHelpOpenTopicsKey, kHelpZoomKey}) {
            KLUserDefaults::standard().remove(Key(key));
        }
        // The font is kept in the shared defaults, a different store from the other four settings.
        KLUserDefaults::shared().remove(Key(kSharedHelpFontKey));
        InstallHelpViewer(SetRegisterHelpHandler);
    }
    void TearDown() override {
        CloseHelp();
        // The find state outlives the window, so a search made in one test would still be set in
        // the next.
        FindState::shared().findType = kFindNothing;
    }

    // With no arguments the help is asked for without a topic and shows the saved place. The
    // checks here are EXPECT because ASSERT cannot be used in a function that returns a value, so
    // the result may be null.
    KLLumovexHelpWC* open(int64_t topic = kNotFound, int64_t bookmark = kNotFound) {
        KLLumovexHelpWC::displayHelp(topic, bookmark);
        KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
        EXPECT_NE(help, nullptr);
        if (help) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(help->window()));
            // The order matters: the window is shown and its events are handled first, then work
            // held back by HelpWorkOrder::Held runs, and the repaint comes last so that the pane's
            // lines match what is shown.
            QCoreApplication::processEvents();
            RunHeldHelpWork();
            help->helpView()->repaint();
        }
        return help;
    }

    // The reader's place of the built-in help is saved on closing and shown
    // again; an outdated or damaged one is mended. Adds the first visible cps
    // shown to *shown, in order.
    void checkReadersPlaces(std::vector<int32_t>* shown) {
        KLLumovexHelpWC* help = open(3);
        const DocRange three = topicRange(help, 3);
        PaneRecord* pane = paneOf(help);
        // Index 2 is read next, so the pane needs at least three lines.
        ASSERT_GT(pane->lines->count(), 2);
        // Scrolled so that the third line is on top.
        const int32_t third = pane->lines->cpAtIndex(2);
        // Lines hold cps counted from the document's start, while scrollDraft() is given an offset
        // from the topic's start. With the topic at 5000 and the line at 5120 that offset is 120.
        help->doc()->scrollDraft(help->helpView(), third - three.start, 2, true);
        ASSERT_EQ(pane->firstVisibleCp, third);
        CloseHelp();
        EXPECT_EQ(KLUserDefaults::standard().integer(Key(kHelpTopicKey)), 3);
        // The stored position is also relative to the topic, so it is compared with the same
        // difference.
        EXPECT_EQ(KLUserDefaults::standard().integer(Key(kHelpPositionKey)), third - three.start);
        help = open();
        EXPECT_EQ(help->currentTopic(), 3);
        EXPECT_EQ(paneOf(help)->firstVisibleCp, third);
        shown->push_back(paneOf(help)->firstVisibleCp);
        CloseHelp();

        // Where each topic shows when opened plainly.
        const auto shownStart = [this](int64_t topic) {
            // Opening and closing here saves this topic's own place over whatever the defaults
            // held, which is why the caller writes its values again afterwards.
            KLLumovexHelpWC* plain = open(topic);
            const int32_t cp = paneOf(plain)->firstVisibleCp;
            CloseHelp();
            return cp;
        };
        // The stored values are QVariants so that a case can hold a text or a list where a number
        // is expected.
        struct Case {
            QVariant topic;
            QVariant position;
            int64_t shownTopic;
            int32_t offset;
        };
        const Case cases[] = {
            {QVariant(qlonglong(9999)), QVariant(3), 0, 0},  // a topic the document lost
            // with a place that would lie inside the first topic
            {QVariant(qlonglong(9999)), QVariant(third - three.start), 0, 0},
            {QVariant(4), QVariant(999999), 4, 0},                            // past the topic's end
            {QVariant(QStringLiteral("four")), QVariant(3), 0, 0},            // not a number
            {QVariant(QStringList{QStringLiteral("4")}), QVariant(3), 0, 0},  // a list
            {QVariant(4), QVariant(QStringLiteral("x")), 4, 0},               // a damaged position alone
            {QVariant(qlonglong(-2)), QVariant(3), 0, 0},
        };
        for (const Case& c : cases) {
            // Written once so that the plain opening also meets the damaged values, and again
            // below because closing that window has replaced them.
            KLUserDefaults::standard().setValue(Key(kHelpTopicKey), c.topic);
            KLUserDefaults::standard().setValue(Key(kHelpPositionKey), c.position);
            // The expected line is measured and not taken as the topic's first cp. The offset is
            // added to it; it is 0 in the cases above, since a mended place is the topic's start.
            const int32_t expected = shownStart(c.shownTopic) + c.offset;
            KLUserDefaults::standard().setValue(Key(kHelpTopicKey), c.topic);
            KLUserDefaults::standard().setValue(Key(kHelpPositionKey), c.position);
            help = open();
            EXPECT_EQ(help->currentTopic(), c.shownTopic) << c.topic.toString().toStdString();
            EXPECT_EQ(paneOf(help)->firstVisibleCp, expected) << c.topic.toString().toStdString();
            // Both the plain and the mended first line go into the list, so a caller that compares
            // two runs notices a change in either.
            shown->insert(shown->end(), {expected, paneOf(help)->firstVisibleCp});
            CloseHelp();
        }
    }

    // Opens every topic at each bookmark after its first, which lie further
    // down: the sentence is selected and in view. Adds the first visible cps
    // shown to *shown, in order.
    void checkBookmarksShown(std::vector<int32_t>* shown) {
        KLLumovexHelpWC* help = open(0);
        // This array belongs to the open document. The loop copies what it needs into marks, and
        // the array is not touched after CloseHelp().
        KLArrayCP* bookmarks = docOf(help)->bookmarkCps;
        std::vector<std::pair<int64_t, int64_t>> marks;
        for (int64_t topic = 0; topic < help->topics()->chapterCount(); ++topic) {
            const DocRange range = topicRange(help, topic);
            // A negative index means no bookmark was found, and the loop below then does nothing
            // for this topic.
            const int64_t first = bookmarks->indexOfCpAfter(range.start);
            // Stops at the first bookmark past the topic's end, which relies on the cps rising. A
            // topic without a bookmark of its own gets the index of a later topic's, so the
            // following one is already past the end and nothing is added.
            for (int64_t i = first + 1;
                 first >= 0 && i < bookmarks->count() && bookmarks->cpAtIndex(i) < range.end; ++i) {
                // Bookmarks are asked for by their number inside the topic, counted from 0. If the
                // topic's first has index 12 in the document, index 14 becomes 2.
                marks.emplace_back(topic, i - first);
            }
        }
        CloseHelp();
        // An empty list would let the loop below pass without opening anything.
        ASSERT_FALSE(marks.empty());
        for (const auto& [topic, ordinal] : marks) {
            help = open(topic, ordinal);
            const PaneRecord* pane = paneOf(help);
            // The selection must hold text, must not start above the first visible cp, and must
            // end within the lines laid out in the pane; together these say that the whole
            // sentence is in view.
            EXPECT_GT(pane->selection.end, pane->selection.start) << topic << " " << ordinal;
            EXPECT_GE(pane->selection.start, pane->firstVisibleCp) << topic << " " << ordinal;
            EXPECT_LE(pane->selection.end, pane->lines->maxCp()) << topic << " " << ordinal;
            shown->push_back(pane->firstVisibleCp);
            CloseHelp();
        }
    }

    // The records reached through these helpers belong to the help passed in, so a pointer must
    // not be kept across CloseHelp().
    static DocRecord* docOf(KLLumovexHelpWC* help) { return help->doc()->lumovexDoc(); }
    static PaneRecord* paneOf(KLLumovexHelpWC* help) { return CurrentPane(docOf(help)); }
    // The first position at or after cp a caret may take.
    static int32_t firstVisible(KLLumovexHelpWC* help, int32_t cp) {
        return VisibleCpCore(docOf(help), paneOf(help), cp, true, true);
    }
    static DocRange topicRange(KLLumovexHelpWC* help, int64_t topic) {
        DocRecord* doc = docOf(help);
        // The end is the start of the next chapter and is not part of the topic. For the last
        // topic this reads one entry past the chapter count, so chapterCps has to hold a closing
        // entry.
        return DocRange{doc, doc->chapterCps->cpAtIndex(topic), doc->chapterCps->cpAtIndex(topic + 1)};
    }
};

}  // namespace

TEST_F(HelpWindow, F1OpensOneWindowAndF1AgainReusesIt) {
    KLDocumentAppDelegate delegate;
    // F1 is meant to travel from the menu bar to this responder. The delegate lives on the test's
    // stack, so the responder is cleared again at the end.
    action_dispatch::setApplicationResponder(&delegate);
    QMainWindow register_;
    menu_bar_factory::build(&register_, FrameworkMenuBarSpec());
    register_.show();
    QApplication::setActiveWindow(&register_);
    // Menu shortcuts work in the active window, so the key must wait until activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&register_));
    QTest::keyClick(&register_, Qt::Key_F1);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    EXPECT_EQ(HelpWindowCount(), 1);
    QMainWindow* first = help->window();
    // The register window is made active again, so that the second F1 comes from the same place as
    // the first.
    QApplication::setActiveWindow(&register_);
    QTest::keyClick(&register_, Qt::Key_F1);
    EXPECT_EQ(KLLumovexHelpWC::builtInHelp()->window(), first);
    EXPECT_EQ(HelpWindowCount(), 1);
    action_dispatch::setApplicationResponder(nullptr);
}

// A screen smaller than the window the help is made for (a small laptop, a
// high scale factor): the window and its frame fit it, so the search field
// and the scroll bar are on the screen.
TEST_F(HelpWindow, OnASmallScreenTheWindowFitsItsAvailableArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window the help is asked from tells how the desktop frames windows.
    QMainWindow register_;
    register_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&register_));
    KLLumovexHelpWC* help = open();
    ASSERT_NE(help, nullptr);
    // The test needs a screen smaller than the help's default size. On a larger one the checks
    // below would hold without any fitting, so it stops here instead.
    ASSERT_TRUE(help->defaultSize().width() > area.width() || help->defaultSize().height() > area.height())
        << "the test's screen must be smaller than the help window";

    QMainWindow* window = help->window();
    const QMargins frame = WindowFrameMargins(window);
    // A window's width leaves out its frame, so the margins are added before comparing with the
    // screen area.
    EXPECT_LE(window->width() + frame.left() + frame.right(), area.width());
    EXPECT_LE(window->height() + frame.top() + frame.bottom(), area.height());
    // Fitting must not shrink the window more than needed. With a default width of 1000, an area
    // of 800 and margins of 4 on both sides, it has to be at least 792 wide.
    EXPECT_GE(window->width(),
              std::min(help->defaultSize().width(), area.width() - frame.left() - frame.right()));
    for (QWidget* part : {static_cast<QWidget*>(window->findChild<KLSearchField*>()),
                          static_cast<QWidget*>(help->scrollView()->scroller(true))}) {
        ASSERT_NE(part, nullptr);
        // The two parts may sit at different depths in the window, so their corners are mapped
        // into window coordinates. contains() then asks for the whole rectangle, not just an
        // overlap.
        const QRect inWindow(part->mapTo(window, QPoint(0, 0)), part->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << part->metaObject()->className();
    }
}

TEST_F(HelpWindow, EachDialogsHelpButtonShowsItsTopic) {
    PRDocument document;
    PRAccount account;
    PRFindCriteria criteria;
    struct Case {
        int64_t topic;
        QString name;
        // A factory, so that the dialogs are made one at a time and destroyed at the end of their
        // round, while the document, account and criteria above outlive them.
        std::function<std::unique_ptr<PRRegisterDialog>()> make;
    };
    const Case cases[] = {
        {14, QStringLiteral("Balances"), [&] { return std::make_unique<PRBalanceDialog>(document); }},
        {15, QStringLiteral("Finding transactions"),
         [&] { return std::make_unique<PRFindDialog>(criteria); }},
        {16, QStringLiteral("Reconciling an account"),
         [&] { return std::make_unique<PRReconcileDialog>(account, 20260101); }},
        {17, QStringLiteral("Renaming transactions"), [] { return std::make_unique<PRRenameDialog>(); }},
        {18, QStringLiteral("Transfers"), [] { return std::make_unique<PRTransferDialog>(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PRRegisterDialog> dialog = c.make();
        ASSERT_TRUE(dialog->helpButton()->isEnabled()) << c.topic;
        // The help is not closed between cases, so from the second one on the button has to move
        // an open window to another topic.
        QTest::mouseClick(dialog->helpButton(), Qt::LeftButton);
        KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentTopic(), c.topic);
        EXPECT_EQ(help->window()->windowTitle(), QStringLiteral("%1 Help — %2").arg(g_appName, c.name));
        // The pane's chapter is checked as well as the controller's topic, since title and topic
        // number could change without the text being switched.
        EXPECT_EQ(paneOf(help)->chapterIndex, uint32_t(c.topic));
    }
}

TEST_F(HelpWindow, TheOutlineFollowsTheChapterNamesLevels) {
    HelpTopicModel model;
    // Leading tabs give a topic's level. Basics (chapter 0) holds Accounts (1), which holds
    // Checking (2) and Orphan? (3); Second (4) is the other top row, and Lost (5) skips a level.
    model.setChapterNames({QStringLiteral("Basics"), QStringLiteral("\tAccounts"),
                           QStringLiteral("\t\tChecking"), QStringLiteral("\t\tOrphan?"),
                           QStringLiteral("Second"), QStringLiteral("\t\tLost")});
    // Basics and Second are the two rows at the top; the other four names add none.
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex basics = model.index(0, 0);
    EXPECT_EQ(model.data(basics).toString(), QStringLiteral("Basics"));
    const QModelIndex accounts = model.index(0, 0, basics);
    EXPECT_EQ(model.data(accounts).toString(), QStringLiteral("Accounts"));
    EXPECT_EQ(model.chapterOfIndex(model.index(0, 0, accounts)), 2);
    EXPECT_EQ(model.rowCount(accounts), 2);
    EXPECT_EQ(model.chapterOfIndex(accounts), 1);
    EXPECT_EQ(model.parent(accounts), basics);
    // A level-2 topic right after a level-0 one has no row, but its chapter
    // keeps its place.
    EXPECT_FALSE(model.indexOfChapter(5).isValid());
    EXPECT_EQ(model.topic(5)->name, QStringLiteral("Lost"));
    // Second gets no child either: the lost topic is not hung under the nearest row above it.
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);
}

TEST_F(HelpWindow, ClickingAnOutlineRowShowsItsTopicAndStepsFollowTheTopics) {
    KLLumovexHelpWC* help = open(0);
    const QModelIndex row = help->topics()->indexOfChapter(3);
    ASSERT_TRUE(row.isValid());
    // Making the row current stands in for the click; the topic is expected to follow the
    // outline's current row.
    help->topicList()->setCurrentIndex(row);
    EXPECT_EQ(help->currentTopic(), 3);
    // The selection starts at the first place a caret may take, which can lie after the topic's
    // first cp.
    EXPECT_EQ(paneOf(help)->selection.start, firstVisible(help, topicRange(help, 3).start));
    help->jumpNextChapter();
    EXPECT_EQ(help->currentTopic(), 4);
    // The link works both ways: stepping to a topic moves the outline's current row along.
    EXPECT_EQ(help->topicList()->currentIndex(), help->topics()->indexOfChapter(4));
    help->jumpToTopic(0, kNotFound, true);
    // Group 2 steps through the topics, with segment 0 for the previous and 1 for the next. On
    // topic 0 there is nothing before, so just the second is enabled.
    EXPECT_FALSE(help->isSegmentEnabled(2, 0));
    EXPECT_TRUE(help->isSegmentEnabled(2, 1));
    const uint64_t beeps = SystemBeepCount();
    // Chapters count from 0, so the count itself is the first number that is out of range. The
    // request beeps once and the shown topic stays.
    help->jumpToTopic(help->topics()->chapterCount(), kNotFound, true);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(help->currentTopic(), 0);
}

TEST_F(HelpWindow, TheHistoryGoesBackAndForwardThroughShownTopics) {
    KLLumovexHelpWC* help = open(2);
    help->jumpToTopic(5, kNotFound, true);
    help->jumpToTopic(7, kNotFound, true);
    // Group 1 is the history, with segment 0 for back and 1 for forward. The history is now 2, 5,
    // 7 and stands at its end.
    EXPECT_TRUE(help->isSegmentEnabled(1, 0));
    EXPECT_FALSE(help->isSegmentEnabled(1, 1));
    // true goes back and false goes forward.
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 5);
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 2);
    EXPECT_FALSE(help->isSegmentEnabled(1, 0));
    // At the first entry going back does nothing.
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 2);
    help->navigate(false);
    EXPECT_EQ(help->currentTopic(), 5);
    // A new topic drops what lay ahead.
    help->jumpToTopic(9, kNotFound, true);
    EXPECT_FALSE(help->history().canGoForward());
    // The history was 2, 5, 7 and stood at 5. Showing 9 drops the 7 and leaves 2, 5, 9, which is
    // three entries.
    EXPECT_EQ(help->history().count(), 3);
    // A click on a cross-reference follows it; back returns to the topic
    // the click was made in.
    DocRecord* doc = docOf(help);
    const int64_t bookmark = doc->bookmarkCps->indexOfCpAfter(topicRange(help, 16).start);
    // The hook is a global that the help has to have filled in; calling an empty one would throw,
    // so the test stops first.
    ASSERT_TRUE(g_clickFollowHooks.followBookmark);
    g_clickFollowHooks.followBookmark(help->helpView(), doc->bookmarkCps->cpAtIndex(bookmark));
    EXPECT_EQ(help->currentTopic(), 16);
    // Back leads to 9, the topic shown before the click, so following a reference is recorded like
    // a jump.
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), 9);
}

TEST_F(HelpWindow, ABookmarkSelectsItsSentenceAndOnePastTheLastShowsTheTopicsStart) {
    // The second argument counts bookmarks from 0 within the topic, so this asks for its first
    // one.
    KLLumovexHelpWC* help = open(16, 0);
    DocRecord* doc = docOf(help);
    const DocRange range = topicRange(help, 16);
    const int64_t first = doc->bookmarkCps->indexOfCpAfter(range.start);
    ASSERT_GE(first, 0);
    // The bookmark has to lie inside the topic, otherwise the checks below would look at another
    // topic's heading.
    ASSERT_LT(doc->bookmarkCps->cpAtIndex(first), range.end);
    // The topic's first bookmark anchors its heading: the heading is
    // selected.
    const SelectionRecord& selection = paneOf(help)->selection;
    // The heading is 22 characters long, so left(22) drops whatever the selection holds after it
    // before the comparison.
    EXPECT_EQ(RawTextString(doc, selection.start, selection.end).value_or(QString()).left(22),
              QStringLiteral("Reconciling an account"));
    EXPECT_LE(selection.start, doc->bookmarkCps->cpAtIndex(first));
    // The topic has no bookmark with this number. It is shown as if none had been asked for: an
    // empty selection at its start.
    help->jumpToTopic(16, 10000, true);
    EXPECT_EQ(paneOf(help)->selection.start, firstVisible(help, range.start));
    EXPECT_EQ(paneOf(help)->selection.end, paneOf(help)->selection.start);
}

TEST_F(HelpWindow, TheReadersPlaceIsSavedAndOutdatedOrDamagedPlacesAreMended) {
    // The list is needed by the helper but not read here; the test below compares such lists.
    std::vector<int32_t> shown;
    checkReadersPlaces(&shown);
}

// The window's deferred work (the selection shown on the next turn of the
// loop, the scroll limits pushed after a zoom) may run before the window is
// shown and laid out or after it: every place shows the same first line, and
// a topic opened plainly shows from its start.
TEST_F(HelpWindow, TheReadersPlaceIsTheSameWhetherDeferredWorkRunsFirstOrLast) {
    for (const int64_t zoom : {100, 150}) {
        // The zoom is stored in percent, and the windows that the helpers open read it from there.
        // At 150 the lines break elsewhere, so the two zooms give different places.
        KLUserDefaults::standard().setValue(Key(kHelpZoomKey), qlonglong(zoom));
        // The reference run, made before any scope changes the order, with the deferred work left
        // to its timers.
        std::vector<int32_t> byTimers;
        checkReadersPlaces(&byTimers);
        checkBookmarksShown(&byTimers);
        for (const HelpWorkOrder order : {HelpWorkOrder::AtOnce, HelpWorkOrder::Held}) {
            SCOPED_TRACE(testing::Message()
                         << "zoom " << zoom
                         << (order == HelpWorkOrder::AtOnce ? ", work first" : ", work last"));
            // The order holds for as long as this object lives, so it has to stand before the
            // helpers open their windows.
            const HelpWorkOrderScope scope(order);
            std::vector<int32_t> shown;
            checkReadersPlaces(&shown);
            checkBookmarksShown(&shown);
            // The lists hold first visible cps in the order the helpers met them, so a single
            // place that differs, or a missing one, makes the comparison fail.
            EXPECT_EQ(shown, byTimers);
            for (const int64_t topic : {0, 4}) {
                KLLumovexHelpWC* help = open(topic);
                // Compared with the topic's own start and not with another run, since all the
                // orders could agree on the same wrong line.
                EXPECT_EQ(paneOf(help)->firstVisibleCp, topicRange(help, topic).start) << topic;
                CloseHelp();
            }
        }
    }
}

// The scroll view still holds the place of the topic shown before, which
// lies past the end of the next one: the next topic must not be moved to its
// end when the limits are pushed again.
TEST_F(HelpWindow, ATopicShownAfterOneScrolledFurtherThanItsLengthShowsFromItsStart) {
    for (const HelpWorkOrder order : {HelpWorkOrder::Timers, HelpWorkOrder::AtOnce, HelpWorkOrder::Held}) {
        const HelpWorkOrderScope scope(order);
        KLLumovexHelpWC* help = open(0);
        // Small enough that no topic shows whole.
        help->window()->resize(help->window()->minimumSize());
        // The new size reaches the text view through later events, so the test waits for it
        // instead of measuring at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->helpView()->height() < 300; }));
        const auto length = [&](int64_t topic) {
            const DocRange range = topicRange(help, topic);
            return range.end - range.start;
        };
        int64_t longest = 0;
        for (int64_t topic = 0; topic < help->topics()->chapterCount(); ++topic) {
            // A strict comparison, so among topics of equal length the earliest stays.
            longest = length(topic) > length(longest) ? topic : longest;
        }
        help->jumpToTopic(longest, kNotFound, true);
        // Work still held back from the jump runs now; run later, it could undo the scrolling that
        // follows.
        RunHeldHelpWork();
        // Asks for the topic's last cp. How far the view really gets is read from the pane in the
        // next step.
        help->doc()->scrollDraft(help->helpView(), length(longest) - 1, 2, true);
        const int32_t scrolled = paneOf(help)->firstVisibleCp - topicRange(help, longest).start;
        // The longest topic shorter than that place: too long to show whole.
        int64_t shorter = -1;
        for (int64_t topic = 0; topic < help->topics()->chapterCount(); ++topic) {
            // Takes the longest topic below the limit. With lengths 900, 400, 700 and 1500 and a
            // place at 800 it goes from 400 to 700. The test for a negative index comes first
            // because length(-1) would read outside the table.
            if (length(topic) < scrolled && (shorter < 0 || length(topic) > length(shorter))) {
                shorter = topic;
            }
        }
        ASSERT_GE(shorter, 0);
        help->jumpToTopic(shorter, kNotFound, true);
        // Painting before the held work runs puts the new topic on the screen while the old scroll
        // place may still be there.
        help->helpView()->repaint();
        RunHeldHelpWork();
        // An enabled scroller shows that the topic does not fit whole. If it did, position 0 would
        // prove nothing.
        ASSERT_TRUE(help->scrollView()->scroller(true)->isScrollerEnabled());
        // Pushes the limits once more by hand, the step that could move the topic to its end.
        help->helpView()->setScrollLimits();
        EXPECT_EQ(paneOf(help)->firstVisibleCp, topicRange(help, shorter).start) << int(order);
        EXPECT_EQ(help->scrollView()->currentPosition(true), 0) << int(order);
        CloseHelp();
    }
}

TEST_F(HelpWindow, ZoomStepsThroughItsValues) {
    KLLumovexHelpWC* help = open(0);
    struct Case {
        double from;
        bool in;
        double to;
    };
    // A value between two steps goes to the next one in the asked direction: 1.1 goes in to 1.25
    // and out to 1.0. The ends 0.5 and 4.0 stay. The steps are not evenly spaced: 2.0 goes down by
    // 0.25 but 3.0 goes up by 1.0.
    const Case cases[] = {
        {1.0, true, 1.25}, {4.0, true, 4.0},   {0.5, false, 0.5}, {1.1, true, 1.25},
        {1.1, false, 1.0}, {2.0, false, 1.75}, {3.0, true, 4.0},
    };
    for (const Case& c : cases) {
        help->performZoom(c.from);
        c.in ? help->zoomIn() : help->zoomOut();
        EXPECT_DOUBLE_EQ(help->zoomValue(), c.to) << c.from << (c.in ? " in" : " out");
    }
    help->performZoom(1.5);
    // The defaults keep the zoom as a whole percentage, so 1.5 is stored as 150, and the reopened
    // window turns it back into 1.5.
    EXPECT_EQ(KLUserDefaults::standard().integer(Key(kHelpZoomKey)), 150);
    CloseHelp();
    help = open(0);
    EXPECT_DOUBLE_EQ(help->zoomValue(), 1.5);
}

TEST_F(HelpWindow, ZoomKeysOfTheViewMenuWithAndWithoutShiftAndOnTheKeypad) {
    KLLumovexHelpWC* help = open(0);
    QApplication::setActiveWindow(help->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(help->window()));
    help->helpView()->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double to;
        const char* name;
    };
    const Case cases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 1.25, "Ctrl+="},
        // Ctrl+Shift+= as the keyboard map gives it on a desktop.
        {Qt::Key_Plus, Qt::ControlModifier, 1.25, "Ctrl++"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.25, "Ctrl and keypad +"},
        {Qt::Key_Minus, Qt::ControlModifier, 0.75, "Ctrl+-"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 0.75, "Ctrl and keypad -"},
    };
    for (const Case& c : cases) {
        // Starting from 1.0 again makes the expected value a single step, so a key that did
        // nothing or acted twice is noticed.
        help->performZoom(1.0);
        QTest::keyClick(help->helpView(), c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(help->zoomValue(), c.to) << c.name;
    }
}

TEST_F(HelpWindow, SearchFindsTextInAnotherTopicAndShowsThatTopic) {
    KLLumovexHelpWC* help = open(0);
    DocRecord* doc = docOf(help);
    // The text is taken from cp 0 on, so the test can use cps directly as positions in this
    // string.
    const QString all = RawTextString(doc, 0, doc->totalLength).value_or(QString());
    const DocRange transfers = topicRange(help, 18);
    // A word of the transfers topic that no earlier topic holds.
    const QString topicText = all.mid(transfers.start, transfers.end - transfers.start);
    QString word;
    for (const QString& candidate : topicText.split(QRegularExpression(QStringLiteral("\\W+")))) {
        // The word's first place in the whole text must not lie before the topic. Case is ignored
        // as in the search itself, and parts of longer words count too, so a hit in an earlier
        // topic is ruled out.
        if (candidate.size() > 6 && all.indexOf(candidate, 0, Qt::CaseInsensitive) >= transfers.start) {
            word = candidate;
            break;
        }
    }
    ASSERT_FALSE(word.isEmpty());
    help->quickSearch(word);
    EXPECT_EQ(help->currentTopic(), 18) << word.toStdString();
    const SelectionRecord& selection = paneOf(help)->selection;
    // Both sides are lowered because the hit may be written in another case than the word searched
    // for.
    EXPECT_EQ(RawTextString(doc, selection.start, selection.end).value_or(QString()).toLower(),
              word.toLower());
    EXPECT_EQ(FindState::shared().findOptions, 2u);  // ignore case; never "from the start"
    // Moving to the hit's topic is recorded, so the reader can go back to where the search began.
    EXPECT_TRUE(help->history().canGoBack());
}

// Typed into the search field as the user types: a text that is nowhere,
// after one that was found, leaves no highlight of the old hit and says that
// nothing was found.
TEST_F(HelpWindow, ASearchThatFindsNothingClearsTheLastHitAndSaysSo) {
    KLLumovexHelpWC* help = open(0);
    auto* field = help->window()->findChild<KLSearchField*>();
    ASSERT_NE(field, nullptr);
    // Selecting the old text first makes the typed one replace it, and Return starts the search.
    const auto search = [field](const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    search(QStringLiteral("balance"));
    // This refers to the pane's live selection and is not a copy, so it is checked before the next
    // search changes it.
    const SelectionRecord& hit = paneOf(help)->selection;
    ASSERT_GT(hit.end, hit.start) << "the first search finds";
    const int64_t topic = help->currentTopic();
    const uint64_t beeps = SystemBeepCount();

    search(QStringLiteral("zzqxnotthere"));

    const SelectionRecord& after = paneOf(help)->selection;
    EXPECT_EQ(after.end, after.start) << "the old hit is still selected";
    // A failed search leaves the reader in the topic of the last hit; just the highlight goes.
    EXPECT_EQ(help->currentTopic(), topic);
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    QLabel* note = help->nothingFoundNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), KLLumovexHelpWC::nothingFoundText(QStringLiteral("zzqxnotthere")));
    EXPECT_TRUE(help->scrollView()->rect().contains(note->geometry())) << "the note lies over the text";

    // The next search that finds takes the note away.
    search(QStringLiteral("balance"));
    EXPECT_FALSE(note->isVisible());
}

// Return in the search field goes on to the next hit, as Find Next does,
// and the field keeps the keyboard for the next Return; another text starts
// again from the top.
TEST_F(HelpWindow, ReturnInTheSearchFieldFindsTheNextHit) {
    KLLumovexHelpWC* help = open(0);
    auto* field = help->window()->findChild<KLSearchField*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("balance"));
    std::vector<int32_t> hits;
    for (int i = 0; i < 3; ++i) {
        // The second round uses Enter on the keypad, which is a different key from Return and has
        // to do the same.
        QTest::keyClick(field, i == 1 ? Qt::Key_Enter : Qt::Key_Return,
                        i == 1 ? Qt::KeypadModifier : Qt::NoModifier);
        const SelectionRecord& hit = paneOf(help)->selection;
        ASSERT_GT(hit.end, hit.start) << "search " << i;
        hits.push_back(hit.start);
        // If the focus moved to the text, the next Return would no longer reach the search.
        EXPECT_EQ(QApplication::focusWidget(), field) << "search " << i;
    }
    // Rising starts show that the search moved on, instead of finding the same hit again or
    // wrapping round to the top.
    EXPECT_LT(hits[0], hits[1]);
    EXPECT_LT(hits[1], hits[2]);
    // Another text, then the first again: each starts from the top.
    for (const QString& text : {QStringLiteral("balances"), QStringLiteral("balance")}) {
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(paneOf(help)->selection.start, hits[0]) << "a new text searches from the top";
}

// Alt+Left and Alt+Right go back and forward, as in the desktop's help and
// in browsers, wherever the focus is; Ctrl with the brackets too.
TEST_F(HelpWindow, AltWithTheArrowsGoesBackAndForward) {
    KLLumovexHelpWC* help = open(2);
    QApplication::setActiveWindow(help->window());
    // The history is now 2, 5, which gives the keys one step back and one forward.
    help->jumpToTopic(5, kNotFound, true);
    ASSERT_EQ(help->currentTopic(), 5);
    auto* field = help->window()->findChild<KLSearchField*>();
    // A round ends on topic 5 again, so the second widget starts from the same place as the first.
    for (QWidget* focus : {static_cast<QWidget*>(help->helpView()), static_cast<QWidget*>(field)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(help->currentTopic(), 2);
        QTest::keyClick(focus, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(help->currentTopic(), 5);
    }
    QTest::keyClick(help->helpView(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(help->currentTopic(), 2);
    QTest::keyClick(help->helpView(), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(help->currentTopic(), 5);
}

TEST_F(HelpWindow, SearchOptionsAndTheFindTextsKinds) {
    KLLumovexHelpWC* help = open(0);
    help->setSearchOption(2);
    // 14 is 8 + 4 + 2, while the shared find options get 6, which is 4 + 2: the bit worth 8 stays
    // out of them.
    EXPECT_EQ(help->searchOptionMask(), 14u);
    EXPECT_EQ(FindState::shared().findOptions, 6u);
    help->quickSearch(QStringLiteral("^g"));
    // "^g" is a code and not plain text: it changes the kind of search to pictures.
    EXPECT_EQ(FindState::shared().findType, kFindPictures);
    help->quickSearch(QString(300, QLatin1Char('q')));
    // The find text is cut to 255 characters, so 300 typed ones lose the last 45.
    EXPECT_EQ(FindState::shared().findString().value_or(QString()).size(), 255);
    // A paragraph mark in the find text turns Find Previous off.
    help->quickSearch(QStringLiteral("a^pb"));
    QAction findPrevious;
    EXPECT_FALSE(help->validateAction(QStringLiteral("findPrevious:"), &findPrevious));
    help->quickSearch(QStringLiteral("ab"));
    // The same action is allowed again with a plain text, so the refusal came from the paragraph
    // mark and not from the window's state.
    EXPECT_TRUE(help->validateAction(QStringLiteral("findPrevious:"), &findPrevious));
}

TEST_F(HelpWindow, CopyingATopicPutsItsTextOnTheClipboard) {
    KLLumovexHelpWC* help = open(14);
    help->selectAll();
    QAction copy;
    // With the topic selected, copying must be allowed before it is tried.
    ASSERT_TRUE(help->validateAction(QStringLiteral("copy:"), &copy));
    help->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The whole list is compared, so an extra format beside plain text would fail too.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_TRUE(data->text().contains(QStringLiteral("ending balance"))) << data->text().toStdString();
    EXPECT_FALSE(help->textToSpeak().isEmpty());
}

TEST_F(HelpWindow, TheFontPanelsChoiceIsKeptInTheSharedDefaults) {
    KLLumovexHelpWC* help = open(0);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(15);
    help->changeFont(font);
    PropsRecord normal;
    SetDefaultProperties(docOf(help), kCharKind, &normal);
    // Sizes are held in quarter points, so 15 points are 60.
    EXPECT_EQ(normal.character.size, 60);
    EXPECT_FALSE(KLUserDefaults::shared().string(Key(kSharedHelpFontKey)).isEmpty());
    CloseHelp();
    help = open(0);
    // The reopened help has a new document, so its default properties are read again; the 60 now
    // has to come from the stored font.
    SetDefaultProperties(docOf(help), kCharKind, &normal);
    EXPECT_EQ(normal.character.size, 60);
    EXPECT_EQ(help->font().family(), QStringLiteral("DejaVu Serif"));
}

TEST_F(HelpWindow, TheFontPanelOpensOnTheTextsFontAndOpeningItChoosesNothing) {
    KLLumovexHelpWC* help = open(0);
    PropsRecord normal;
    SetDefaultProperties(docOf(help), kCharKind, &normal);
    // Size and family are copied before the panel opens, because normal is filled again below.
    const int16_t size = normal.character.size;
    const QString family = g_fontNames->at(normal.character.font);
    help->showFonts();
    QFontDialog* panel = help->fontPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The family the text is drawn in, which the panel lists, at the text's size.
    EXPECT_EQ(panel->currentFont().family().toStdString(), QFontInfo(QFont(family)).family().toStdString());
    EXPECT_TRUE(QFontDatabase::families().contains(panel->currentFont().family()));
    EXPECT_DOUBLE_EQ(panel->currentFont().pointSizeF(), size / 4.0);
    SetDefaultProperties(docOf(help), kCharKind, &normal);
    EXPECT_EQ(normal.character.size, size);
    // Setting up the panel must not be taken for a choice, so no font may have been stored.
    EXPECT_TRUE(KLUserDefaults::shared().string(Key(kSharedHelpFontKey)).isEmpty());

    // A choice in the panel is what it shows the next time.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(15);
    // The choice takes effect as soon as the panel's font changes, without the panel being closed
    // or confirmed.
    panel->setCurrentFont(chosen);
    SetDefaultProperties(docOf(help), kCharKind, &normal);
    EXPECT_EQ(normal.character.size, 60);
    // showFonts() switches the panel: this call hides it and the next one shows it again.
    help->showFonts();
    EXPECT_FALSE(panel->isVisible());
    help->showFonts();
    EXPECT_EQ(panel->currentFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(panel->currentFont().pointSizeF(), 15.0);
}

TEST_F(HelpWindow, TheFontPanelOpensOnTheUprightStyleOfTheRegularText) {
    KLLumovexHelpWC* help = open(0);
    // An ASSERT inside this function ends just the function, so the test goes on after it.
    const auto expectUpright = [](QFontDialog* panel, const QFont& text) {
        const QFont current = panel->currentFont();
        EXPECT_EQ(current.styleName(), QFontInfo(text).styleName());
        EXPECT_FALSE(current.italic()) << current.styleName().toStdString();
        // Looked up by the object name that Qt gives the sample field inside its own dialog, so
        // this depends on Qt's widget dialog being used.
        const auto* sample = panel->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
        ASSERT_NE(sample, nullptr);
        EXPECT_FALSE(sample->font().italic());
    };
    help->showFonts();
    QFontDialog* panel = help->fontPanel();
    ASSERT_NE(panel, nullptr);
    expectUpright(panel, help->textFont());
    // Hides the panel, so that the call after the font change opens it anew and has to pick up the
    // new font.
    help->showFonts();

    // A font set without a style (as a stored font may be) opens upright too.
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSizeF(15);
    help->changeFont(serif);
    help->showFonts();
    expectUpright(panel, serif);
}

TEST_F(HelpWindow, SavingACopyMakesANewPackageEachTimeAndNothingInAReadOnlyFolder) {
    KLLumovexHelpWC* help = open(0);
    QTemporaryDir folder;
    const QString first = help->saveHelpCopy(folder.path());
    const QString second = help->saveHelpCopy(folder.path());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFile::exists(first + QStringLiteral("/structure.xml")));
    EXPECT_TRUE(QFile::exists(second + QStringLiteral("/document.txt")));
    // Hidden entries are listed too, so a temporary folder left beside the two copies would make
    // the count 3.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              2);

    const auto isEmpty = [](const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    };
    // A copy that fails half-way (a file that cannot be read) leaves nothing.
    QTemporaryDir broken;
    const QString source = broken.filePath(QStringLiteral("Help.HMpenna"));
    ASSERT_TRUE(QDir().mkpath(source));
    // The source is built from a good copy's files, so the broken link added below is the one
    // thing wrong with it.
    for (const char* name : {"structure.xml", "format.xml", "document.txt"}) {
        ASSERT_TRUE(QFile::copy(first + QLatin1Char('/') + QLatin1String(name),
                                source + QLatin1Char('/') + QLatin1String(name)));
    }
    ASSERT_TRUE(
        QFile::link(broken.filePath(QStringLiteral("gone")), source + QStringLiteral("/zz-missing.png")));
    QTemporaryDir target;
    uint64_t beeps = SystemBeepCount();
    EXPECT_TRUE(help->saveHelpCopy(target.path(), source).isEmpty());
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    // The target must be empty again, hidden entries included: what was copied before the failure
    // has been removed.
    EXPECT_TRUE(isEmpty(target.path()));
    // A folder that cannot be written (the owner's permissions bind all but
    // the superuser).
    if (geteuid() != 0) {
        QTemporaryDir locked;
        // Without the write permission the folder can be entered and listed, but nothing can be
        // created in it.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
        beeps = SystemBeepCount();
        EXPECT_TRUE(help->saveHelpCopy(locked.path()).isEmpty());
        EXPECT_EQ(SystemBeepCount(), beeps + 1);
        EXPECT_TRUE(isEmpty(locked.path()));
        // Gives the write permission back before the temporary folder is removed.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(HelpWindow, HelpFromAnApplicationModalDialogRunsModallyAndClosingReturnsToIt) {
    PRFindCriteria criteria;
    PRFindDialog dialog(criteria);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The flags start false, so a step that is not reached fails its check after the dialog has
    // ended.
    bool helpWasModal = false;
    bool helpTookInput = false;
    bool dialogStillUp = false;
    // exec() and giveHelp() both block, so the steps are nested. This timer fires in the dialog's
    // loop and queues the inner one, then giveHelp() runs the help modally. The inner timer fires
    // in that loop, checks the help and closes it, which lets giveHelp() return.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, [&] {
            KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
            if (!help) {
                return;
            }
            helpWasModal = QApplication::activeModalWidget() == help->window();
            const int64_t before = help->currentTopic();
            help->jumpNextChapter();
            // A window shut out by the dialog could still be visible, so the test also has it
            // change its topic.
            helpTookInput = help->currentTopic() == before + 1;
            help->window()->close();
        });
        dialog.giveHelp();
        // Read after the help has closed: the dialog must be up and must be the modal window
        // again.
        dialogStillUp = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        // Ends exec(), without which the test would hang here.
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(helpWasModal);
    EXPECT_TRUE(helpTookInput);
    EXPECT_TRUE(dialogStillUp);
    EXPECT_EQ(KLLumovexHelpWC::builtInHelp(), nullptr);
}

TEST_F(HelpWindow, ADamagedPackageIsLoggedOpensNoWindowAndTheNextRequestTriesAgain) {
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("Help.HMpenna"));
    ASSERT_TRUE(QDir().mkpath(damaged));
    // document.txt is left out, so the package has its structure and formats but no text.
    for (const char* name : {"structure.xml", "format.xml"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(PR_HELP_PACKAGE "/") + QLatin1String(name),
                                damaged + QLatin1Char('/') + QLatin1String(name)));
    }
    const int before = HelpWindowCount();
    EXPECT_EQ(KLLumovexHelpWC::helpWindowController(damaged, false), nullptr);
    // Compared with the count taken before, so a window that was opened and left empty would be
    // noticed.
    EXPECT_EQ(HelpWindowCount(), before);
    EXPECT_EQ(KLLumovexHelpWC::builtInHelp(), nullptr);
    QFile log(KLLogger::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log may hold other lines, so the message is searched for in the whole file.
    EXPECT_TRUE(log.readAll().contains("Can't read help file: The document has been damaged."));
    // Nothing of the failure is kept: the shipped package opens next.
    EXPECT_NE(open(0), nullptr);
}

TEST_F(HelpWindow, ACollapsedTopicStaysCollapsedAndAFileShownAsHelpOpensExpanded) {
    KLLumovexHelpWC* help = open(0);
    // A topic with subtopics, and a later top-level topic to read meanwhile.
    const HelpTopic* parent = nullptr;
    const HelpTopic* elsewhere = nullptr;
    for (const HelpTopic* topic : help->topics()->topLevelTopics()) {
        // The first expandable topic becomes the parent. The other branch is tried in later
        // rounds, so elsewhere is the top-level topic right after it.
        if (!parent && help->topics()->isExpandable(topic)) {
            parent = topic;
        } else if (parent && !elsewhere) {
            elsewhere = topic;
        }
    }
    ASSERT_NE(parent, nullptr) << "the help has no topic with subtopics";
    ASSERT_NE(elsewhere, nullptr);
    // Reading a topic outside the parent's branch gives the reopened outline no reason to expand
    // the parent for its current row.
    help->jumpToTopic(elsewhere->chapter, kNotFound, true);
    QModelIndex row = help->topics()->indexOfChapter(parent->chapter);
    // The stored open topics were removed before the test, so a first opening shows the parent
    // expanded.
    ASSERT_TRUE(help->topicList()->isExpanded(row));
    help->topicList()->collapse(row);
    // The chapter numbers are copied because the topic pointers belong to the model of the help
    // that is about to close.
    const int64_t chapter = parent->chapter;
    const int64_t read = elsewhere->chapter;
    CloseHelp();
    help = open();
    EXPECT_EQ(help->currentTopic(), read);
    EXPECT_FALSE(help->topicList()->isExpanded(help->topics()->indexOfChapter(chapter)));
    CloseHelp();

    const QString mini = testing_support::FixturePath(QStringLiteral("Mini.HMpenna"));
    QMainWindow* window = KLLumovexHelpWC::displayFileAsHelp(mini);
    ASSERT_NE(window, nullptr);
    KLLumovexHelpWC* file = KLLumovexHelpWC::helpForFile(mini);
    ASSERT_NE(file, nullptr);
    // A file shown as help has a controller of its own, found by its path, and does not become the
    // built-in help.
    EXPECT_EQ(KLLumovexHelpWC::builtInHelp(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mini — Intro"));
    EXPECT_TRUE(file->topicList()->isExpanded(file->topics()->indexOfChapter(0)));
    EXPECT_TRUE(file->topicList()->isExpanded(file->topics()->indexOfChapter(1)));
    // Asking for the same file again gives the window that is already open.
    EXPECT_EQ(KLLumovexHelpWC::displayFileAsHelp(mini), window);
    // This test closes the file's window itself and runs the posted deletion, so it is gone before
    // the next test.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
