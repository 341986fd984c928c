// Saves killed at random moments by SIGKILL, in a child process that runs
// this test program again, must leave the register's name holding a whole
// register and no file the Open panel would list beside it, and nothing that
// the next save leaves there.
#include "register/model/register_document.h"
#include "register/model/register_settings.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/child_test_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <iostream>
#include <random>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

constexpr char kChildFileVariable[] = "PENNYROLL_SAVE_KILL_FILE";
constexpr int kRows = 50000;
constexpr char kName[] = "Large.HMpennyroll";
constexpr char kBackupName[] = "Large~.HMpennyroll";

// The child's side: saves the register over and over until it is killed,
// saying "saving" before the first save.
TEST(RegisterSaveKillTest, ChildSavesUntilKilled) {
    const char* path = std::getenv(kChildFileVariable);
    if (!path) {
        GTEST_SKIP() << "run by RegisterSaveKillTest.EveryKilledSaveLeavesAWholeRegister";
    }
    AlertRecorder alerts;
    registerSettings().makeBackup = true;
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(QString::fromLocal8Bit(path)));
    PRTransaction& first = *document.checkingAccount().transactions()[0];
    std::cout << "saving" << std::endl;
    for (;;) {
        first.setAmount(first.amount() + 1);
        ASSERT_TRUE(document.save());
    }
}

TEST(RegisterSaveKillTest, EveryKilledSaveLeavesAWholeRegister) {
    if (std::getenv(kChildFileVariable)) {
        GTEST_SKIP();
    }
    AlertRecorder alerts;
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(kName));
    {
        PRDocument document;
        PRTransactionList rows;
        for (int i = 0; i < kRows; ++i) {
            rows.append(MakeRow(-100 - i, 20200101 + (i % 28), "A payee of some length", kTypeCheck));
        }
        document.checkingAccount().setTransactions(rows);
        KLError error;
        ASSERT_TRUE(document.saveCore(path, false, &error));
    }
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // From the first save's start to several saves in.
    std::uniform_int_distribution<int> delayMs(0, 900);
    const QStringList expected = {QString::fromLatin1(kName), QString::fromLatin1(kBackupName)};

    for (int round = 0; round < 8; ++round) {
        const int delay = delayMs(random);
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", round " << round << ", killed after " << delay << " ms");
        QProcess child;
        QString failure;
        ASSERT_TRUE(testing_support::StartChildTest(
            child, QStringLiteral("RegisterSaveKillTest.ChildSavesUntilKilled"),
            {{QString::fromLatin1(kChildFileVariable), path}}, "saving", &failure))
            << failure.toStdString();
        QThread::msleep(delay);
        ASSERT_TRUE(testing_support::KillChildTest(child)) << "the child stopped saving on its own";

        for (const QString& name : expected) {
            PRDocument reopened;
            const QString kept = folder.filePath(name);
            if (name == expected[1] && !QFile::exists(kept)) {
                continue;  // killed before the first save kept a backup
            }
            ASSERT_TRUE(reopened.loadNativeFile(kept)) << name.toStdString();
            EXPECT_EQ(reopened.checkingAccount().transactions().size(), kRows) << name.toStdString();
        }
        // What the Open panel would list: the register and its backup alone.
        const QStringList visible = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        for (const QString& name : visible) {
            EXPECT_TRUE(expected.contains(name)) << name.toStdString();
        }
        const QStringList listed =
            QDir(folder.path()).entryList({QStringLiteral("*.HMpennyroll")}, QDir::Files | QDir::Hidden);
        EXPECT_LE(listed.size(), 2) << listed.join(u' ').toStdString();
    }
    // Whatever a kill between the new copy's naming and its rename left, the
    // next save of the register removes.
    registerSettings().makeBackup = true;
    PRDocument last;
    ASSERT_TRUE(last.loadNativeFile(path));
    ASSERT_TRUE(last.save());
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList kept = expected;
    kept.sort();
    EXPECT_EQ(left, kept) << left.join(u' ').toStdString();
}

}  // namespace
