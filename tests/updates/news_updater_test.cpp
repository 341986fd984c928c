/*
 * Drives KLNewsUpdater from outside: a test server supplies the news page, mouse clicks and key
 * presses work the window, and the results are read back from the panes and from the stored user
 * defaults. A check runs on a worker, so tests wait for a pane to appear or for the worker to
 * finish before they look at the outcome. The fixture starts each test with the four news keys
 * removed and a good page served. Tests then overwrite the page, the stored days or the updater's
 * idea of today before they start a check. Days are whole numbers in year, month, day order, so
 * 20250220 is February 20, 2025 and later days compare greater.
 */
#include "updates/news_updater.h"

#include "foundation/dates/day_index.h"
#include "platform/settings/user_defaults.h"
#include "tests/updates/updates_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <ostream>

namespace testing_support {
namespace {

// Two dated paragraphs, 20250220 and 20250105, stand among a heading and two undated paragraphs.
// Tests expect just the dated ones in the news view, so the undated text shows that the rest of a
// page is left out. The link in the first item serves to test that its words stay while its
// address goes.
const QByteArray kNewsPage =
    "<html><body><h1>Harrowmint news</h1>"
    "<p>2/20/25: Pennyroll 2.1 is out. <a href=\"https://example.invalid/\">More</a></p>"
    "<p>1/5/25: A new help document.</p>"
    "<p>Older news</p><p>Footer</p></body></html>";

class NewsUpdaterTest : public UpdatesTest {
  protected:
    // The base class has to be set up first, because servePage needs its server. The keys are
    // removed so that a day stored by one test cannot make the next one find nothing new or skip
    // an automatic check.
    void SetUp() override {
        UpdatesTest::SetUp();
        for (const char* key : {kAutoNewsCheckKey, kLastNewsCheckKey, kLastNewsDateKey, kNewsSeenAheadKey}) {
            KLUserDefaults::shared().remove(Key(key));
        }
        servePage(kNewsPage);
    }
    void TearDown() override {
        // The updater goes before the base fixture is taken down, so that it does not outlive the
        // server it fetches from.
        news_.reset();
        UpdatesTest::TearDown();
    }

    // Replaces whatever the server answers at the news path, so a test may call it again between
    // two checks to let the page change or fail.
    void servePage(const QByteArray& body, int status = 200) {
        TestRoute route;
        route.status = status;
        route.body = body;
        server_->setRoute(QStringLiteral("/news/index.html"), route);
    }

    // Creates the updater on first use rather than in SetUp, so that a test can store defaults or
    // change the page before the updater exists. Later calls return the same object until
    // TearDown.
    KLNewsUpdater& news() {
        if (!news_) {
            news_ = std::make_unique<KLNewsUpdater>();
        }
        return *news_;
    }
    // Both conditions are needed: a pane can be current in a hidden window, and a visible window
    // may still show the pane of an earlier step. The result comes from the worker, hence the
    // wait.
    bool showsPane(QWidget* pane) {
        return WaitUntil(
            [&] { return news().window()->isVisible() && news().window()->currentPane() == pane; });
    }
    // An idle worker does not yet mean that its result has reached the window. Tests that expect
    // the window to stay hidden therefore call DeliverPostedWork afterwards; otherwise they could
    // pass merely by looking too early.
    bool workerGone() {
        return WaitUntil([&] { return !news().isWorking(); });
    }
    // Takes the user's way to a check, through the main pane and its button, in contrast to
    // startCheck(false). It returns void because ASSERT_EQ can be used only in functions that do.
    void checkFromTheWindow() {
        news().showUpdateDialog();
        ASSERT_EQ(news().window()->currentPane(), news().mainPane());
        QTest::mouseClick(Button(news().mainPane(), QStringLiteral("Check Now")), Qt::LeftButton);
    }
    int64_t stored(const char* key) { return KLUserDefaults::shared().integer(Key(key)); }

