#pragma once

#include "shell/app/document_app_delegate.h"

#include <QString>

#include <functional>

#include <memory>

class PRDocument;
class PRWindowController;

// The register application's delegate: the register's start-up work (money
// format, file vocabulary, save type, the date of new rows, the first-run
// migration), register windows for files and untitled documents, the key of
// the reopen list, the preferences saved at quit, and the application's
// commands for page setup and the preferences.
class PRAppController : public KLDocumentAppDelegate {
    Q_OBJECT
  public:
    // The user-defaults keys it reads and writes.
    static constexpr char kRunKey[] = "hmpennyroll.run2";
    static constexpr char kOldOpenDocKey[] = "com.harrowmint.pennyroll.openDoc";
    static constexpr char kOpenFilesKey[] = "hmpennyroll.openFiles";

    // The one application controller; null when one exists already.
    static std::unique_ptr<PRAppController> create();
    // The one made, or null.
    static PRAppController* sharedInstance();
    ~PRAppController() override;

    // YES on the first launch of this version.
    bool firstV2Run() const { return firstV2Run_; }

    void preliminaryInit() override;
    QString reopenFilesKey() const override { return QString::fromLatin1(kOpenFilesKey); }
    void initOnLaunch() override;
    QMainWindow* openUntitled(const QString& tabIdentifier) override;
    QMainWindow* openFileWithTabIdentifier(const QString& path, const QString& tabIdentifier) override;
    QMainWindow* openRecoveredCopy(const RecoveryCopy& copy, const QString& filePath,
                                   const QString& tabIdentifier, QString* reason) override;
    // Before quitting: every register window commits the cell being edited.
    bool normalize() override;
    void prepareToQuit() override;
    bool hasAboutString() const override { return true; }
    QString aboutString() const override;
    KLMenuBarSpec menuBarSpec() const override;

    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;

    void runPageLayout();
    void showPreferences();

  private:
    PRAppController() = default;
    // The main window when it shows a blank untitled register, for a file to
    // load into.
    PRWindowController* blankMainController() const;
    void showWindow(PRWindowController& controller, const QString& tabIdentifier);
    // A register window whose document `load` fills: the blank main window,
    // else a new one, which goes again when the document can't be loaded.
    QMainWindow* openLoaded(const QString& tabIdentifier, const std::function<bool(PRDocument&)>& load);

    bool firstV2Run_ = false;
};
