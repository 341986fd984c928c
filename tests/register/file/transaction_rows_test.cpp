/*
 * Checks that a register file whose rows are read in parts on several threads gives the same
 * result as one read in order. A generated document is turned into file bytes, which a test may
 * then damage at a chosen row; the fixture writes them to a temporary file, loads them under
 * limits that allow or forbid parts, and gathers what came out as text to compare. The limits and
 * the count of regions read in parallel are shared by the whole process, so each read sets the
 * former and takes the latter as a difference, and the fixture puts the earlier limits back.
 */
#include "register/file/transaction_rows.h"
#include "foundation/log_files/logger.h"
#include "register/model/register_document.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <random>

namespace {

using register_testing::AlertRecorder;

// Everything a read gives: the document's every row field in order, the
// selection for undo as places of the very rows, the alerts and the log.
struct Outcome {
    bool loaded = false;
    QStringList document;
    QStringList alerts;
    QString log;
    int64_t regionsInParallel = 0;

    // The count of regions is left out on purpose: it differs between a read in parts and one in
    // order even when their results agree. The tests check it apart.
    bool operator==(const Outcome& other) const {
        return loaded == other.loaded && document == other.document && alerts == other.alerts &&
               log == other.log;
    }
};

// GoogleTest calls this to show an outcome when a comparison fails. The number after "rows" counts
// the lines of the description, so an empty document shows 3: two accounts and the line of names
// and memos.
void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << (outcome.loaded ? "loaded " : "refused ") << outcome.alerts.join(u" | ").toStdString() << " log "
         << outcome.log.toStdString() << " rows " << outcome.document.size();
}

// The brackets keep a text that is present but empty, shown as [], apart from one that is not set,
// shown as none.
QString Optional(const std::optional<QString>& text) {
    return text ? QStringLiteral("[%1]").arg(*text) : QStringLiteral("none");
}

// Values are told apart by their place alone. A field missing from this list could differ between
// two reads without a test noticing, so a new row field needs an entry here.
QString DescribeRow(const PRTransaction& row) {
    return QStringList{QString::number(row.type()),
                       QString::number(row.date()),
                       QString::number(row.entryTime()),
                       QString::number(row.modificationTime()),
                       QString::number(row.amount()),
                       QString::number(row.balance()),
                       QString::number(row.checkNumber()),
                       Optional(row.name()),
                       Optional(row.memo()),
                       QString::number(row.clearState()),
                       QString::number(row.originalClearState()),
                       QString::number(row.tax()),
                       QString::number(row.voided()),
                       QString::number(row.duplicate()),
                       QString::number(row.selected()),
                       QString::number(row.isHighlighted())}
        .join(u',');
}

QStringList Describe(const PRDocument& document) {
    QStringList lines;
    const PRAccount* accounts[] = {&document.checkingAccount(), &document.savingAccount()};
    for (const PRAccount* account : accounts) {
        lines.append(QStringLiteral("account %1 %2 %3")
                         .arg(account->balance())
                         .arg(account->lastStatementBalance())
                         .arg(account->lastStatementDate()));
        for (const PRTransactionRef& row : account->transactions()) {
            lines.append(DescribeRow(*row));
        }
    }
    // Each selected row is looked up by its reference, not by its contents, so a selection holding
    // a copy of a row shows as "selected nowhere" even when all fields agree.
    for (const PRTransactionRef& selected : document.selectionForUndo()) {
        QString place = QStringLiteral("selected nowhere");
        for (int a = 0; a < 2; ++a) {
            const qsizetype at = accounts[a]->transactions().indexOf(selected);
            if (at >= 0) {
                place = QStringLiteral("selected %1 %2").arg(a).arg(at);
            }
        }
        lines.append(place);
    }
    // The strings are listed in table order, so tables holding the same texts in another order
    // count as a difference.
    lines.append(QStringLiteral("names %1 memos %2")
                     .arg(document.nameStrings().join(u'|'), document.memoStrings().join(u'|')));
    return lines;
}

