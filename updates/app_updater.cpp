/*
 * Looks for a newer version of the application, downloads it when the user agrees and hands the
 * file over, showing each stage as a pane of one window. A check starts from a timer or from the
 * user, a download only from the user, and both run in a worker that ends in workerCompleted. One
 * worker runs at a time, held in currentDownload_, while checkRequest_ tells which kind it is and
 * reportFailure_ whether an outcome without news is shown. These flags must be set before the
 * worker starts, since its completion reads them.
 */
#include "updates/app_updater.h"

#include "foundation/environment/kernel.h"
#include "foundation/logging/log_entry.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/support_settings.h"
#include "shell/services/workspace_reveal.h"
#include "updates/check_schedule.h"
#include "updates/updater_thread.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One day in seconds. A tick alone does not start a check: autoCheckTimerFired first asks
// UpdateCheckDue whether the weekly or monthly wait is over.
constexpr std::chrono::seconds kAutoCheckInterval{86400};
// Stands in for the bar's maximum while the download's size is unknown: 5 MB (5 × 1048576). A
// longer download leaves the bar full while the amount text counts on.
constexpr int kUnknownTotal = 5242880;
constexpr double kMegabyte = 1048576.0;

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// Where the file is, and what became of it: opened by the installer or
// shown by the file manager, or nothing could take it. A package ends with
// the way to install it in a terminal, the command shown on its own.
QString DownloadedText(const QString& path, bool handedOver) {
    const QFileInfo file(path);
    // Both values go into one arg call, so a “%2” inside a file name is not taken for a
    // placeholder.
    QString text = QStringLiteral("The new version of *** is saved as “%1” in %2. ")
                       .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
    const QString terminal = QStringLiteral("in a terminal in that folder with:");
    // suffix() is the part after the last dot: “name_2.1.deb” gives “deb”, but “name.tar.gz” gives
    // “gz” and is treated as an archive to unpack.
    if (file.suffix() != QLatin1String("deb")) {
        text += handedOver ? QStringLiteral("The file manager shows it; unpack it to use the new version.")
                           : QStringLiteral("Unpack it there to use the new version.");
    } else if (handedOver) {
        text += QStringLiteral(
                    "Your software installer opens it and asks before it installs anything. You can also "
                    "install it ") +
                terminal;
    } else {
        text += QStringLiteral(
                    "No program could be found to open it, so nothing was installed. You can install it ") +
                terminal;
    }
    return WithAppName(text);
}

// The terminal command that installs a downloaded package; empty for any
// other file.
QString InstallCommand(const QString& path) {
    const QFileInfo file(path);
    // For “name.deb” this gives “sudo apt install ./name.deb”; the “./” makes apt take it as a
    // file in the current folder, not as a package name to look up.
    return file.suffix() == QLatin1String("deb")
               ? QStringLiteral("sudo apt install ./%1").arg(file.fileName())
               : QString();
}

}  // namespace

// The instance is created on first use and not deleted here, so its widgets are not torn down
// during static destruction, when the application object may be gone.
KLAppUpdater& KLAppUpdater::sharedInstance() {
    static KLAppUpdater* instance = new KLAppUpdater;
    return *instance;
}

KLAppUpdater::KLAppUpdater() : KLCheckerController(QStringLiteral("Check for Updates"), kAutoCheckInterval) {
    // The time of the last check lives in the standard defaults, the user's two choices in the
    // shared ones; reading and writing must use the same store for each.
    lastCheckDate_ = StoredCheckTime(KLUserDefaults::standard().string(Key(kLastUpdateCheckKey)),
                                     QDateTime::currentDateTimeUtc());
    autoCheck_ = KLUserDefaults::shared().boolean(Key(kAutoUpdateKey));
    checkMonthly_ = KLUserDefaults::shared().boolean(Key(kAutoUpdateMonthlyKey));
    buildPanes();
}

