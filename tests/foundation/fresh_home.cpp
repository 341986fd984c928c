// Under CTest every test runs in a process of its own, in a new private HOME.
// Run as one process, the tests would meet each other's log file, trash and
// folders: before each test the log file is closed and HOME emptied again, so
// each test starts as it does alone.
#include "foundation/log_files/logger.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class FreshHome : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        KLLogger::sharedInstance().shutDown();
        QDir home = QDir::home();
        const QStringList kept = {QStringLiteral(".runtime"), QStringLiteral("tmp")};
        for (const QFileInfo& entry :
             home.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (kept.contains(entry.fileName())) {
                continue;
            }
            if (entry.isDir() && !entry.isSymLink()) {
                QDir(entry.filePath()).removeRecursively();
            } else {
                QFile::remove(entry.filePath());
            }
        }
    }
};

const bool g_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    return true;
}();

}  // namespace
