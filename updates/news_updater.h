#pragma once

#include "foundation/dates/day_index.h"
#include "updates/checker_controller.h"
#include "updates/news_text.h"

#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTextBrowser;
class QTextDocument;

// Settings of the news check, all in the shared domain.
inline constexpr const char kAutoNewsCheckKey[] = "com.harrowmint.shared.autoNewsCheck";
inline constexpr const char kLastNewsCheckKey[] =
    "com.harrowmint.shared.lastNewsCheck";  // day of the last fetch
// The newest item shown, never later than the day it was shown.
inline constexpr const char kLastNewsDateKey[] = "com.harrowmint.shared.lastNewsDate";
// The dates of items shown that were later than the day they were shown.
inline constexpr const char kNewsSeenAheadKey[] = "com.harrowmint.shared.newsSeenAhead";

// The news window and its daily check: fetches the maker's news page on
// request, or once a day when the user turned that on, and shows the dated
// items newer than the newest one already shown. An automatic check shows
// the window only when there is news; failures only when the user asked.
class KLNewsUpdater : public KLCheckerController {
    Q_OBJECT
  public:
    static KLNewsUpdater& sharedInstance();

    KLNewsUpdater();

    // Fetches when today is later than the day of the last fetch; nothing
    // while a fetch runs or the window is shown.
    void autoCheckTimerFired() override;
    // A fetch of the news page; failures shown when reportFailure. While a
    // fetch runs, a request with reportFailure joins it instead.
    void startCheck(bool reportFailure);
    void proceed() override;
    // Where the checker learns today's date (the application calendar's by default).
    void setToday(std::function<DayIndex()> today);

    // --- Panes
    QWidget* mainPane() const { return mainPane_.widget; }
    QWidget* checkingPane() const { return checkingPane_.widget; }
    QWidget* upToDatePane() const { return upToDatePane_.widget; }
    QWidget* newsDisplayPane() const { return newsDisplayPane_.widget; }
    QWidget* checkFailPane() const { return checkFailPane_.widget; }
    QCheckBox* autoCheckBox() const { return autoCheckBox_; }
    QTextBrowser* newsLinkView() const { return newsLinkView_; }
    QTextBrowser* newsView() const { return newsView_; }
    QLabel* lastCheckField() const { return lastCheckField_; }
    QLabel* lastUpdateField() const { return lastUpdateField_; }
    QLabel* checkFailReasonField() const { return checkFailReason_; }

  protected:
    void prepareMainPane() override;
    void storeSettings() override;
    void willCancel() override;

  private:
    void buildPanes();
    void workerCompleted(KLAppUpdaterThread* worker);
    void reportCheckResults();
    void showNews(NewsDocument* news);
    // Shows the failure pane when failures are reported: the page did not
    // come, or (pageCame) came without any dated news.
    void showFailure(bool pageCame);

    std::function<DayIndex()> todaySource_;
    // The fetched page as its worker read it.
    NewsReading reading_;
    bool fetched_ = false;
    QString failureReason_;
    DayIndex today_ = 0;
    bool reportFailure_ = false;
    bool checkNowRequest_ = false;

    CheckerPane mainPane_, checkingPane_, upToDatePane_, newsDisplayPane_, checkFailPane_;
    QTextBrowser* newsLinkView_ = nullptr;
    QTextBrowser* newsView_ = nullptr;
    QPointer<QTextDocument> shownNews_;
    QLabel* lastCheckField_ = nullptr;
    QLabel* lastUpdateField_ = nullptr;
    QLabel* checkFailReason_ = nullptr;
    QCheckBox* autoCheckBox_ = nullptr;
    QProgressBar* checkSpinner_ = nullptr;
};
