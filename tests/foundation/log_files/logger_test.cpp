/*
 * Drives the process-wide logger and judges it by what reaches the disk, the open descriptors and
 * the system log. Tests prepare the log file or its folder, log messages, then read the file back;
 * where the log can't be written, an interceptor collects what goes to the system log. The logger
 * keeps its file open between messages, so a test that moves the log's place closes it first.
 * Tests that count the whole file's lines rely on starting without a log. Interceptors hold
 * references to locals and are removed before those go away.
 */
#include "foundation/log_files/logger.h"

#include "platform/base/linux_paths.h"
#include "platform/base/system_log.h"
#include "tests/foundation/log_files/log_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using log_test::LoggedMessages;
using log_test::ReadLog;
using log_test::WriteLog;

// Prefix "YYYY-MM-DD hh:mm:ss com.harrowmint.pennyroll ".
constexpr qsizetype kPrefixBytes = 45;

KLLogger& Logger() {
    return KLLogger::sharedInstance();
}

// Thread and index make a message unique within its writer, as in "thread 3.17", so a lost message
// can be told from one written twice.
QByteArray Message(const char* who, int thread, int index) {
    return QByteArray(who) + ' ' + QByteArray::number(thread) + '.' + QByteArray::number(index);
}

// Each of `threads` threads logs `messages` distinct messages at once.
void WriteFromThreads(int threads, int messages) {
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t, messages] {
            for (int i = 0; i < messages; ++i) {
                Logger().logString(QString::fromLatin1(Message("thread", t, i)));
            }
        });
    }
    // A std::thread destroyed while still joinable ends the program. The join also means that all
    // messages are logged before the caller reads the file.
    for (std::thread& writer : writers) {
        writer.join();
    }
}

// Every descriptor this process holds on the log file.
std::vector<int> LogDescriptors() {
    std::vector<int> descriptors;
    // The links in /proc/self/fd name resolved paths, so the log's path is resolved too before
    // comparing.
    const QString target = QFileInfo(KLLogger::logFilePath()).canonicalFilePath();
    const QDir folder(QStringLiteral("/proc/self/fd"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(folder.filePath(name)).symLinkTarget() == target) {
            descriptors.push_back(name.toInt());
        }
    }
    return descriptors;
}

using testing_support::FileSizeLimit;