// Each addPane call must precede the lines that use that pane, because they need the widget,
// layout and buttons it fills in.
void KLAppUpdater::buildPanes() {
    addPane(
        mainPane_,
        QStringLiteral("*** can look on the Harrowmint web site for a newer version of itself. Nothing is "
                       "sent about you or your documents."),
        QStringLiteral("Cancel"), QStringLiteral("Check Now"));
    autoCheckBox_ = new QCheckBox(QStringLiteral("Check for updates automatically"), mainPane_.widget);
    monthlyBox_ = new QCheckBox(QStringLiteral("Check monthly instead of weekly"), mainPane_.widget);
    mainPane_.layout->insertWidget(1, autoCheckBox_);
    mainPane_.layout->insertWidget(2, monthlyBox_);
    // The boxes change only the members; nothing reaches the defaults until storeSettings runs.
    connect(autoCheckBox_, &QCheckBox::toggled, this, [this](bool on) {
        autoCheck_ = on;
        monthlyBox_->setEnabled(on);
    });
    connect(monthlyBox_, &QCheckBox::toggled, this, [this](bool on) { checkMonthly_ = on; });

    addPane(checkingPane_, QStringLiteral("Looking for a newer version of ***…"), QStringLiteral("Cancel"),
            QStringLiteral("OK"));
    checkingPane_.proceedButton->hide();
    SetPaneDefault(checkingPane_.cancelButton);
    checkSpinner_ = MakeBusyBar(checkingPane_.widget);
    checkingPane_.layout->insertWidget(1, checkSpinner_);

    addPane(availablePane_,
            QStringLiteral("Version ### of *** is available. Do you want to download it into your Downloads "
                           "folder?"),
            QStringLiteral("Cancel"), QStringLiteral("Download"));
    // Keeps the text with its ### marker, because reportCheckResults overwrites the label with a
    // real version and needs the marker again for the next check.
    availableStringCopy_ = availablePane_.message->text();

    addPane(downloadPane_, QStringLiteral("Downloading the new version of ***…"), QStringLiteral("Cancel"),
            QStringLiteral("OK"));
    downloadPane_.proceedButton->hide();
    SetPaneDefault(downloadPane_.cancelButton);
    downloadSpinner_ = MakeBusyBar(downloadPane_.widget);
    downloadAmountField_ = new QLabel(downloadPane_.widget);
    downloadPane_.layout->insertWidget(1, downloadSpinner_);
    downloadPane_.layout->insertWidget(2, downloadAmountField_);

    addPane(upToDatePane_, QStringLiteral("You have the newest version of ***."), QString(),
            QStringLiteral("OK"));
    addPane(checkFailPane_, QStringLiteral("*** could not look for a newer version."), QString(),
            QStringLiteral("OK"));
    checkFailReason_ = MakeReasonField(checkFailPane_.widget);
    checkFailPane_.layout->insertWidget(1, checkFailReason_);
    addPane(downloadFailPane_,
            QStringLiteral("The new version of *** could not be downloaded. No file was kept."), QString(),
            QStringLiteral("OK"));
    downloadFailReason_ = MakeReasonField(downloadFailPane_.widget);
    downloadFailPane_.layout->insertWidget(1, downloadFailReason_);
    // The message starts empty; reportDownloadResults writes it once the file's path and fate are
    // known.
    addPane(downloadedPane_, QString(), QString(), QStringLiteral("OK"));
    downloadedCommand_ = MakeCommandField(downloadedPane_.widget);
    downloadedPane_.layout->insertWidget(1, downloadedCommand_);
}

void KLAppUpdater::prepareMainPane() {
    autoCheckBox_->setChecked(autoCheck_);
    monthlyBox_->setChecked(checkMonthly_);
    // Set explicitly because toggled is emitted only on a change: if automatic checks are off and
    // the box is already unchecked, the handler does not run and the monthly box would stay
    // enabled.
    monthlyBox_->setEnabled(autoCheck_);
    window_->setPane(mainPane_.widget);
}

void KLAppUpdater::storeSettings() {
    KLUserDefaults::shared().setValue(Key(kAutoUpdateKey), autoCheck_);
    KLUserDefaults::shared().setValue(Key(kAutoUpdateMonthlyKey), checkMonthly_);
    KLUserDefaults::shared().sync();
}

// A tick is dropped while a worker runs or the window is open, so a background check cannot
// replace the pane the user is looking at.
void KLAppUpdater::autoCheckTimerFired() {
    if (currentDownload_ || window_->isVisible()) {
        return;
    }
    if (!UpdateCheckDue(lastCheckDate_, checkMonthly_, QDateTime::currentDateTime())) {
        return;
    }
    // With false, a background check opens the window only if it finds a new version.
    startCheck(false);
}

// If a silent check is running when the user asks, reportFailure_ goes from false to true and that
// check's result is shown. During a download checkRequest_ is false, so the request changes
// nothing.
void KLAppUpdater::startCheck(bool reportFailure) {
    if (currentDownload_) {
        // The user's request joins the check that runs, so its result, whatever it is, is shown.
        reportFailure_ = reportFailure_ || (checkRequest_ && reportFailure);
        return;
    }
    updatePath_.reset();
    checkRequest_ = true;
    success_ = false;
    reportFailure_ = reportFailure;
    startWorker(KLAppUpdaterThread::forCheck(WebSiteAddress(), g_appVersionString),
                [this](KLAppUpdaterThread* done) { workerCompleted(done); });
}

