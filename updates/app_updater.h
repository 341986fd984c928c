#pragma once

#include "updates/app_version.h"
#include "updates/checker_controller.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// Settings of the update check.
inline constexpr const char kAutoUpdateKey[] = "com.harrowmint.shared.autoUpdate";                // shared
inline constexpr const char kAutoUpdateMonthlyKey[] = "com.harrowmint.shared.autoUpdateMonthly";  // shared
inline constexpr const char kLastUpdateCheckKey[] = "com.harrowmint.shared.lastUpdateCheck";  // application

// The update check's window and schedule: checks the maker's downloads page
// (the "kl.webSite" setting) for a newer version on request, or weekly or
// monthly when the user turned that on, downloads it into the Downloads folder
// and hands the verified file to the desktop. Nothing is ever run, unpacked or
// installed by the program itself. Failures are shown only when the user asked.
class KLAppUpdater : public KLCheckerController {
    Q_OBJECT
  public:
    // The application's checker, made on first use (main thread).
    static KLAppUpdater& sharedInstance();

    KLAppUpdater();

    // Checks when the last successful check is old enough; nothing while a
    // transfer runs or the window is shown.
    void autoCheckTimerFired() override;
    // A check of the downloads page; failures shown when reportFailure.
    // While a check runs, a request with reportFailure joins it instead.
    void startCheck(bool reportFailure);
    void proceed() override;

    // Where a verified download goes: revealed in the file manager, and a
    // .deb opened with the desktop's software installer. YES when a program
    // took it (the installer for a .deb, else the file manager); NO when
    // none could be found. Tests replace it.
    using FileHandler = std::function<bool(const QString& path)>;
    void setFileHandler(FileHandler handler) { fileHandler_ = std::move(handler); }
    static bool HandOverDownload(const QString& path);

    // --- State
    bool checkMonthly() const { return checkMonthly_; }
    const std::optional<int64_t>& lastCheckDate() const { return lastCheckDate_; }
    const std::optional<QString>& updatePath() const { return updatePath_; }
    const AppVersion& versionPath() const { return versionPath_; }

    // --- Panes
    QWidget* mainPane() const { return mainPane_.widget; }
    QWidget* checkingPane() const { return checkingPane_.widget; }
    QWidget* availablePane() const { return availablePane_.widget; }
    QWidget* downloadPane() const { return downloadPane_.widget; }
    QWidget* upToDatePane() const { return upToDatePane_.widget; }
    QWidget* checkFailPane() const { return checkFailPane_.widget; }
    QWidget* downloadFailPane() const { return downloadFailPane_.widget; }
    QWidget* downloadedPane() const { return downloadedPane_.widget; }
    QCheckBox* autoCheckBox() const { return autoCheckBox_; }
    QCheckBox* monthlyBox() const { return monthlyBox_; }
    QLabel* availableField() const { return availablePane_.message; }
    QLabel* checkFailReasonField() const { return checkFailReason_; }
    QLabel* downloadFailReasonField() const { return downloadFailReason_; }
    QLabel* downloadedField() const { return downloadedPane_.message; }
    // The command that installs the downloaded package.
    QLineEdit* downloadedCommandField() const { return downloadedCommand_; }
    QProgressBar* downloadSpinner() const { return downloadSpinner_; }
    QLabel* downloadAmountField() const { return downloadAmountField_; }

  protected:
    void prepareMainPane() override;
    void storeSettings() override;
    void willCancel() override { updatePath_.reset(); }

  private:
    void buildPanes();
    void workerCompleted(KLAppUpdaterThread* worker);
    void reportCheckResults();
    void reportDownloadResults();
    void reportDownloadProgress();

    std::optional<QString> updatePath_;
    AppVersion versionPath_;
    bool checkRequest_ = false;
    bool reportFailure_ = false;
    bool success_ = false;
    QString failureReason_;
    bool checkMonthly_ = false;
    std::optional<int64_t> lastCheckDate_;
    FileHandler fileHandler_ = &KLAppUpdater::HandOverDownload;

    CheckerPane mainPane_, checkingPane_, availablePane_, downloadPane_, upToDatePane_, checkFailPane_,
        downloadFailPane_, downloadedPane_;
    QCheckBox* autoCheckBox_ = nullptr;
    QCheckBox* monthlyBox_ = nullptr;
    QString availableStringCopy_;
    QLabel* checkFailReason_ = nullptr;
    QLabel* downloadFailReason_ = nullptr;
    QProgressBar* checkSpinner_ = nullptr;
    QProgressBar* downloadSpinner_ = nullptr;
    QLineEdit* downloadedCommand_ = nullptr;
    QLabel* downloadAmountField_ = nullptr;
};