TEST(Logger, FirstMessageMakesThePrivateFileAndOneLine) {
    // The logger has to make this folder itself, so an earlier message in the same home would
    // spoil the test.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(KLLogger::logFilePath()).path()));
    // The stamp drops the milliseconds: a message logged at 10:00:05.900 reads back as
    // 10:00:05.000, before the time taken here, hence the second of slack.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    Logger().logString(QStringLiteral("hello 100% %@ %s"));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(
        KLLogger::logFilePath(),
        QDir::homePath() + QStringLiteral("/.local/state/Harrowmint/Logs/com.harrowmint.pennyroll.log"));

    const QByteArray content = ReadLog();
    // 45 bytes of prefix, 16 of message and the line feed make 62; the percent signs count as
    // plain characters, as nothing is formatted.
    ASSERT_EQ(content.size(), kPrefixBytes + 16 + 1);
    const QDateTime stamp =
        QDateTime::fromString(QString::fromLatin1(content.left(19)), "yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(stamp >= before && stamp <= after) << content.constData();
    EXPECT_EQ(content.mid(19), " com.harrowmint.pennyroll hello 100% %@ %s\n");

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(KLLogger::logFilePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::vector<int> descriptors = LogDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_TRUE(::fcntl(descriptors[0], F_GETFD) & FD_CLOEXEC);
}

TEST(Logger, AppendsToAnExistingFileAndKeepsMessagesAsGiven) {
    ASSERT_TRUE(WriteLog("2024-03-05 07:08:09 com.harrowmint.pennyroll earlier\n"));
    Logger().logString(QString());
    Logger().logString(QStringLiteral("frames\n   one\n   two"));
    const QList<QByteArray> lines = ReadLog().split('\n');
    // Six pieces: the earlier line, the bare prefix of the empty message, the three lines of the
    // second message and the empty piece after the final line feed.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "2024-03-05 07:08:09 com.harrowmint.pennyroll earlier");
    EXPECT_EQ(lines[1].size(), kPrefixBytes);
    EXPECT_TRUE(lines[1].endsWith(" com.harrowmint.pennyroll "));
    EXPECT_TRUE(lines[2].endsWith(" com.harrowmint.pennyroll frames"));
    EXPECT_EQ(lines.mid(3), (QList<QByteArray>{"   one", "   two", ""}));
}

// A log of existingSize bytes before one more message, and whether that message has the older half
// cut off.
struct CapCase {
    const char* name;
    qsizetype existingSize;
    bool cut;
};

// Names the case in test listings.
void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

class LoggerCapTest : public testing::TestWithParam<CapCase> {};

TEST_P(LoggerCapTest, CutsOnlyFromTheCapOn) {
    const QByteArray existing = log_test::NumberedLines(GetParam().existingSize);
    ASSERT_TRUE(WriteLog(existing));
    Logger().logString(QStringLiteral("next"));
    const QByteArray content = ReadLog();
    constexpr qsizetype kLineBytes = kPrefixBytes + 4 + 1;
    ASSERT_TRUE(content.endsWith(" com.harrowmint.pennyroll next\n"));
    const QByteArray kept = content.left(content.size() - kLineBytes);
    if (GetParam().cut) {
        // Cut just past the first line feed after the middle.
        EXPECT_LE(kept.size(), existing.size() / 2);
        // Filler line feeds are 13 bytes apart. For 4194304 bytes the first one from the middle,
        // 2097152, on is byte 2097159, so the kept part starts at 2097160 and has 2097144 bytes.
        EXPECT_GT(kept.size(), existing.size() / 2 - 13);
        EXPECT_TRUE(kept.startsWith("line "));
        EXPECT_TRUE(existing.endsWith(kept));
    } else {
        EXPECT_EQ(kept, existing);
    }
}

// The size before the append decides: with 4194303 bytes nothing is cut, though the 50-byte line
// then takes the file past 4194304.
INSTANTIATE_TEST_SUITE_P(Sizes, LoggerCapTest,
                         testing::Values(CapCase{"AtTheCap", 4194304, true},
                                         CapCase{"OneByteBelow", 4194303, false},
                                         CapCase{"PastTheCap", 4194304 + 5000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Logger, ThreadsWriteEveryMessageOnItsOwnLine) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 150;
    WriteFromThreads(kThreads, kMessages);
    const QList<QByteArray> messages = LoggedMessages();
    EXPECT_EQ(messages.size(), kThreads * kMessages);
    // The list's size shows that no messages are missing or run together, the set's that none is
    // doubled, and the line feed count that no stray lines came in.
    EXPECT_EQ(QSet<QByteArray>(messages.begin(), messages.end()).size(), kThreads * kMessages);
    EXPECT_EQ(ReadLog().count('\n'), kThreads * kMessages);
}

TEST(Logger, ClosingWhileOtherThreadsWriteLosesNothing) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 150;
    std::atomic<bool> writing{true};
    std::thread closer([&] {
        while (writing.load()) {
            // A close can fall between two messages of a writer, whose next one then has to reopen
            // the file and append; a truncating reopen would lose earlier lines.
            Logger().shutDown();
            std::this_thread::yield();
        }
    });
    WriteFromThreads(kThreads, kMessages);
    // The flag falls after the writers are done, so closing goes on throughout their work, and
    // before the join, which would otherwise wait forever.
    writing.store(false);
    closer.join();
    EXPECT_EQ(LoggedMessages().size(), kThreads * kMessages);
}

TEST(Logger, ThreadsCrossingTheCapLeaveWholeLines) {
    // Leaves 1300 bytes of room. A logged line here has 56 to 58 bytes, so the cap is reached
    // within the first 24 of 800 messages, while the threads are still writing.
    ASSERT_TRUE(WriteLog(log_test::NumberedLines(KLLogger::kSizeCap - 13 * 100)));
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    WriteFromThreads(kThreads, kMessages);
    const QByteArray content = ReadLog();
    EXPECT_LT(content.size(), static_cast<qsizetype>(KLLogger::kSizeCap / 2) + kThreads * kMessages * 64);
    EXPECT_TRUE(content.startsWith("line "));
    EXPECT_TRUE(log_test::OnlyWholeLines(content));
    const QList<QByteArray> messages = LoggedMessages();
    // No message is lost to the cut because they lie at the end of the file, in the half that is
    // kept.
    EXPECT_EQ(QSet<QByteArray>(messages.begin(), messages.end()).size(), kThreads * kMessages);
}

TEST(Logger, TwoRunningCopiesDoNotOverwriteEachOther) {
    constexpr int kMessages = 400;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit so that it neither returns into the test runner nor runs the
    // exit handlers it inherited.
    if (child == 0) {
        for (int i = 0; i < kMessages; ++i) {
            Logger().logString(QString::fromLatin1(Message("child", 0, i)));
        }
        ::_exit(0);
    }
    for (int i = 0; i < kMessages; ++i) {
        Logger().logString(QString::fromLatin1(Message("parent", 0, i)));
    }
    int status = 0;
    // The child may still be writing when the parent has finished, so the file is read after it
    // ends.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const QList<QByteArray> messages = LoggedMessages();
    EXPECT_EQ(messages.size(), 2 * kMessages);
    EXPECT_EQ(QSet<QByteArray>(messages.begin(), messages.end()).size(), 2 * kMessages);
    EXPECT_EQ(ReadLog().count('\n'), 2 * kMessages);
}

TEST(Logger, FailedAppendTakesBackThePartialLine) {
    ASSERT_TRUE(WriteLog("old line\n"));
    {
        // Room for the nine bytes there and 20 more, less than the 45-byte prefix, so the append
        // stops inside the line.
        const FileSizeLimit limit(9 + 20);
        Logger().logString(QStringLiteral("lost to the full disk"));
    }
    EXPECT_EQ(ReadLog(), "old line\n");
    Logger().logString(QStringLiteral("after"));
    const QByteArray content = ReadLog();
    // The "2" is the first digit of the new stamp's year, straight after the old line feed:
    // nothing of the failed line is left between.
    EXPECT_TRUE(content.startsWith("old line\n2"));
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"after"});
}

