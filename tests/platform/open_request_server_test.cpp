/*
 * Checks the hand-over of file paths between two servers of the same name, the refusal of a second
 * listener, and the way arguments become absolute paths. The hand-over needs two threads: the
 * sender blocks in one while the other runs the event loop that serves it.
 */
#include "platform/open_request_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// The process id separates test processes, and rand() separates the names within one.
QString UniqueName() {
    return QStringLiteral("pennyroll-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(rand());
}

TEST(OpenRequestServer, SecondLaunchHandsItsPathsToTheFirst) {
    const QString name = UniqueName();
    KLOpenRequestServer first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    first.setHandler([&](const QStringList& paths) { received = paths; });

    // The client blocks, so it runs on its own thread while this one serves.
    std::atomic<bool> handed{false};
    // Kept apart from the result: a failed hand-over leaves "handed" false, and a loop waiting on
    // that would never end.
    std::atomic<bool> done{false};
    std::thread client([&] {
        KLOpenRequestServer second(name);
        handed =
            second.sendToRunningInstance({QStringLiteral("/tmp/a.HMpennyroll"), QStringLiteral("/tmp/b é")});
        done = true;
    });
    while (!done) {
        // Handles events for at most about 10 ms at a time, so that "done" is looked at again
        // soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A thread that is still joinable when destroyed ends the program, so the join comes before
    // the checks.
    client.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, (QStringList{QStringLiteral("/tmp/a.HMpennyroll"), QStringLiteral("/tmp/b é")}));
}

TEST(OpenRequestServer, NoRunningCopyMeansTheLaunchGoesOn) {
    KLOpenRequestServer lone(UniqueName());
    EXPECT_FALSE(lone.sendToRunningInstance({QStringLiteral("/x")}, 200));
}

TEST(OpenRequestServer, OnlyOneCopyListens) {
    const QString name = UniqueName();
    KLOpenRequestServer first(name);
    ASSERT_TRUE(first.listen());
    KLOpenRequestServer second(name);
    EXPECT_FALSE(second.listen());
}

TEST(OpenRequestServer, ArgumentsBecomeAbsoluteCleanPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("r.HMpennyroll")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), dir.filePath(QStringLiteral("link.HMpennyroll"))));

    // Existing files come back with links resolved, the temporary folder's own path included.
    const QString canonicalDir = QDir(dir.path()).canonicalPath();
    const QStringList paths = KLOpenRequestServer::absolutePaths(
        {QStringLiteral("./sub/../r.HMpennyroll"), QStringLiteral("link.HMpennyroll"),
         QStringLiteral("missing.txt"), QString()},
        dir.path());
    // The first two arguments name the same file and both stay in the list. The missing file is
    // only made absolute and cleaned, and the empty argument gives no entry.
    EXPECT_EQ(paths, (QStringList{canonicalDir + QStringLiteral("/r.HMpennyroll"),
                                  canonicalDir + QStringLiteral("/r.HMpennyroll"),
                                  QDir::cleanPath(dir.path() + QStringLiteral("/missing.txt"))}));
}

}  // namespace
