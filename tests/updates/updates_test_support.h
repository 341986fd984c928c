#pragma once

#include "tests/updates/https_test_server.h"
#include "updates/updater_thread.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// A route answering the body with the status.
TestRoute Page(const QByteArray& body, int status = 200);

// A settings key as the settings take it.
QString Key(const char* key);

// The pane's button with that title (a test failure when there is none).
QPushButton* Button(QWidget* pane, const QString& title);

// Runs the event loop until the condition holds or the time is up; YES when it holds.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

// Delivers every event and queued call posted so far, so that a check that
// something did not happen looks at what the code did, not at how long it had.
void DeliverPostedWork();

// One environment variable set for the test's time.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
};

// What a worker reported, copied when it completed.
struct WorkerOutcome {
    bool completed = false;
    int completions = 0;
    bool success = false;
    std::optional<QString> downloadPath;
    AppVersion version;
    QByteArray page;
    QString reason;
    int64_t doneLength = 0;
    int64_t totalLength = 0;
    int progressReports = 0;
};

// Starts the worker, waits for its completion and for its thread to end.
WorkerOutcome RunWorker(KLAppUpdaterThread* worker);

// The files in a folder (hidden ones too), sorted.
QStringList FilesIn(const QString& folder);

// A server with the site address setting pointed at it, short limits, the
// running version 1.0.0, and empty Downloads and temporary folders.
// Transfer timeouts short enough for a test that waits for one to pass.
void UseShortTransferTimeouts();

class UpdatesTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    QString downloadsFolder() const;
    QString temporaryFolder() const;
    // The server's address as the site setting.
    void pointSiteAt(const HttpsTestServer& server);

    std::unique_ptr<HttpsTestServer> server_;
    QString savedVersion_;
    TransferLimits savedLimits_;
};

}  // namespace testing_support
