// A register encoded by several threads, each writing a part of the rows and
// making a part of the description and memo tables, must give the bytes of
// the encoding in one pass, wherever the parts' edges fall.
#include "register/file/register_save_info.h"
#include "register/file/text_file_writing.h"
#include "register/model/register_document.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using register_testing::AlertRecorder;

// Texts that need escapes, several scripts and a character outside the
// basic plane; equal texts come both shared and as copies of their own.
const QStringList& Names() {
    static const QStringList names = {
        QStringLiteral("Acme"),
        QString::fromUtf8("Caf\u00e9 M\u00fcller"),
        QString::fromUtf8("\u65e5\u672c\u306e\u5e97"),
        QStringLiteral("Fish & Chips <Ltd> \"quoted\" 'single'"),
        QString::fromUtf8("Smile \U0001F600 shop"),
        QStringLiteral("  spaced  out  "),
        QString::fromUtf8("\u00c5ngstr\u00f6m & S\u00f8n"),
    };
    return names;
}

const QStringList& Memos() {
    static const QStringList memos = {
        QStringLiteral("rent"),
        QString::fromUtf8("na\u00efve <memo>"),
        QStringLiteral("a > b && c"),
    };
    return memos;
}

// The row positions (over both accounts, checking's first) where the parts of
// that many threads begin, and the rows just before them.
std::set<int> PartEdges(int rows, int workers) {
    std::set<int> edges;
    for (int k = 1; k < workers; ++k) {
        edges.insert(rows * k / workers);
        edges.insert(rows * k / workers - 1);
    }
    return edges;
}

PRTransactionRef MakeVariedRow(std::mt19937& random, bool worthSaving) {
    auto row = std::make_shared<PRTransaction>();
    if (!worthSaving) {
        // Nothing a save keeps.
        row->setDate(20240101);
        return row;
    }
    const int kind = int(random() % 5);
    row->setType(kind == 0 ? kTypeCheck : kind == 1 ? kTypeDeposit : kind == 2 ? kTypeVisa : kTypeDebit);
    if (kind == 0) {
        row->setCheckNumber(1000 + random() % 90000);
    }
    row->setAmount(Money(random() % 500000) - 250000);
    row->setDate(DayIndex(2000 + random() % 40) * 10000 + DayIndex(1 + random() % 12) * 100 +
                 DayIndex(1 + random() % 28));
    // Now and then none, or one past the years times are written the fast way.
    const int when = int(random() % 16);
    const uint64_t entry = when == 0 ? 0 : when == 1 ? 300000000000ULL : 100000000 + random() % 1000000000;
    row->setEntryTime(entry);
    row->setModificationTime(random() % 3 == 0 ? entry : entry + random() % 100000);
    row->setClearState(ClearState(random() % 3));
    row->setOriginalClearState(ClearState(random() % 3));
    row->setTax(random() % 7 == 0);
    row->setVoided(random() % 11 == 0);
    row->setDuplicate(random() % 13 == 0);
    row->setSelected(random() % 17 == 0);
    row->setHighlighted(random() % 19 == 0);
    const QString& name = Names()[int(random() % Names().size())];
    switch (random() % 4) {
        case 0:
            break;
        case 1:
            // The same text in storage of its own.
            row->setName(QString(name.constData(), name.size()));
            break;
        default:
            row->setName(name);
            break;
    }
    if (random() % 3 == 0) {
        row->setMemo(Memos()[int(random() % Memos().size())]);
    }
    return row;
}

struct SplitCase {
    const char* what;
    int checkingRows;
    int savingRows;
    int workers;
    // Rows at the parts' edges are not worth saving.
    bool unsavedAtEdges;
    // Every savings row is not worth saving: its list stays empty.
    bool unsavedSavings;
    bool reconciling;
};

class RegisterParallelSaveTest : public ::testing::TestWithParam<SplitCase> {
  protected:
    void fill(PRDocument& document, const SplitCase& split) {
        std::mt19937 random(uint32_t(split.checkingRows * 31 + split.savingRows * 7 + split.workers));
        const int rows = split.checkingRows + split.savingRows;
        const std::set<int> edges = split.unsavedAtEdges ? PartEdges(rows, split.workers) : std::set<int>();
        PRTransactionList checking;
        PRTransactionList saving;
        for (int i = 0; i < rows; ++i) {
            const bool inSavings = i >= split.checkingRows;
            const bool worthSaving = !edges.contains(i) && !(inSavings && split.unsavedSavings);
            (inSavings ? saving : checking).append(MakeVariedRow(random, worthSaving));
        }
        document.checkingAccount().setTransactions(checking);
        document.savingAccount().setTransactions(saving);
        document.checkingAccount().setLastStatementDate(20231231);
        document.savingAccount().setBalance(123456);
        if (split.reconciling) {
            document.setReconciling(true);
        }
    }