// A register of count rows with every field in use, savings getting an
// uneven share; texts outside ASCII and with characters the file escapes.
QByteArray GeneratedFile(int count, uint32_t seed = 7) {
    // A fixed seed makes the same count give the same bytes in each run, which lets the tests
    // below name rows to damage by number.
    std::mt19937 random(seed);
    const QStringList names = {
        QStringLiteral("Caf\u00e9 Z\u00fcrich"), QStringLiteral("\u5317\u4eac \U0001F600"),
        QStringLiteral("Fish & Chips <\"Ltd\">"), QStringLiteral("O'Brien"), QStringLiteral("plain payee")};
    const QStringList memos = {QStringLiteral("r\u00e9sum\u00e9"), QStringLiteral("a < b && c > d"),
                               QStringLiteral("memo")};
    PRDocument document;
    for (int i = 0; i < count; ++i) {
        // Rows 3, 10, 17 and so on go to savings, so 200 rows split into 171 for checking and 29
        // for savings.
        PRAccount& account = i % 7 == 3 ? document.savingAccount() : document.checkingAccount();
        auto row = std::make_shared<PRTransaction>();
        row->setType(TransactionType(random() % 6));
        if (row->type() == kTypeCheck) {
            row->setCheckNumber(100 + i);
        }
        row->setAmount(Money(random() % 100000) - 50000);
        // Months run from 1 to 12 and days from 1 to 28, so the date exists in any month: 11 and
        // 27 drawn give 20200101 + 1100 + 27 = 20201228.
        row->setDate(DayIndex(20200101 + int(random() % 12) * 100 + int(random() % 28)));
        row->setEntryTime(600000000 + uint64_t(i) * 3600);
        // Every third row is modified 5000 after its entry and the others at the very time of
        // entry, so both equal and differing times are read back.
        row->setModificationTime(row->entryTime() + (i % 3 == 0 ? 5000 : 0));
        if (random() % 5 != 0) {
            row->setName(names[int(random() % names.size())]);
        }
        if (random() % 3 == 0) {
            row->setMemo(memos[int(random() % memos.size())]);
        }
        row->setClearState(ClearState(random() % 3));
        row->setTax(random() % 4 == 0);
        row->setDuplicate(random() % 9 == 0);
        row->setSelected(random() % 6 == 0);
        row->setHighlighted(random() % 8 == 0);
        if (random() % 10 == 0) {
            row->setVoided(true);
        }
        account.transactions().append(row);
        // The balance is added to last, so it takes the amount as the row reports it after the
        // voided flag has been set.
        account.updateBalance(row->amount());
    }
    return document.archiveUtf8(false);
}

class TransactionRowsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    // The limits outlive the fixture, so without this the tests run later in the same process
    // would read with parts of a few bytes or on a single thread.
    void TearDown() override { transaction_rows::SetLimits(saved_); }

    // The file read with its rows split into parts of a few bytes on up to
    // eight threads, or read in order.
    Outcome open(const QByteArray& bytes, bool parallel) {
        transaction_rows::Limits limits;
        // Sizes of one remove any real minimum, so even an account of two rows is split. With one
        // thread the same sizes lead to no parts at all, which the first test confirms.
        limits.smallestRegion = 1;
        limits.smallestPart = 1;
        limits.threads = parallel ? 8 : 1;
        transaction_rows::SetLimits(limits);
        const QString path = folder_.filePath(QStringLiteral("Rows.HMpennyroll"));
        QFile file(path);
        // An ASSERT here would not compile, as it returns nothing from a function that must return
        // an Outcome.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes to disk before the document opens the same path.
        file.close();
        // The logger keeps its file open: what a read logs is what it appends.
        const qint64 logged = QFileInfo(KLLogger::logFilePath()).size();
        // One recorder serves all the reads of a test, so alerts from the read before must go or
        // they would be counted in this outcome.
        alerts_.alerts.clear();

        Outcome outcome;
        // The counter only grows over the process, so its value before the load is subtracted
        // afterwards to get this read's share.
        const int64_t regions = transaction_rows::RegionsReadInParallel();
        PRDocument document;
        outcome.loaded = document.loadNativeFile(path);
        outcome.regionsInParallel = transaction_rows::RegionsReadInParallel() - regions;
        // The document is described even when the load was refused, so what a failed read leaves
        // behind must agree as well.
        outcome.document = Describe(document);
        for (const AlertRecorder::Alert& alert : alerts_.alerts) {
            outcome.alerts.append(alert.message + QStringLiteral(" / ") + alert.moreInfo);
        }
        QFile log(KLLogger::logFilePath());
        if (log.open(QIODevice::ReadOnly) && log.seek(logged)) {
            // Without the moment each line begins with.
            const QRegularExpression cut(QStringLiteral("\\d+ descriptions or memos[^\\n]*"));
            // Only the first message about descriptions or memos is kept, from its number to the
            // end of the line. With no such message the capture is empty, and other log lines play
            // no part in the comparison.
            outcome.log = cut.match(QString::fromUtf8(log.readAll())).captured();
        }
        return outcome;
    }

    AlertRecorder alerts_;
    QTemporaryDir folder_;
    // Setting default limits returns the ones in force, so this initializer saves them before a
    // test changes anything.
    const transaction_rows::Limits saved_ = transaction_rows::SetLimits({});
};