TEST(Logger, FailedCutSendsTheMessageToTheSystemLogAndDropsItsOwnMessages) {
    ASSERT_TRUE(WriteLog(log_test::NumberedLines(KLLogger::kSizeCap)));
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& message) {
        systemLog.append(message);
        // Logged by the logger's own work: must be dropped, not wait forever.
        Logger().logString(QStringLiteral("from within"));
    });
    {
        // The file is at the cap, so this message needs a cut first, and the limit makes that
        // fail; the message goes to the system log instead.
        const FileSizeLimit limit(8192);
        Logger().logString(QStringLiteral("while full"));
    }
    SetSystemLogInterceptor({});
    EXPECT_EQ(systemLog, QStringList{QStringLiteral("while full")});
    EXPECT_EQ(ReadLog().size(), static_cast<qsizetype>(KLLogger::kSizeCap));

    Logger().logString(QStringLiteral("after"));
    // With the limit gone the next message makes the cut: at most 2097152 bytes are kept, and the
    // new 51-byte line fits in the 100 to spare.
    EXPECT_LT(ReadLog().size(), static_cast<qsizetype>(KLLogger::kSizeCap / 2 + 100));
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"after"});
}

TEST(Logger, ShutDownClosesAndTheNextMessageReopens) {
    Logger().logString(QStringLiteral("one"));
    EXPECT_EQ(LogDescriptors().size(), 1u);
    Logger().shutDown();
    EXPECT_TRUE(LogDescriptors().empty());
    Logger().logString(QStringLiteral("two"));
    EXPECT_EQ(LoggedMessages(), (QList<QByteArray>{"one", "two"}));
}

// The state folder in a fresh folder while this lives; the logger opens its
// file there, and again where it was after.
class FreshStateFolder {
  public:
    FreshStateFolder() : saved_(qgetenv("XDG_STATE_HOME")) {
        // The variable changes before the close, so the next message opens the log at the new
        // place.
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder_.path()));
        Logger().shutDown();
    }
    ~FreshStateFolder() {
        // Closes the log before folder_ is deleted, which happens after this body, and lets the
        // next message open it at the former place.
        Logger().shutDown();
        qputenv("XDG_STATE_HOME", saved_);
    }
    FreshStateFolder(const FreshStateFolder&) = delete;
    FreshStateFolder& operator=(const FreshStateFolder&) = delete;

  private:
    QTemporaryDir folder_;
    QByteArray saved_;
};

