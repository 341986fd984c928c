/*
 * Runs the news check and its window. A check starts in proceed, on the user's request, or in
 * autoCheckTimerFired; both go through startCheck, which hands a worker the seen news and the day.
 * The worker's result comes back in workerCompleted and reportCheckResults turns it into a pane
 * and stored settings. Two flags decide what is shown: reportFailure_ lets a failure appear,
 * checkNowRequest_ lets "no news" appear. today_ must be set before startCheck, since the seen
 * news, the worker's input and the stored day of the check depend on it.
 */
#include "updates/news_updater.h"

#include "foundation/environment/kernel.h"
#include "platform/look/system_colors.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/support_settings.h"
#include "shell/controls/link_text.h"
#include "updates/check_schedule.h"
#include "updates/news_text.h"
#include "updates/updater_thread.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shorter than the day between checks: autoCheckTimerFired compares days itself, and a failed
// fetch leaves the stored day alone, so a later tick can try again.
constexpr std::chrono::seconds kAutoCheckInterval{3600};
constexpr qreal kNewsInset = 8;

// The failure pane's message: the page never came, or came without news.
const char kNotFetchedMessage[] = "The Harrowmint news could not be fetched.";
const char kNoNewsMessage[] = "The Harrowmint news page was fetched, but no news could be found on it.";

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// The day of the last fetch; one after today (a clock set back) counts as none.
DayIndex StoredCheckDay(DayIndex today) {
    return StoredDayIndex(KLUserDefaults::shared().string(Key(kLastNewsCheckKey)), today);
}

// What was shown. A newest date later than today (stored by an earlier
// version, or another program of the domain) counts as seen ahead of its day,
// and news up to the last fetch as seen: nothing dated later stood on a page
// fetched before.
NewsSeen StoredNewsSeen(DayIndex today) {
    NewsSeen seen;
    const DayIndex newest = StoredNewsDate(KLUserDefaults::shared().string(Key(kLastNewsDateKey)));
    seen.newest = newest;
    // With 20251205 stored, today 20241205 and a last fetch on 20241203, newest becomes 20241203
    // and 20251205 goes to ahead. An item of 20241204 is then still new, where a newest of
    // 20251205 would have hidden it.
    if (newest > today) {
        seen.ahead.append(newest);
        seen.newest = StoredCheckDay(today);
    }
    // The filter compares with newest, not with today, so a date whose day has come stays held
    // until newest reaches it. Repeated dates and those beyond the limit are dropped.
    for (const QString& text : KLUserDefaults::shared().stringList(Key(kNewsSeenAheadKey))) {
        const DayIndex date = StoredNewsDate(text);
        if (date > seen.newest && !seen.ahead.contains(date) && seen.ahead.size() < kMaxNewsSeenAhead) {
            seen.ahead.append(date);
        }
    }
    return seen;
}

void StoreNewsSeen(const NewsSeen& seen) {
    KLUserDefaults& defaults = KLUserDefaults::shared();
    defaults.setValue(Key(kLastNewsDateKey), seen.newest);
    // Removing the key keeps dates of an earlier check from being read back.
    if (seen.ahead.isEmpty()) {
        defaults.remove(Key(kNewsSeenAheadKey));
        return;
    }
    QStringList dates;
    for (const DayIndex date : seen.ahead) {
        dates.append(QString::number(date));
    }
    defaults.setValue(Key(kNewsSeenAheadKey), dates);
}

// Returns the value label, not the row. The index counts what the layout holds already, so
// buildPanes inserts from the top down.
QLabel* FieldRow(QVBoxLayout* layout, int index, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(title, row));
    auto* field = new QLabel(row);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rowLayout->addWidget(field, 1);
    layout->insertWidget(index, row);
    return field;
}

}  // namespace

KLNewsUpdater& KLNewsUpdater::sharedInstance() {
    // Never deleted, so its widgets are not torn down by static destruction, when the application
    // object may be gone.
    static KLNewsUpdater* instance = new KLNewsUpdater;
    return *instance;
}

KLNewsUpdater::KLNewsUpdater()
    : KLCheckerController(QStringLiteral("Check for Harrowmint News"), kAutoCheckInterval),
      todaySource_(DayIndexForToday) {
    today_ = todaySource_();
    autoCheck_ = KLUserDefaults::shared().boolean(Key(kAutoNewsCheckKey));
    buildPanes();
}

// The function is called at once, so it must not be empty.
void KLNewsUpdater::setToday(std::function<DayIndex()> today) {
    todaySource_ = std::move(today);
    today_ = todaySource_();
}

