/*
 * Runs open-request servers against each other inside one process to check how a launch hands its
 * file paths to a copy that already listens, and when the name becomes free for a new one. The
 * hand-over tests share a pattern: one server listens on a fresh socket path, a request is sent to
 * that path, and the event loop runs so that the handler can store what came. The folder and
 * socket tests work on real files with set modes and owners, because the choice of place depends
 * on who owns an entry and who may enter it.
 */
#include "platform/lifecycle/open_request_server.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QLocalServer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a full path, so that tests can pass it to file calls such as chown as well as to a server.
// The process id keeps test processes that run side by side apart, which rand() alone would not:
// unseeded, it yields the same sequence in each process.
QString UniqueName() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
        .filePath(QStringLiteral("pennyroll-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(rand()));
}

// Uses lstat so that a link is judged itself and not by its target. A path that can't be read
// gives -1, which equals no permission value, so a missing folder fails a comparison with 0700.
int Mode(const QString& path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

TEST(OpenRequestServer, SecondLaunchHandsItsPathsToTheFirst) {
    const QString name = UniqueName();
    KLOpenRequestServer first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    first.setHandler([&](const QStringList& paths) { received = paths; });

    const bool handed = testing_support::HandOverToRunningCopy(
        name, {QStringLiteral("/tmp/a.HMpennyroll"), QStringLiteral("/tmp/b é")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, (QStringList{QStringLiteral("/tmp/a.HMpennyroll"), QStringLiteral("/tmp/b é")}));
}

// The running copy opens the files from its event loop, where an alert about
// a bad file may run a nested loop that deletes the finished connection.
TEST(OpenRequestServer, HandlerMayRunAnEventLoopThatDeletesTheConnection) {
    const QString name = UniqueName();
    KLOpenRequestServer first(name);
    ASSERT_TRUE(first.listen());
    QList<QStringList> received;
    first.setHandler([&](const QStringList& paths) {
        received.append(paths);
        QEventLoop alert;
        // Ends the nested loop after 100 ms; without it alert.exec() would never return.
        QTimer::singleShot(100, &alert, &QEventLoop::quit);
        alert.exec();
        // Deferred deletions normally wait until control is back in an outer loop. Sending them
        // here, for all objects, forces them while the handler is still on the stack, which is the
        // moment under test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    EXPECT_TRUE(testing_support::HandOverToRunningCopy(name, {QStringLiteral("/tmp/bad.HMpennyroll")}));
    EXPECT_TRUE(testing_support::HandOverToRunningCopy(name, {QStringLiteral("/tmp/good.HMpennyroll")}));
    // The second request may still be on its way when the hand-over returns, so the count is
    // waited for before received[1] is read.
    ASSERT_TRUE(testing_support::BecomesEqual([&] { return received.size(); }, 2));
    EXPECT_EQ(received[1], QStringList{QStringLiteral("/tmp/good.HMpennyroll")});
    EXPECT_TRUE(first.isListening());
}

// A launch while a copy quits, as the rest of the quit runs (saving the
// session, ending transfers): the quitting copy answers no request any more,
// so the launch must find the name free, listen itself and open its window.
TEST(OpenRequestServer, AQuittingCopyGivesTheNameUpBeforeTheRestOfItsQuit) {
    const QString name = UniqueName();
    auto quitting = std::make_unique<KLOpenRequestServer>(name);
    ASSERT_TRUE(quitting->listen());
    KLOpenRequestServer launched(name);
    bool handedOver = true;
    bool listened = false;
    // Declared last so that it is destroyed first: its connection then ends before the locals that
    // the lambda captures by reference.
    QObject restOfTheQuit;
    // Qt calls slots in the order they were connected, so this one runs after anything connected
    // to the signal while the two servers were built and the first began to listen.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &restOfTheQuit, [&] {
        handedOver = launched.sendToRunningInstance({QStringLiteral("/tmp/a.HMpennyroll")});
        listened = launched.listen();
    });
    // A quit before exec() would have no effect, so it is posted to run as soon as the loop
    // starts. Leaving the loop is what emits aboutToQuit.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(quitting->isListening());
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(listened);
    // Nor does the quitting copy take the name from the launch as it goes.
    quitting.reset();
    EXPECT_TRUE(testing_support::HandOverToRunningCopy(name, {QStringLiteral("/tmp/b.HMpennyroll")}));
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

TEST(OpenRequestServer, DefaultSocketLivesInThePrivateRuntimeFolder) {
    const QString path = KLOpenRequestServer::defaultSocketPath();
    EXPECT_EQ(QFileInfo(path).path(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".socket")));
}

// Where the socket goes: the runtime folder when only the user can enter it,
// else a private folder of the user's own below the temporary folder.
struct SocketFolderCase {
    const char* name;
    int runtimeMode;       // -1: no runtime folder
    const char* expected;  // "runtime" or "own"
};

class SocketFolderTest : public testing::TestWithParam<SocketFolderCase> {};

TEST_P(SocketFolderTest, PicksAFolderNobodyElseCanEnter) {
    const SocketFolderCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const uid_t me = getuid();
    QString runtime;
    if (c.runtimeMode >= 0) {
        runtime = dir.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        // The mode is set explicitly because the one mkpath gives depends on the umask of the
        // process.
        ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), c.runtimeMode), 0);
    }
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // Only the parent is created here. The folder itself must come from socketFolder, and
    // Mode(own) would be -1 if it did not.
    const QString own = QDir(temporary).filePath(QStringLiteral("com.harrowmint.pennyroll-%1").arg(me));
    const QString folder = KLOpenRequestServer::socketFolder(runtime, temporary, me);

    // Compares the text; comparing the two char pointers would only compare addresses.
    if (QLatin1String(c.expected) == QLatin1String("runtime")) {
        EXPECT_EQ(folder, runtime);
    } else {
        EXPECT_EQ(folder, own);
        EXPECT_EQ(Mode(own), 0700);
    }
}

