// Two running copies of the program share the recovery folder (one per
// display): a copy another one writes, removes or holds is never set aside,
// offered or removed by this one, and each copy an ended run left is offered
// to one launch only. The others are child processes running this test
// program again.
#include "shell/documents/recovery_copies.h"
#include "tests/support/child_test_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr char kFolderVariable[] = "PENNYROLL_SHARED_RECOVERY_FOLDER";
constexpr char kRoleVariable[] = "PENNYROLL_SHARED_RECOVERY_ROLE";
constexpr int kWriterCycles = 400;
constexpr int kLeftCopies = 24;

KLRecoveryCopies::ContentsWriter Writing(const QByteArray& bytes) {
    return [bytes](const QString& path, KLError*) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
}

RecoveryInfo Untitled() {
    RecoveryInfo info;
    info.name = QStringLiteral("Untitled");
    info.written = QDateTime::currentDateTimeUtc();
    return info;
}

// The child's side: says it is ready, waits for "go", then lists the copies
// and prints the identifiers it took and how many it set aside, holding them
// until its input ends; or writes and removes copies over and over and says
// how many.
TEST(SharedRecoveryFolderChild, ListsOrWritesWhenTold) {
    const char* folder = std::getenv(kFolderVariable);
    const char* role = std::getenv(kRoleVariable);
    if (!folder || !role) {
        GTEST_SKIP() << "run by SharedRecoveryFolder's tests";
    }
    KLRecoveryCopies store(QString::fromLocal8Bit(folder));
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (std::string(role) == "list") {
        const KLRecoveryCopies::Listing listing = store.list();
        std::cout << "took";
        for (const RecoveryCopy& copy : listing.copies) {
            std::cout << ' ' << copy.identifier.toStdString();
        }
        std::cout << std::endl << "aside " << listing.setAside.size() << std::endl;
        std::getline(std::cin, line);
        return;
    }
    for (int cycle = 0; cycle < kWriterCycles; ++cycle) {
        const QString identifier = KLRecoveryCopies::newIdentifier();
        KLError error;
        ASSERT_TRUE(store.write(identifier, QStringLiteral("register"), Untitled(),
                                Writing(QByteArray(4096, 'w')), &error))
            << error.failureReason.toStdString();
        store.remove(identifier);
    }
    std::cout << "done" << std::endl;
    std::getline(std::cin, line);
}

class SharedRecoveryFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv(kFolderVariable)) {
            GTEST_SKIP();
        }
        ASSERT_TRUE(home_.isValid());
    }
    void TearDown() override {
        for (QProcess* child : children_) {
            child->closeWriteChannel();
            child->waitForFinished();
            delete child;
        }
    }

    QString folder() const { return home_.filePath(QStringLiteral("Recovery")); }

    QProcess& start(const char* role) {
        auto* child = new QProcess;
        children_.append(child);
        QString failure;
        EXPECT_TRUE(testing_support::StartChildTest(
            *child, QStringLiteral("SharedRecoveryFolderChild.ListsOrWritesWhenTold"),
            {{QString::fromLatin1(kFolderVariable), folder()},
             {QString::fromLatin1(kRoleVariable), QString::fromLatin1(role)}},
            "ready", &failure))
            << failure.toStdString();
        return *child;
    }

    // The child's next line that begins with `start`, without it.
    static QString lineOf(QProcess& child, const QByteArray& start) {
        for (;;) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith(start)) {
                    return QString::fromLatin1(line.mid(start.size())).trimmed();
                }
            }
            if (!child.waitForReadyRead(60000)) {
                ADD_FAILURE() << "the child said no \"" << start.toStdString() << "\"\n"
                              << child.readAllStandardError().toStdString();
                return {};
            }
        }
    }

    QTemporaryDir home_;
    QList<QProcess*> children_;
};

TEST_F(SharedRecoveryFolderTest, AListingWhileAnotherWritesAndRemovesSetsNoCompleteCopyAside) {
    KLRecoveryCopies store(folder());
    // The folder is there before the writer starts.
    const QString sound = KLRecoveryCopies::newIdentifier();
    ASSERT_TRUE(store.write(sound, QStringLiteral("register"), Untitled(), Writing("sound"), nullptr));
    QProcess& writer = start("write");

    writer.write("go\n");
    int listings = 0;
    int setAside = 0;
    int others = 0;
    while (!writer.canReadLine() || !writer.readLine().startsWith("done")) {
        const KLRecoveryCopies::Listing listing = store.list();
        ++listings;
        setAside += int(listing.setAside.size());
        for (const RecoveryCopy& copy : listing.copies) {
            others += copy.identifier == sound ? 0 : 1;
        }
        if (writer.state() != QProcess::Running) {
            FAIL() << "the writer ended: " << writer.readAllStandardError().toStdString();
        }
        writer.waitForReadyRead(0);
    }

    EXPECT_GT(listings, 0);
    EXPECT_EQ(setAside, 0) << "complete copies were set aside in " << listings << " listings";
    EXPECT_EQ(others, 0) << "copies of the other program were offered";
    EXPECT_FALSE(QFile::exists(store.setAsideFolder()));
    EXPECT_EQ(store.list().copies.size(), 1);
}

TEST_F(SharedRecoveryFolderTest, EachCopyIsOfferedToOneLaunchAndRemovedByNoOther) {
    KLRecoveryCopies store(folder());
    QSet<QString> written;
    for (int i = 0; i < kLeftCopies; ++i) {
        const QString identifier = KLRecoveryCopies::newIdentifier();
        ASSERT_TRUE(
            store.write(identifier, QStringLiteral("register"), Untitled(), Writing("left"), nullptr));
        // As a run that ended leaves them.
        store.release(identifier);
        written.insert(identifier);
    }
    QProcess& first = start("list");
    QProcess& second = start("list");

    first.write("go\n");
    second.write("go\n");
    const QStringList tookFirst = lineOf(first, "took").split(u' ', Qt::SkipEmptyParts);
    const QStringList tookSecond = lineOf(second, "took").split(u' ', Qt::SkipEmptyParts);

    EXPECT_EQ(lineOf(first, "aside"), QStringLiteral("0"));
    EXPECT_EQ(lineOf(second, "aside"), QStringLiteral("0"));
    const QSet<QString> a(tookFirst.begin(), tookFirst.end());
    const QSet<QString> b(tookSecond.begin(), tookSecond.end());
    EXPECT_FALSE(a.intersects(b)) << "a copy was offered to both";
    EXPECT_EQ(a + b, written);
    // Held by the launches: none here, and none removed from here.
    EXPECT_TRUE(store.list().copies.isEmpty());
    for (const QString& identifier : written) {
        store.remove(identifier);
    }
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.recovery")}, QDir::Files).size(), kLeftCopies);
    // Once they end, the copies are free again.
    for (QProcess* child : children_) {
        child->closeWriteChannel();
        ASSERT_TRUE(child->waitForFinished());
    }
    EXPECT_EQ(store.list().copies.size(), kLeftCopies);
}

}  // namespace