void KLNewsUpdater::buildPanes() {
    addPane(mainPane_,
            QStringLiteral("Harrowmint posts news about *** and its other programs on its web site:"),
            QStringLiteral("Cancel"), QStringLiteral("Check Now"));
    newsLinkView_ = new QTextBrowser(mainPane_.widget);
    mainPane_.layout->insertWidget(1, newsLinkView_);
    lastCheckField_ = FieldRow(mainPane_.layout, 2, QStringLiteral("Last checked:"), mainPane_.widget);
    lastUpdateField_ = FieldRow(mainPane_.layout, 3, QStringLiteral("Newest news seen:"), mainPane_.widget);
    autoCheckBox_ =
        new QCheckBox(QStringLiteral("Check for news automatically once a day"), mainPane_.widget);
    mainPane_.layout->insertWidget(4, autoCheckBox_);
    // setChecked in prepareMainPane fires this too when the state changes, and then writes back
    // the value it came from.
    connect(autoCheckBox_, &QCheckBox::toggled, this, [this](bool on) { autoCheck_ = on; });

    addPane(checkingPane_, QStringLiteral("Fetching the Harrowmint news…"), QStringLiteral("Cancel"),
            QStringLiteral("OK"));
    checkingPane_.proceedButton->hide();
    SetPaneDefault(checkingPane_.cancelButton);
    checkSpinner_ = MakeBusyBar(checkingPane_.widget);
    checkingPane_.layout->insertWidget(1, checkSpinner_);

    addPane(upToDatePane_, QStringLiteral("There is no news since you last looked."), QString(),
            QStringLiteral("OK"));
    addPane(newsDisplayPane_, QStringLiteral("News from Harrowmint since you last looked:"), QString(),
            QStringLiteral("OK"));
    newsView_ = new QTextBrowser(newsDisplayPane_.widget);
    newsView_->setReadOnly(true);
    newsView_->setOpenLinks(false);
    newsView_->setMinimumSize(380, 260);
    newsDisplayPane_.layout->insertWidget(1, newsView_);
    addPane(checkFailPane_, QString::fromLatin1(kNotFetchedMessage), QString(), QStringLiteral("OK"));
    checkFailReason_ = MakeReasonField(checkFailPane_.widget);
    checkFailPane_.layout->insertWidget(1, checkFailReason_);
}

void KLNewsUpdater::prepareMainPane() {
    window_->setPane(mainPane_.widget);
    window_->setWindowTitle(QStringLiteral("Check for Harrowmint News"));
    // Read before the date fields, which are judged against it. proceed reads no day of its own,
    // so a check started from this pane uses this one, or that of a later timer tick.
    today_ = todaySource_();
    const QString page = KLAppUpdaterThread::newsPageAddress(WebSiteAddress());
    const QTextDocumentFragment link =
        LinkText(page, QStringLiteral("Harrowmint news page"), Qt::AlignLeft, false);
    ShowLinkText(newsLinkView_, link);
    AdjustScrollViewForLink(newsLinkView_, link, false);
    // Pins the view to the size it has by now, so that the layout neither stretches nor shrinks
    // it.
    newsLinkView_->setFixedSize(newsLinkView_->geometry().size());
    lastCheckField_->setText(DayIndexLongText(StoredCheckDay(today_)));
    lastUpdateField_->setText(DayIndexLongText(StoredNewsSeen(today_).newest));
    autoCheckBox_->setChecked(autoCheck_);
}

void KLNewsUpdater::storeSettings() {
    KLUserDefaults::shared().setValue(Key(kAutoNewsCheckKey), autoCheck_);
    KLUserDefaults::shared().sync();
}

void KLNewsUpdater::autoCheckTimerFired() {
    today_ = todaySource_();
    // With 20241205 as the stored day, a tick on that day returns and one on 20241206 goes on.
    if (currentDownload_ || window_->isVisible() || today_ <= StoredCheckDay(today_)) {
        return;
    }
    checkNowRequest_ = false;
    startCheck(false);
}

void KLNewsUpdater::startCheck(bool reportFailure) {
    if (currentDownload_) {
        // The user's request joins the fetch that runs, so a failure of it is shown too.
        reportFailure_ = reportFailure_ || reportFailure;
        return;
    }
    // Clears what an earlier fetch left, so that its result can't pass for this one's.
    reading_ = {};
    fetched_ = false;
    reportFailure_ = reportFailure;
    const NewsReadingInput input{StoredNewsSeen(today_), today_,
                                 NamedSystemColor(SystemColorRole::Text, g_darkMode != 0)};
    startWorker(new KLNewsUpdaterThread(WebSiteAddress(), input),
                [this](KLAppUpdaterThread* done) { workerCompleted(done); });
}