// As sudo -E runs it: root with another user's home. The log, and the folders
// it makes on the way to it, are the user's, whose own runs write it then.
TEST(Logger, ARootRunInAnotherUsersHomeLeavesTheLogTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file another user";
    }
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid());
    // A log still open from before would take the message at its old place, and nothing would be
    // made in this home.
    Logger().shutDown();
    Logger().logString(QStringLiteral("run as root"));
    Logger().shutDown();
    EXPECT_EQ(LoggedMessages(), QList<QByteArray>{"run as root"});
    for (const QString& made :
         {home.filePath(QStringLiteral(".local")), home.filePath(QStringLiteral(".local/state")),
          home.filePath(QStringLiteral(".local/state/Harrowmint")), linux_paths::LogsFolder(),
          KLLogger::logFilePath()}) {
        const struct stat status = testing_support::StatusOf(made);
        EXPECT_EQ(status.st_uid, testing_support::kOtherUser) << made.toStdString();
        EXPECT_EQ(status.st_gid, testing_support::kOtherGroup) << made.toStdString();
    }
    EXPECT_EQ(testing_support::StatusOf(KLLogger::logFilePath()).st_mode & 0777, 0600u);
}

// What the system log takes while a run, the log opened anew, logs the
// message; standard error, which takes the notice too, is kept quiet.
QStringList SystemLogOfARun(const QString& message) {
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& logged) { systemLog.append(logged); });
    testing::internal::CaptureStderr();
    // The close makes the message open the log anew, so a refusal on opening shows up in this run.
    Logger().shutDown();
    Logger().logString(message);
    Logger().shutDown();
    testing::internal::GetCapturedStderr();
    SetSystemLogInterceptor({});
    return systemLog;
}

// A link the user put at the log's name in their home, to a file of root's
// or to where none is yet: a root run writes through neither, and says so.
struct LinkedLogCase {
    const char* name;
    bool targetExists;
};

void PrintTo(const LinkedLogCase& c, std::ostream* out) {
    *out << c.name;
}

class RootRunWithALinkAtTheLogTest : public testing::TestWithParam<LinkedLogCase> {};

TEST_P(RootRunWithALinkAtTheLogTest, WritesNothingThroughIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root writes a log for another user";
    }
    const QTemporaryDir outside;
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString target = outside.filePath(QStringLiteral("roots-file"));
    testing_support::MakeRootsFile(target, GetParam().targetExists);
    ASSERT_TRUE(QDir().mkpath(linux_paths::LogsFolder()));
    // mkpath ran as root and left the folder root's, while the case needs one that belongs to the
    // user.
    ASSERT_EQ(chown(QFile::encodeName(linux_paths::LogsFolder()).constData(), testing_support::kOtherUser,
                    testing_support::kOtherGroup),
              0);
    ASSERT_TRUE(QFile::link(target, KLLogger::logFilePath()));
    const QStringList systemLog = SystemLogOfARun(QStringLiteral("run as root"));

    testing_support::ExpectRootsFileLeftAlone(target, GetParam().targetExists);
    ASSERT_EQ(systemLog.size(), 2) << systemLog.join(u'\n').toStdString();
    EXPECT_TRUE(systemLog[0].contains(QStringLiteral("it is a symbolic link"))) << systemLog[0].toStdString();
    EXPECT_EQ(systemLog[1], QStringLiteral("run as root"));
}

INSTANTIATE_TEST_SUITE_P(Links, RootRunWithALinkAtTheLogTest,
                         testing::Values(LinkedLogCase{"ToAFileOfRoots", true},
                                         LinkedLogCase{"ToWhereNoneIsYet", false}),
                         [](const testing::TestParamInfo<LinkedLogCase>& info) {
                             return std::string(info.param.name);
                         });