    std::unique_ptr<KLNewsUpdater> news_;
};

TEST_F(NewsUpdaterTest, TheMainPaneShowsTheLinkAndTheDates) {
    KLUserDefaults::shared().setValue(Key(kLastNewsCheckKey), 20250301);
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250220);
    news().showUpdateDialog();
    EXPECT_EQ(news().window()->windowTitle(), QStringLiteral("Check for Harrowmint News"));
    EXPECT_EQ(news().lastCheckField()->text(), QStringLiteral("March 1, 2025"));
    EXPECT_EQ(news().lastUpdateField()->text(), QStringLiteral("February 20, 2025"));
    EXPECT_TRUE(news().newsLinkView()->isReadOnly());
    EXPECT_TRUE(news().newsLinkView()->toHtml().contains(server_->baseAddress() +
                                                         QStringLiteral("/news/index.html")));
    QTest::mouseClick(news().autoCheckBox(), Qt::LeftButton);
    // The setting and the timer are looked at after the window has closed, so the tick must
    // outlast the dialog. The interval is in milliseconds: 3600 * 1000 is one hour.
    QTest::keyClick(news().window(), Qt::Key_Escape);
    EXPECT_FALSE(news().window()->isVisible());
    EXPECT_TRUE(KLUserDefaults::shared().boolean(Key(kAutoNewsCheckKey)));
    ASSERT_TRUE(news().autoCheckTimer());
    EXPECT_EQ(news().autoCheckTimer()->interval(), 3600 * 1000);
}

TEST_F(NewsUpdaterTest, NewItemsAreShownWithoutLinksAndRemembered) {
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().window()->windowTitle(), QStringLiteral("Harrowmint News"));
    EXPECT_EQ(news().newsView()->toPlainText(),
              QStringLiteral("2/20/25: Pennyroll 2.1 is out. More\n1/5/25: A new help document."));
    // The plain text above cannot reveal a link target, so the HTML is searched for the address
    // itself.
    EXPECT_FALSE(news().newsView()->toHtml().contains(QStringLiteral("example.invalid")));
    // With no newest day stored, both items count as new, and the later of their two days is the
    // one remembered.
    EXPECT_EQ(stored(kLastNewsDateKey), 20250220);
    EXPECT_EQ(stored(kLastNewsCheckKey), DayIndexForToday());
    EXPECT_EQ(news().lastUpdateField()->text(), QStringLiteral("February 20, 2025"));
    EXPECT_TRUE(FilesIn(temporaryFolder()).isEmpty());
    QTest::keyClick(news().window(), Qt::Key_Return);
    EXPECT_FALSE(news().window()->isVisible());
}

TEST_F(NewsUpdaterTest, OnlyItemsAfterTheLastShownOneAppear) {
    // This is exactly the day of the older item. The comparison is strict: 20250105 is not after
    // 20250105 and stays hidden, while 20250220 is shown.
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250105);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText(), QStringLiteral("2/20/25: Pennyroll 2.1 is out. More"));
}

TEST_F(NewsUpdaterTest, NothingNewShowsTheUpToDatePaneWhenAsked) {
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250220);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().upToDatePane()));
    // A check that finds nothing new is still a completed check, so its day is recorded.
    EXPECT_EQ(stored(kLastNewsCheckKey), DayIndexForToday());
}

TEST_F(NewsUpdaterTest, AnAutomaticCheckShowsOnlyNews) {
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250220);
    // False marks a check the user did not ask for. With 20250220 stored the page holds nothing
    // later, so the window must stay hidden.
    news().startCheck(false);
    ASSERT_TRUE(workerGone());
    DeliverPostedWork();
    EXPECT_FALSE(news().window()->isVisible());

    // Moving the stored day back before both items turns the same page into news, which proves
    // that an automatic check can open the window at all.
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250101);
    news().startCheck(false);
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
}

TEST_F(NewsUpdaterTest, FailuresShowOnlyWhenAsked) {
    servePage("", 500);
    news().startCheck(false);
    ASSERT_TRUE(workerGone());
    DeliverPostedWork();
    EXPECT_FALSE(news().window()->isVisible());
    // A failed check leaves no day behind, so it does not use up the day's automatic check. The
    // same holds below when the user asked for it.
    EXPECT_FALSE(KLUserDefaults::shared().contains(Key(kLastNewsCheckKey)));

    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().checkFailPane()));
    EXPECT_FALSE(news().checkFailReasonField()->text().isEmpty());
    EXPECT_FALSE(KLUserDefaults::shared().contains(Key(kLastNewsCheckKey)));
}