    AlertRecorder alerts_;
};

TEST_P(RegisterParallelSaveTest, ThePartsJoinedAreTheOnePassText) {
    const SplitCase& split = GetParam();
    PRDocument document;
    fill(document, split);
    for (const bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "file");
        const QByteArray onePass = document.archivePieces(snapshot, 1).joined();
        const RegisterArchive parts = document.archivePieces(snapshot, split.workers);
        EXPECT_EQ(parts.joined(), onePass);
        EXPECT_EQ(parts.size(), onePass.size());
    }
}

const SplitCase kSplits[] = {
    {"no rows", 0, 0, 4, false, false, false},
    {"one checking row", 1, 0, 4, false, false, false},
    {"one savings row", 0, 1, 4, false, false, false},
    {"one row each", 1, 1, 8, false, false, false},
    {"fewer rows than threads", 3, 2, 8, false, false, false},
    {"fewer rows than threads, edges unsaved", 3, 2, 8, true, false, false},
    {"parts of uneven length", 100, 37, 3, false, false, false},
    {"edges unsaved", 100, 37, 3, true, false, false},
    {"a part's edge on the accounts' edge", 50, 50, 2, true, false, false},
    {"many rows", 1013, 997, 7, true, false, true},
    {"savings saves no row", 40, 9, 4, false, true, false},
    {"checking only, reconciling", 501, 0, 8, true, false, true},
    {"savings only", 0, 230, 5, true, false, false},
    {"two threads", 333, 222, 2, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Splits, RegisterParallelSaveTest, ::testing::ValuesIn(kSplits),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Tables made over consecutive parts and entered in order number their
// strings as one table over all the rows would.
TEST(RegisterStringTableParts, PartTablesNumberedAsTheWholeTable) {
    const QStringList rows = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"),
                              QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d"),
                              QStringLiteral("c"), QStringLiteral("e")};
    RegisterStringTable onePass;
    for (const QString& row : rows) {
        onePass.enter(row);
    }
    for (const qsizetype cut : {0, 1, 3, 5, 8}) {
        SCOPED_TRACE(cut);
        // Equal texts in storage of their own, alive while the tables are used.
        QStringList copies;
        for (const QString& row : rows) {
            copies.append(QString(row.constData(), row.size()));
        }
        RegisterStringTable first;
        RegisterStringTable second;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            (i < cut ? first : second).enter(copies[i]);
        }
        RegisterStringTable whole;
        whole.enterAll(first);
        whole.enterAll(second);
        first.numberAs(whole);
        second.numberAs(whole);
        EXPECT_EQ(whole.strings(), onePass.strings());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ((i < cut ? first : second).indexOf(rows[i]), onePass.indexOf(rows[i])) << i;
        }
        EXPECT_EQ(first.indexOf(QStringLiteral("never entered")), 0);
    }
}

// Large enough for the save's own choice of several threads.
TEST(RegisterParallelSave, ALargeSaveWritesTheOnePassTextAndAFailedWriteFails) {
    AlertRecorder alerts;
    PRDocument document;
    std::mt19937 random(7);
    PRTransactionList rows;
    for (int i = 0; i < 45000; ++i) {
        rows.append(MakeVariedRow(random, i % 1000 != 0));
    }
    document.checkingAccount().setTransactions(rows);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(document.saveWorkerCount(), 1);
    }
    const QByteArray onePass = document.archivePieces(false, 1).joined();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Large.HMpennyroll"));
    KLError error;
    document.prepareSaveContents();
    ASSERT_TRUE(document.saveCore(path, false, &error));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), onePass);
    EXPECT_EQ(document.archiveUtf8(false), onePass);

    const QString missing = folder.filePath(QStringLiteral("No folder/Large.HMpennyroll"));
    EXPECT_FALSE(document.saveCore(missing, false, &error));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(RegisterParallelSave, PiecesAreWrittenInOrderAndEmptyOnesSkipped) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Pieces.txt"));
    const std::vector<QByteArray> pieces = {QByteArray(), "one ", QByteArray(), "two", "", " three"};
    KLError error;
    ASSERT_TRUE(WriteTextFile(path, pieces, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one two three"));
}

}  // namespace