// Mode 0755 lets others enter but not write, and that alone is enough to pass the runtime folder
// over in favour of the user's own one.
INSTANTIATE_TEST_SUITE_P(Cases, SocketFolderTest,
                         testing::Values(SocketFolderCase{"PrivateRuntime", 0700, "runtime"},
                                         SocketFolderCase{"NoRuntime", -1, "own"},
                                         SocketFolderCase{"RuntimeOthersMayEnter", 0755, "own"},
                                         SocketFolderCase{"RuntimeOthersMayWrite", 0777, "own"}),
                         [](const testing::TestParamInfo<SocketFolderCase>& info) {
                             // The name becomes part of the test's name, where only letters,
                             // digits and underscores are allowed.
                             return std::string(info.param.name);
                         });

TEST(OpenRequestServer, FoldersOfSomeoneElseAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Someone else is played by another user id, so no test needs root.
    const uid_t other = getuid() + 1;
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    chmod(QFile::encodeName(runtime).constData(), 0700);
    // The runtime folder and the fallback folder both belong to this user,
    // not to the asker.
    const QString temporary = dir.filePath(QStringLiteral("tmp"));
    // With the fallback path already taken by a folder of the wrong owner, socketFolder has no
    // place left and answers with an empty string.
    ASSERT_TRUE(
        QDir().mkpath(QDir(temporary).filePath(QStringLiteral("com.harrowmint.pennyroll-%1").arg(other))));
    // The mode is 0700, so the owner is the only ground for refusal.
    EXPECT_FALSE(KLOpenRequestServer::isPrivateFolder(runtime, other));
    EXPECT_EQ(KLOpenRequestServer::socketFolder(runtime, temporary, other), QString());
}

TEST(OpenRequestServer, OwnFolderThatOthersMayEnterIsClosedAndALinkRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString temporary = dir.path();
    const QString own = QDir(temporary).filePath(QStringLiteral("com.harrowmint.pennyroll-%1").arg(getuid()));
    ASSERT_TRUE(QDir().mkpath(own));
    chmod(QFile::encodeName(own).constData(), 0777);
    // An empty runtime path leaves only the fallback. The folder exists with mode 0777 and belongs
    // to the user, so it is kept and narrowed to 0700.
    EXPECT_EQ(KLOpenRequestServer::socketFolder({}, temporary, getuid()), own);
    EXPECT_EQ(Mode(own), 0700);

    ASSERT_TRUE(QDir(own).removeRecursively());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The target is private and the user's own, so the link can be refused only for being a link.
    chmod(QFile::encodeName(elsewhere).constData(), 0700);
    ASSERT_TRUE(QFile::link(elsewhere, own));
    EXPECT_EQ(KLOpenRequestServer::socketFolder({}, temporary, getuid()), QString());
}

TEST(OpenRequestServer, SocketOfSomeoneElseIsNeitherUsedNorReplaced) {
    const QString name = UniqueName();
    QLocalServer taker;
    ASSERT_TRUE(taker.listen(name));
    EXPECT_TRUE(KLOpenRequestServer::isUsableSocket(name, getuid()));
    EXPECT_FALSE(KLOpenRequestServer::isUsableSocket(name, getuid() + 1));
    // A path where nothing exists counts as usable, since a first launch has to create its socket
    // there.
    EXPECT_TRUE(KLOpenRequestServer::isUsableSocket(name + QStringLiteral(".missing"), getuid()));
    QFile plain(UniqueName());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The owner is right here; the file is refused because it is not a socket.
    EXPECT_FALSE(KLOpenRequestServer::isUsableSocket(plain.fileName(), getuid()));

    // The checks above have run by now, even though the test is then reported as skipped.
    if (getuid() != 0) {
        GTEST_SKIP() << "handing a socket to another user needs root";
    }
    ASSERT_EQ(chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
    bool connected = false;
    QObject::connect(&taker, &QLocalServer::newConnection, [&] { connected = true; });
    KLOpenRequestServer launch(name);
    EXPECT_FALSE(launch.sendToRunningInstance({QStringLiteral("/tmp/secret.HMpennyroll")}, 200));
    EXPECT_FALSE(launch.listen());
    // The taker reports a connection from the event loop, so without this step the flag would stay
    // false even if the launch had connected.
    QCoreApplication::processEvents();
    EXPECT_FALSE(connected);
    EXPECT_TRUE(QFileInfo::exists(name));
}

TEST(OpenRequestServer, ArgumentsBecomeAbsoluteCleanPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("r.HMpennyroll")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), dir.filePath(QStringLiteral("link.HMpennyroll"))));

    // The temporary folder may itself lie below a link, so the expected paths of existing files
    // start from its resolved form.
    const QString canonicalDir = QDir(dir.path()).canonicalPath();
    // The folder "sub" does not exist, so "sub/.." has to be folded as text. The link resolves to
    // r.HMpennyroll and the repeated path is kept, a missing file stays as a cleaned absolute
    // path, and the empty argument is dropped: four arguments give three paths.
    const QStringList paths = KLOpenRequestServer::absolutePaths(
        {QStringLiteral("./sub/../r.HMpennyroll"), QStringLiteral("link.HMpennyroll"),
         QStringLiteral("missing.txt"), QString()},
        dir.path());
    EXPECT_EQ(paths, (QStringList{canonicalDir + QStringLiteral("/r.HMpennyroll"),
                                  canonicalDir + QStringLiteral("/r.HMpennyroll"),
                                  QDir::cleanPath(dir.path() + QStringLiteral("/missing.txt"))}));
}

}  // namespace