TEST_F(NewsUpdaterTest, ALinkElementInTheBodyHidesNoNews) {
    servePage(
        "<html><body><link rel=\"stylesheet\" href=\"/news/site.css\"><h1>Harrowmint news</h1>"
        "<p>2/20/25: Pennyroll 2.1 is out.</p><p>Older news</p><p>Footer</p></body></html>");
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(), "2/20/25: Pennyroll 2.1 is out.");
    // Exactly one request means that the stylesheet named in the page was not fetched along with
    // it.
    EXPECT_EQ(server_->requests(), QStringList{QStringLiteral("/news/index.html")});
}

// Read on the fetch's own thread, the page that once froze the window shows
// its news in a document the window's thread owns.
TEST_F(NewsUpdaterTest, LinksSideBySideAreShownAsText) {
    // Fixing today at 20261225 puts the item of 20261220 in the past whatever the real date is. An
    // item ahead of today would not be stored as the newest day, which the last expectation relies
    // on.
    news().setToday([] { return 20261225; });
    servePage("Hello<p>12/20/26: see <a href=\"a\">this</a><a href=\"b\">that</a></p>");
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(), "12/20/26: see thisthat");
    // A QObject and its parent must live in the same thread, so a document built by the worker has
    // to belong to the window's thread before the view can own it.
    EXPECT_EQ(news().newsView()->document()->thread(), news().newsView()->thread());
    EXPECT_EQ(news().newsView()->document()->parent(), news().newsView());
    EXPECT_EQ(stored(kLastNewsDateKey), 20261220);
}

// Many servers name a page's charset in its header only; a browser reads the
// page in it, and so does the news window.
TEST_F(NewsUpdaterTest, APageIsReadInTheCharsetItsHeaderNames) {
    // The bytes e9, 93, 94 and 96 are an accented e, two curly quotes and an en dash in
    // windows-1252, but are not valid UTF-8 as they stand here. The expected text can thus come
    // out only if the header's charset is used.
    TestRoute route = Page("<h1>News</h1><p>2/20/25: Caf\xe9 \x93Pennyroll\x94 \x96 2.1</p>");
    route.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=windows-1252"));
    server_->setRoute(QStringLiteral("/news/index.html"), route);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(),
              "2/20/25: Caf\u00e9 \u201cPennyroll\u201d \u2013 2.1");
}

TEST_F(NewsUpdaterTest, APageWithoutDatedItemsIsAFailedCheck) {
    servePage("<p>Under construction</p>");
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().checkFailPane()));
    EXPECT_FALSE(KLUserDefaults::shared().contains(Key(kLastNewsDateKey)));
}

// What the failure pane says, its message and its reason.
QString PaneText(QWidget* pane) {
    QStringList texts;
    // findChildren also searches nested widgets, so the labels are found however the pane is laid
    // out.
    for (const QLabel* label : pane->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts.join(u'\n');
}

// A page that came but holds no news is told as such, not as one that
// could not be fetched; a failed fetch after it is told as before.
TEST_F(NewsUpdaterTest, APageWithoutDatedItemsIsNotToldAsOneThatCouldNotBeFetched) {
    // The same phrase must be absent first and present after the 500 answer. If the wording ever
    // changes, the second half fails, instead of the first half passing without testing anything.
    const QString notFetched = QStringLiteral("could not be fetched");
    servePage("<p>Under construction</p>");
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().checkFailPane()));
    EXPECT_FALSE(PaneText(news().checkFailPane()).contains(notFetched))
        << PaneText(news().checkFailPane()).toStdString();
    EXPECT_TRUE(PaneText(news().checkFailPane()).contains(QStringLiteral("no dated news")));
    QTest::keyClick(news().window(), Qt::Key_Return);
    ASSERT_FALSE(news().window()->isVisible());

    servePage("", 500);
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().checkFailPane()));
    EXPECT_TRUE(PaneText(news().checkFailPane()).contains(notFetched))
        << PaneText(news().checkFailPane()).toStdString();
}

TEST_F(NewsUpdaterTest, TicksFetchAtMostOnceADay) {
    KLUserDefaults::shared().setValue(Key(kAutoNewsCheckKey), true);
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250220);
    // With no check day stored, starting the automatic check fetches at once. The tick that
    // follows finds today already recorded and sends nothing, so the count stays at one.
    news().startAutoCheck();
    ASSERT_TRUE(workerGone());
    news().autoCheckTimerFired();
    ASSERT_TRUE(workerGone());
    DeliverPostedWork();
    EXPECT_EQ(server_->requests().size(), 1);
}