// The pane on show decides what the button does: start a check, start the download, or, on a pane
// that only reports, close the window.
void KLAppUpdater::proceed() {
    QWidget* pane = window_->currentPane();
    if (pane == mainPane_.widget) {
        window_->setPane(checkingPane_.widget);
        checkSpinner_->setRange(0, 0);
        startCheck(true);
    } else if (pane == availablePane_.widget && updatePath_) {
        // A range of 0 to 0 makes the bar a busy indicator until reportDownloadProgress sets a
        // real maximum.
        downloadSpinner_->setRange(0, 0);
        downloadSpinner_->setValue(0);
        downloadAmountField_->clear();
        window_->setPane(downloadPane_.widget);
        success_ = false;
        checkRequest_ = false;
        reportFailure_ = true;
        startWorker(
            KLAppUpdaterThread::forDownload(*updatePath_),
            [this](KLAppUpdaterThread* done) { workerCompleted(done); },
            [this] { reportDownloadProgress(); });
    } else {
        window_->endModal();
    }
}

// Everything needed is copied out of the worker before dropWorker, and the worker is not touched
// after it. updatePath_ changes meaning here: after a check it is the address to download, after a
// download the path of the saved file.
void KLAppUpdater::workerCompleted(KLAppUpdaterThread* worker) {
    success_ = worker->wasSuccessful();
    failureReason_ = worker->failureReason();
    // A failed download leaves no address behind that could pass for a file.
    updatePath_ = success_ ? worker->downloadPath() : std::nullopt;
    if (success_) {
        if (checkRequest_) {
            versionPath_ = worker->versionPath();
        }
    }
    dropWorker(worker);
    if (!success_ && !reportFailure_) {
        return;
    }
    if (checkRequest_) {
        reportCheckResults();
    } else {
        reportDownloadResults();
    }
}

void KLAppUpdater::reportCheckResults() {
    if (success_) {
        // Stored before any early return, so a silent check that finds nothing still counts. A
        // failed check leaves the old time, and the next tick may try again.
        lastCheckDate_ = QDateTime::currentSecsSinceEpoch();
        KLUserDefaults::standard().setValue(Key(kLastUpdateCheckKey), QString::number(*lastCheckDate_));
        KLUserDefaults::standard().sync();
    }
    const CheckerPane* pane = nullptr;
    if (updatePath_) {
        QString text = availableStringCopy_;
        availablePane_.message->setText(
            text.replace(text.indexOf(QStringLiteral("###")), 3, VersionText(versionPath_)));
        // A new version is shown even for a silent check; the other outcomes need reportFailure_.
        pane = &availablePane_;
    } else if (!reportFailure_) {
        return;
    } else if (success_) {
        pane = &upToDatePane_;
    } else {
        checkFailReason_->setText(failureReason_);
        pane = &checkFailPane_;
    }
    window_->setPane(pane->widget);
    // A check the user started already has the window open; one started by the timer must open it.
    if (!window_->isVisible()) {
        window_->showModal();
    }
}

void KLAppUpdater::reportDownloadResults() {
    if (!updatePath_) {
        downloadFailReason_->setText(failureReason_);
        window_->setPane(downloadFailPane_.widget);
        return;
    }
    // Without a handler the file counts as not handed over, and the text then tells the user how
    // to go on alone.
    const bool handedOver = fileHandler_ && fileHandler_(*updatePath_);
    if (!handedOver) {
        LogString(QStringLiteral("No program could be found to open the download %1").arg(*updatePath_));
    }
    downloadedPane_.message->setText(DownloadedText(*updatePath_, handedOver));
    ShowCommand(downloadedCommand_, InstallCommand(*updatePath_));
    window_->setPane(downloadedPane_.widget);
}

// Reads currentDownload_ without a test, so it may run only while the worker is held. With 1572864
// of 6291456 bytes done the text is “1.50 MB of 6.00 MB”; with no known total it is “1.50 MB” and
// the bar stands at 30 percent of kUnknownTotal.
void KLAppUpdater::reportDownloadProgress() {
    const int64_t done = currentDownload_->doneLength();
    const int64_t total = currentDownload_->totalLength();
    downloadAmountField_->setText(total > 0
                                      ? QStringLiteral("%1 MB of %2 MB")
                                            .arg(double(done) / kMegabyte, 0, 'f', 2)
                                            .arg(double(total) / kMegabyte, 0, 'f', 2)
                                      : QStringLiteral("%1 MB").arg(double(done) / kMegabyte, 0, 'f', 2));
    const int maximum = total > 0 ? int(total) : kUnknownTotal;
    if (downloadSpinner_->maximum() != maximum) {
        downloadSpinner_->setRange(0, maximum);
    }
    // QProgressBar ignores values above its maximum, so the count is capped to let the bar fill.
    downloadSpinner_->setValue(int(std::min<int64_t>(done, maximum)));
}

// The file is shown in its folder in either case, but for a deb package only the attempt to open
// it decides the result.
bool KLAppUpdater::HandOverDownload(const QString& path) {
    const bool shown = ShowInFinder(path);
    if (QFileInfo(path).suffix() == QLatin1String("deb")) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    return shown;
}