// The log's folder a link the user put in their home to a folder of root's
// elsewhere: a root run makes nothing there, and says why.
TEST(Logger, ARootRunMakesNoLogWhereALinkLeadsOutOfTheHome) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root writes a log for another user";
    }
    const QTemporaryDir outside;
    const testing_support::OtherUsersHome home;
    ASSERT_TRUE(home.isValid() && outside.isValid());
    const QString harrowmint = QFileInfo(linux_paths::LogsFolder()).path();
    // Makes the parent alone, leaving the folder's own name free for the link.
    ASSERT_TRUE(QDir().mkpath(harrowmint));
    // Hands over the three folders from the parent up to .local. The walk ends on meeting the
    // home's path exactly, so the logs folder has to lie beneath it.
    for (QString folder = harrowmint; folder != home.path(); folder = QFileInfo(folder).path()) {
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), testing_support::kOtherUser,
                        testing_support::kOtherGroup),
                  0);
    }
    ASSERT_TRUE(QFile::link(outside.path(), linux_paths::LogsFolder()));
    const QStringList systemLog = SystemLogOfARun(QStringLiteral("run as root"));

    EXPECT_TRUE(QDir(outside.path()).isEmpty()) << "nothing made where the link leads";
    ASSERT_EQ(systemLog.size(), 2) << systemLog.join(u'\n').toStdString();
    EXPECT_TRUE(systemLog[0].contains(QStringLiteral("outside"))) << systemLog[0].toStdString();
}

// A named pipe at the log's name, with something reading from it or with
// nothing: the launch goes on at once, the log is told as no file, and its
// messages go to the system log, not into the pipe.
class APipeAtTheLogTest : public testing::TestWithParam<bool> {};

TEST_P(APipeAtTheLogTest, IsNoLogAndHoldsNothingUp) {
    const bool withReader = GetParam();
    const FreshStateFolder state;
    ASSERT_TRUE(QDir().mkpath(linux_paths::LogsFolder()));
    const QByteArray pipe = QFile::encodeName(KLLogger::logFilePath());
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    // Opening a pipe to read waits for a writer unless O_NONBLOCK is given. With this reader an
    // open for writing can succeed, so the logger has to notice the file's type; with none, a
    // plain open for writing would wait.
    const int reader = withReader ? open(pipe.constData(), O_RDONLY | O_NONBLOCK) : -1;
    ASSERT_EQ(reader >= 0, withReader);
    const QStringList systemLog = SystemLogOfARun(QStringLiteral("message"));

    ASSERT_EQ(systemLog.size(), 2) << systemLog.join(u'\n').toStdString();
    EXPECT_TRUE(systemLog[0].contains(QStringLiteral("(it is not a file)"))) << systemLog[0].toStdString();
    EXPECT_EQ(systemLog[1], QStringLiteral("message"));
    if (withReader) {
        char byte = 0;
        // A read gives 0 when no writer has the pipe open and -1 when one has but sent nothing; 1
        // would mean that a byte came through.
        EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the pipe";
        close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, APipeAtTheLogTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithAReader" : "WithNone");
                         });

// A log folder left closed to this user (as a root run of an older version
// left it): said once, with why, on standard error and in the system log,
// which takes every message meanwhile.
TEST(Logger, ALogItCantWriteIsToldOnceAndItsMessagesGoToTheSystemLog) {
    const FreshStateFolder state;
    ASSERT_TRUE(QDir().mkpath(linux_paths::LogsFolder()));
    // Mode 0500 lets the owner list and enter the folder but not create the log in it.
    ASSERT_EQ(chmod(QFile::encodeName(linux_paths::LogsFolder()).constData(), 0500), 0);
    QStringList systemLog;
    SetSystemLogInterceptor([&](const QString& message) { systemLog.append(message); });
    testing::internal::CaptureStderr();
    // Root passes over mode bits by these two capabilities; without them the folder is closed to a
    // root run of the test as well.
    testing_support::WithoutCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, [] {
        Logger().logString(QStringLiteral("first"));
        Logger().logString(QStringLiteral("second"));
    });
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());
    SetSystemLogInterceptor({});
    // Back to 0700 so that the temporary folder can be emptied and deleted, and ahead of the
    // asserts, which leave the test on failure.
    chmod(QFile::encodeName(linux_paths::LogsFolder()).constData(), 0700);

    ASSERT_EQ(systemLog.size(), 3) << systemLog.join(u'\n').toStdString();
    const QString notice = systemLog[0];
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Pennyroll can't write its log: \"%1\" can't be opened (")
                                      .arg(KLLogger::logFilePath())))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QStringLiteral("Its messages go to the system log.")))
        << notice.toStdString();
    EXPECT_EQ(systemLog.mid(1), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Standard error holds the notice and its line feed alone, so the second failure added no
    // notice and neither message was printed there.
    EXPECT_EQ(told, notice + QLatin1Char('\n')) << "said once";
}

}  // namespace