TEST_F(TransactionRowsTest, PartsReadOnThreadsGiveTheDocumentOfAReadInOrder) {
    // Empty, one row, fewer rows than threads, uneven parts, many rows.
    for (const int count : {0, 1, 2, 5, 37, 3001}) {
        SCOPED_TRACE(count);
        const QByteArray bytes = GeneratedFile(count);
        const Outcome inOrder = open(bytes, false);
        const Outcome inParts = open(bytes, true);
        // Two reads refused in the same way would compare equal, so the read in order must first
        // be shown to succeed.
        ASSERT_TRUE(inOrder.loaded) << inOrder.alerts.join(u' ').toStdString();
        EXPECT_EQ(inOrder.regionsInParallel, 0);
        EXPECT_EQ(inParts, inOrder);
        // The checking account holds two rows or more from two rows on.
        EXPECT_EQ(inParts.regionsInParallel > 0, count >= 2);
    }
}

// The text with the first occurrence of the piece after the nth row start
// replaced.
QByteArray Replaced(QByteArray bytes, int row, const QByteArray& piece, const QByteArray& by) {
    qsizetype at = -1;
    // Rows count from 0, so the loop runs row + 1 times and the text must hold more than that many
    // row starts less one. The closing bracket in the pattern keeps "<transactions>" from being
    // counted.
    for (int i = 0; i <= row; ++i) {
        at = bytes.indexOf("<trans>", at + 1);
    }
    // The search starts at the row but does not stop at its end: a piece the row lacks, such as a
    // description index in a row without a name, is found in a later row.
    at = bytes.indexOf(piece, at);
    EXPECT_GE(at, 0) << piece.toStdString();
    return bytes.replace(at, piece.size(), by);
}

// Whether a case may keep its parts or not.
constexpr int kEither = -1;

struct DamageCase {
    const char* what;
    // The transactions elements whose parts are kept: both accounts', or
    // none when the reading in parts meets the change and is read again.
    int regionsKept;
    // Takes the undamaged bytes and returns a changed copy, so no case sees the damage of another.
    std::function<QByteArray(const QByteArray&)> change;
};