// Serves every pane: on the main pane it starts the check, on the others it closes the window.
void KLNewsUpdater::proceed() {
    if (window_->currentPane() != mainPane_.widget) {
        window_->endModal();
        return;
    }
    // Set even if an automatic fetch is already running: startCheck then joins that one, and its
    // result is shown as the answer to this request.
    checkNowRequest_ = true;
    window_->setPane(checkingPane_.widget);
    checkSpinner_->setRange(0, 0);
    startCheck(true);
}

// With checkNowRequest_ cleared, a page without new items no longer puts up a pane.
void KLNewsUpdater::willCancel() {
    reading_ = {};
    fetched_ = false;
    checkNowRequest_ = false;
}

void KLNewsUpdater::workerCompleted(KLAppUpdaterThread* worker) {
    fetched_ = worker->wasSuccessful();
    if (fetched_) {
        // The cast holds because startCheck starts no other kind of worker with this callback. The
        // reading and the failure reason are taken before dropWorker, after which the worker is
        // not used.
        reading_ = static_cast<KLNewsUpdaterThread*>(worker)->takeReading();
    }
    failureReason_ = worker->failureReason();
    dropWorker(worker);
    if (!fetched_ && !reportFailure_) {
        checkNowRequest_ = false;
        return;
    }
    reportCheckResults();
}

void KLNewsUpdater::showFailure(bool pageCame) {
    if (!reportFailure_) {
        return;
    }
    checkFailPane_.message->setText(QString::fromLatin1(pageCame ? kNoNewsMessage : kNotFetchedMessage));
    checkFailReason_->setText(failureReason_);
    window_->setPane(checkFailPane_.widget);
    if (!window_->isVisible()) {
        window_->showModal();
    }
}

void KLNewsUpdater::reportCheckResults() {
    if (!fetched_) {
        showFailure(false);
        checkNowRequest_ = false;
        return;
    }
    fetched_ = false;
    lastCheckField_->setText(DayIndexLongText(today_));
    // Stored for a page without dated news too, so the automatic check leaves it alone until the
    // next day.
    KLUserDefaults::shared().setValue(Key(kLastNewsCheckKey), today_);
    NewsReading reading = std::move(reading_);
    // A moved-from optional still counts as filled, so kept has to be cleared explicitly.
    reading_ = {};
    // Three outcomes: no kept means no dated item was found, kept without news means all were
    // seen, and news means at least one is new.
    if (!reading.kept) {
        failureReason_ = QStringLiteral("The news page holds no dated news.");
        showFailure(true);
        checkNowRequest_ = false;
        KLUserDefaults::shared().sync();
        return;
    }
    QWidget* pane = upToDatePane_.widget;
    if (reading.news) {
        // With newest 20241203, today 20241205 and items of 20241206, 20241205 and 20241201, two
        // are new: newest becomes 20241205 and 20241206 is stored as ahead.
        StoreNewsSeen(reading.kept->seen);
        lastUpdateField_->setText(DayIndexLongText(reading.kept->seen.newest));
        showNews(reading.news.release());
        pane = newsDisplayPane_.widget;
    }
    // News opens the window even for an automatic check; the up-to-date pane needs the user's
    // request.
    if (checkNowRequest_ || pane == newsDisplayPane_.widget) {
        window_->setPane(pane);
        if (!window_->isVisible()) {
            window_->showModal();
        }
    }
    checkNowRequest_ = false;
    KLUserDefaults::shared().sync();
}

void KLNewsUpdater::showNews(NewsDocument* news) {
    // Takes over the pointer reportCheckResults released. The document must already belong to this
    // thread, for Qt refuses a parent from another one.
    news->setParent(newsView_);
    QTextFrameFormat inset = news->rootFrame()->frameFormat();
    inset.setLeftMargin(kNewsInset);
    inset.setRightMargin(kNewsInset);
    inset.setTopMargin(0);
    inset.setBottomMargin(0);
    news->rootFrame()->setFrameFormat(inset);
    // The view drops its own first document itself; later ones are ours.
    newsView_->setDocument(news);
    // Deleted only once the view has turned to the new document. The pointer is null the first
    // time, and turns null by itself if the old document is already gone.
    delete shownNews_;
    shownNews_ = news;
    window_->setWindowTitle(QStringLiteral("Harrowmint News"));
}