TEST_F(NewsUpdaterTest, AStoredCheckDayInTheFutureCountsAsNone) {
    // Taken at its word, a check day ahead of today would hold back automatic checks until that
    // day came. The tick must fetch all the same and replace it with today.
    KLUserDefaults::shared().setValue(Key(kLastNewsCheckKey), AddToDayIndex(DayIndexForToday(), 0, 3));
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20250220);
    news().autoCheckTimerFired();
    ASSERT_TRUE(workerGone());
    EXPECT_EQ(server_->requests().size(), 1);
    EXPECT_EQ(stored(kLastNewsCheckKey), DayIndexForToday());
}

// An item dated in the future (a site a time zone ahead, a mistyped year) is
// shown once, and hides none of the news that follows it, over the days of
// the automatic check.
TEST_F(NewsUpdaterTest, NewsDatedInTheFutureIsShownOnceAndHidesNoLaterNews) {
    DayIndex today = 20261201;
    // The variable is captured by reference, so assigning to it below moves the updater on to the
    // next day without building a new one.
    news().setToday([&] { return today; });
    KLUserDefaults::shared().setValue(Key(kAutoNewsCheckKey), true);
    const QByteArray head = "<p>Harrowmint</p><p>12/12/99: from the future</p>";
    const QByteArray tail = "<p>11/30/26: Pennyroll 3.0 is out.</p><p>Older news</p><p>Footer</p>";
    // The count is the total since the test began, hence 1, 2 and 3. Neither condition is enough
    // alone: the request arrives before its answer has been handled, and the worker is also idle
    // before a fetch starts.
    const auto automaticCheck = [&](int requests) {
        news().autoCheckTimerFired();
        return WaitUntil([&] { return server_->requests().size() == requests && !news().isWorking(); });
    };

    // Day 1: both items are news.
    servePage(head + tail);
    ASSERT_TRUE(automaticCheck(1));
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(),
              "12/12/99: from the future\n11/30/26: Pennyroll 3.0 is out.");
    // The two-digit year 99 is read as 2099, ahead of today, so that item does not become the
    // newest day. Were 20991212 stored here, the item of day 3 would count as old.
    EXPECT_EQ(stored(kLastNewsDateKey), 20261130);
    QTest::keyClick(news().window(), Qt::Key_Return);
    ASSERT_FALSE(news().window()->isVisible());

    // Day 2: the same page is no news; the window stays hidden.
    today = 20261202;
    ASSERT_TRUE(automaticCheck(2));
    DeliverPostedWork();
    EXPECT_FALSE(news().window()->isVisible());
    EXPECT_EQ(stored(kLastNewsCheckKey), 20261202);

    // Day 3: the item of day 2 is news, the future one is not shown again.
    today = 20261203;
    // The new item, 20261202, is later than the stored 20261130 and not ahead of today, 20261203,
    // so it is ordinary news.
    servePage(head + "<p>12/2/26: A new help document.</p>" + tail);
    ASSERT_TRUE(automaticCheck(3));
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(), "12/2/26: A new help document.");
    QTest::keyClick(news().window(), Qt::Key_Return);

    // Asked for, the same page is no news either, and the newest news seen is the real one.
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().upToDatePane()));
    QTest::keyClick(news().window(), Qt::Key_Return);
    news().showUpdateDialog();
    EXPECT_EQ(news().lastUpdateField()->text(), QStringLiteral("December 2, 2026"));
    EXPECT_EQ(stored(kLastNewsDateKey), 20261202);
    // Days ahead of today are remembered in a list of their own, apart from the newest day. That
    // is how the item of 2099 is known to have been shown.
    EXPECT_EQ(KLUserDefaults::shared().stringList(Key(kNewsSeenAheadKey)),
              QStringList{QStringLiteral("20991212")});
}