TEST_F(TransactionRowsTest, UnusualAndDamagedRowsGiveTheResultAndMessageOfAReadInOrder) {
    const QByteArray bytes = GeneratedFile(200);
    const DamageCase cases[] = {
        {"a comment between rows", 0,
         [](const QByteArray& b) { return Replaced(b, 90, "<trans>", "<!-- a note --><trans>"); }},
        {"a comment holding a row start", 0,
         [](const QByteArray& b) { return Replaced(b, 90, "<trans>", "<!-- <trans> --><trans>"); }},
        {"a CDATA amount", 0,
         [](const QByteArray& b) { return Replaced(b, 50, "<amount>", "<amount><![CDATA[7]]>"); }},
        {"an escaped inline description", 0,
         [](const QByteArray& b) {
             return Replaced(b, 40, "</trans>", "<description>A &amp; B</description></trans>");
         }},
        {"inline descriptions outside ASCII", 2,
         [](const QByteArray& b) {
             QByteArray text = b;
             // Rows are found again by counting row starts after each insertion, and the inserted
             // text holds none, so the longer text does not shift the later row numbers.
             for (int row : {3, 60, 120}) {
                 text = Replaced(text, row, "</trans>",
                                 "<description>\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80</description></trans>");
             }
             return text;
         }},
        {"a row closed under another name", 0,
         [](const QByteArray& b) { return Replaced(b, 100, "</trans>", "</tran>"); }},
        {"a row left open", 0, [](const QByteArray& b) { return Replaced(b, 100, "</trans>", ""); }},
        {"a row inside a row", kEither,
         [](const QByteArray& b) {
             // The replacement ends with a second closing tag, so the tags stay balanced and only
             // the nesting is unusual.
             return Replaced(b, 70, "</trans>", "<trans><amount>5</amount></trans></trans>");
         }},
        {"a stray closing tag", 0,
         [](const QByteArray& b) { return Replaced(b, 20, "<trans>", "</date><trans>"); }},
        {"text between rows", 0,
         [](const QByteArray& b) { return Replaced(b, 30, "<trans>", "stray<trans>"); }},
        {"a broken tag", 0, [](const QByteArray& b) { return Replaced(b, 110, "<amount>", "<amount x>"); }},
        {"an amount too large", 0,
         [](const QByteArray& b) { return Replaced(b, 80, "<amount>", "<amount>99999999999999999999"); }},
        {"a bad description index", 2,
         [](const QByteArray& b) { return Replaced(b, 60, "<desc>", "<desc>9999"); }},
        {"a bad memo index", 2,
         [](const QByteArray& b) { return Replaced(b, 10, "</trans>", "<memo>-1</memo></trans>"); }},
        {"an overlong inline memo", 2,
         [](const QByteArray& b) {
             return Replaced(b, 120, "</trans>",
                             "<memorandum>" + QByteArray(5000, 'm') + "</memorandum></trans>");
         }},
        {"damage after the rows with texts outside ASCII in them", 2,
         [](const QByteArray& b) {
             // Two characters in six bytes come before the damage, so a place reported in bytes by
             // one way of reading and in characters by the other would show as differing alerts.
             QByteArray text =
                 Replaced(b, 5, "</trans>", "<description>\xe5\x8c\x97\xe4\xba\xac</description></trans>");
             return text.replace("</accounts>", "<>\n</accounts>");
         }},
        // Read in parts twice: in the locale's order, then in the one the dates allow.
        {"a slash date only day first reads", 4,
         [](const QByteArray& b) { return Replaced(b, 60, "</trans>", "<date>13/2/2026</date></trans>"); }},
        {"a slash time only day first reads", 4,
         [](const QByteArray& b) {
             return Replaced(b, 130, "</trans>", "<entry>24/12/2026 16:22:01</entry></trans>");
         }},
        {"a date no order reads", 0,
         [](const QByteArray& b) { return Replaced(b, 90, "</trans>", "<date>13/13/2026</date></trans>"); }},
        {"slash dates of two orders", 0,
         [](const QByteArray& b) {
             // 2/13 can only be month first and 13/2 only day first, so no single order reads both
             // rows, though each date is readable by itself.
             const QByteArray monthFirst = Replaced(b, 30, "</trans>", "<date>2/13/2026</date></trans>");
             return Replaced(monthFirst, 150, "</trans>", "<date>13/2/2026</date></trans>");
         }},
        {"a transactions element opened in a row", 0,
         [](const QByteArray& b) { return Replaced(b, 60, "</trans>", "<transactions></trans>"); }},
    };
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(damage.what);
        const QByteArray changed = damage.change(bytes);
        // A change that altered nothing would compare two reads of the sound file and pass without
        // testing the damage.
        ASSERT_NE(changed, bytes);
        const Outcome inParts = open(changed, true);
        EXPECT_EQ(inParts, open(changed, false));
        if (damage.regionsKept != kEither) {
            EXPECT_EQ(inParts.regionsInParallel, damage.regionsKept);
        }
    }
    // Cut off anywhere, in a row or between them.
    for (qsizetype cut = bytes.indexOf("<trans>"); cut < bytes.size(); cut += bytes.size() / 23) {
        SCOPED_TRACE(cut);
        // Each call sets its own limits, rewrites the file and clears the alerts, so it does not
        // matter which of the two runs first.
        EXPECT_EQ(open(bytes.left(cut), true), open(bytes.left(cut), false));
    }
}

TEST_F(TransactionRowsTest, ABadIndexReadInPartsIsFoundAsInOrder) {
    // The digits go in front of the index already there, so an index of 3 becomes 773, far past
    // the five names the generated rows draw from.
    const QByteArray bytes = Replaced(GeneratedFile(200), 150, "<desc>", "<desc>77");
    const Outcome inParts = open(bytes, true);
    // The parts are kept although the load is refused, so the bad index is caught without giving
    // up the reading on threads.
    EXPECT_GT(inParts.regionsInParallel, 0);
    EXPECT_FALSE(inParts.loaded);
    // Exactly one alert may appear however many threads read, and the check must stop the test on
    // failure because the next line takes the first alert.
    ASSERT_EQ(inParts.alerts.size(), 1);
    EXPECT_TRUE(inParts.alerts[0].contains(u"refers to a description or memo the file does not hold"));
}

}  // namespace