// A newest date in the future stored by an earlier version hides no real
// news, and its own item does not come back.
TEST_F(NewsUpdaterTest, AStoredNewestDateInTheFutureHidesNoRealNews) {
    news().setToday([] { return 20261203; });
    // The stored newest day cannot serve as the limit, since it lies ahead of today. The stored
    // check day, 20261201, parts the items as expected: 20261130 is before it and stays hidden,
    // 20261203 is after it and is shown. The item of 20991212 matches the stored newest day and
    // stays hidden too.
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), 20991212);
    KLUserDefaults::shared().setValue(Key(kLastNewsCheckKey), 20261201);
    servePage(
        "<p>Harrowmint</p><p>12/12/99: from the future</p><p>12/3/26: Today's news</p>"
        "<p>11/30/26: Older news</p><p>Footer</p>");
    checkFromTheWindow();
    ASSERT_TRUE(showsPane(news().newsDisplayPane()));
    EXPECT_EQ(news().newsView()->toPlainText().toStdString(), "12/3/26: Today's news");
}

// Check Now pressed while an automatic fetch waits for the server: the user
// gets the answer of that fetch, whatever it is, from one request.
struct JoinedFetchCase {
    const char* name;
    TestRoute page;
    DayIndex lastNewsDate;
    // A function rather than a pointer, because the cases are built before any updater exists;
    // each test asks its own updater for the pane.
    std::function<QWidget*(const KLNewsUpdater&)> pane;
};

// GoogleTest finds this overload through the namespace of its argument and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const JoinedFetchCase& c, std::ostream* os) {
    *os << c.name;
}

// NewsUpdaterTest is a plain fixture, so the parameter comes in through WithParamInterface, which
// allows TEST_P without a second fixture base.
class JoinedFetchTest : public NewsUpdaterTest, public testing::WithParamInterface<JoinedFetchCase> {};

TEST_P(JoinedFetchTest, CheckNowDuringAnAutomaticFetchShowsItsResult) {
    TestRoute page = GetParam().page;
    page.held = true;
    server_->setRoute(QStringLiteral("/news/index.html"), page);
    KLUserDefaults::shared().setValue(Key(kLastNewsDateKey), GetParam().lastNewsDate);
    KLUserDefaults::shared().setValue(Key(kAutoNewsCheckKey), true);
    news().startAutoCheck();  // never fetched: due at once
    // Once the server has the request and holds its answer, the fetch is certain to be under way
    // when Check Now is pressed.
    ASSERT_TRUE(WaitUntil([&] { return server_->requests().size() == 1; }));
    checkFromTheWindow();
    EXPECT_EQ(news().window()->currentPane(), news().checkingPane());
    server_->releaseHeld();
    ASSERT_TRUE(showsPane(GetParam().pane(news())));
    // Still one request: the click joined the running fetch and did not start another.
    EXPECT_EQ(server_->requests().size(), 1);
}

// A newest day of 0 lies before both items, so the page is news; 20250220 equals the later item,
// so the same page holds nothing new; status 500 makes the fetch fail. The names become part of
// the test names, so they must be made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinedFetchTest,
    testing::Values(JoinedFetchCase{"News", Page(kNewsPage), 0,
                                    [](const KLNewsUpdater& n) { return n.newsDisplayPane(); }},
                    JoinedFetchCase{"NoNews", Page(kNewsPage), 20250220,
                                    [](const KLNewsUpdater& n) { return n.upToDatePane(); }},
                    JoinedFetchCase{"Failed", Page("", 500), 0,
                                    [](const KLNewsUpdater& n) { return n.checkFailPane(); }}),
    [](const testing::TestParamInfo<JoinedFetchCase>& info) { return std::string(info.param.name); });

TEST_F(NewsUpdaterTest, CancelWhileFetchingClosesTheWindow) {
    TestRoute silent;
    silent.silent = true;
    server_->setRoute(QStringLiteral("/news/index.html"), silent);
    checkFromTheWindow();
    ASSERT_EQ(news().window()->currentPane(), news().checkingPane());
    QTest::mouseClick(Button(news().checkingPane(), QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_FALSE(news().window()->isVisible());
    // Read straight after the click, with no wait: Cancel must leave the updater idle by the time
    // the click returns. No check day is stored, so a cancelled check does not count as the day's
    // check.
    EXPECT_FALSE(news().isWorking());
    EXPECT_FALSE(KLUserDefaults::shared().contains(Key(kLastNewsCheckKey)));
}

}  // namespace
}  // namespace testing_support
