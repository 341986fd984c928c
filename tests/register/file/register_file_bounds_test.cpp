/*
 * Pushes values at and beyond the limits into a register through files, pasted XML, typed amounts
 * and direct calls, and checks whether they are refused with a message, clamped or held at the
 * largest amount. For files, a FileValues becomes XML text, the fixture writes and loads it, and
 * the recorded alert comes back as a string that two parameterized suites compare. The pasted rows
 * and the sums are tested without a file on disk. The last tests save and load dates under
 * different locales and read files whose dates use slashes.
 */
#include "foundation/dates/time_stamp.h"
#include "foundation/xml/xml_decoder.h"
#include "register/file/register_pasteboard.h"
#include "register/file/register_xml.h"
#include "register/model/money_sums.h"
#include "register/model/reconciliation.h"
#include "register/model/register_document.h"
#include "tests/foundation/dates/date_order_locale.h"
#include "tests/register/model/register_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// 9223372036854775807, or 92,233,720,368,547,758.07 as typed. The range is symmetric: -kMax is an
// amount, while the one lower value that 64 bits could still hold is refused.
constexpr Money kMax = std::numeric_limits<Money>::max();

// A register whose values come from the case: the checking account's ending
// and statement balances, its two rows' amounts, change time and clear state,
// and the reconciliation's cleared amount and sort column.
struct FileValues {
    // Text rather than numbers, so that a case can write values no Money can hold. A case names
    // the fields it changes and the others keep these ordinary defaults.
    const char* balance = "0";
    const char* lastStmt = "0";
    const char* firstAmount = "-100";
    const char* secondAmount = "250";
    const char* change = "20240302 9:30:00";
    const char* clear = "1";
    const char* cleared = "0";
    const char* colId = "2";
};

// The markers are matched by number, not by position, so the arguments follow the order of the
// FileValues fields although %8 comes first in the text. The multi-argument arg() replaces them in
// one pass, so a value is not searched for markers again. The clear state goes to the first row
// and the change time to the second.
QString RegisterText(const FileValues& v) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<pennyroll version="1" sub="1">
	<attributes>
		<colId>%8</colId>
		<reconcile>1</reconcile>
		<cleared>%7</cleared>
	</attributes>
	<accounts>
		<account type="checking">
			<date>0</date>
			<balance>%1</balance>
			<lastStmt>%2</lastStmt>
			<transactions>
				<trans><date>20240301</date><amount>%3</amount><clear>%6</clear></trans>
				<trans><date>20240302</date><change>%5</change><amount>%4</amount></trans>
			</transactions>
		</account>
	</accounts>
</pennyroll>
)")
        .arg(QString::fromLatin1(v.balance), QString::fromLatin1(v.lastStmt),
             QString::fromLatin1(v.firstAmount), QString::fromLatin1(v.secondAmount),
             QString::fromLatin1(v.change), QString::fromLatin1(v.clear), QString::fromLatin1(v.cleared),
             QString::fromLatin1(v.colId));
}

class RegisterBoundsTest : public ::testing::Test {
  protected:
    // The reason the file was refused with; empty when it opened.
    std::string openingRefusal(const FileValues& values) {
        const QString path = folder_.filePath(QStringLiteral("Bounds.HMpennyroll"));
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(RegisterText(values).toUtf8());
        // Flushes the buffered text, so that the load below finds the whole file.
        file.close();
        // Drops earlier alerts, so the one read below stems from this load.
        alerts_.alerts.clear();
        if (document_.loadNativeFile(path)) {
            return {};
        }
        // Keeps a load that fails silently apart from one that succeeds, which gives the empty
        // string.
        return alerts_.alerts.empty() ? "<no alert>" : alerts_.alerts.back().moreInfo.toStdString();
    }

    // Declared first and so destroyed last: the recorder outlives the document.
    AlertRecorder alerts_;
    QTemporaryDir folder_;
    PRDocument document_;
};

struct RefusalCase {
    const char* name;
    FileValues values;
    const char* reason;  // "" when the file opens
};

// Found by GoogleTest through the argument's namespace, so a failure prints the case's name
// instead of the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RegisterRefusalTest : public RegisterBoundsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RegisterRefusalTest, ValuesBeyondWhatTheProgramMakesRefuseTheFile) {
    const RefusalCase& c = GetParam();
    const std::string refusal = openingRefusal(c.values);
    if (*c.reason == 0) {
        EXPECT_EQ(refusal, "");
        return;
    }
    EXPECT_EQ(refusal, "I can't read the file \"Bounds.HMpennyroll\". " + std::string(c.reason));
    // A refused file leaves the document as it was.
    EXPECT_TRUE(document_.checkingAccount().transactions().isEmpty());
}

constexpr char kAmountTooLarge[] = "An amount or balance is larger than any amount can be.";
constexpr char kBalancesTooLarge[] = "The balances of an account grow larger than any amount can be.";
constexpr char kTimeTooLate[] = "A time lies beyond the last date a register can hold.";

// Balances are worked out backwards from the ending balance by taking off each row's amount.
// LargestTypedAmounts fits: 0, then 0 - MAX = -MAX, then -MAX + MAX = 0. RunningBalanceOverflows
// starts at MAX, goes to MAX - 1 before the second row, and taking off the first row's -MAX passes
// the limit. EndingBalanceFarFromItsRows needs 9223372036854775000 + 1000 before its first row,
// 193 more than MAX, although the balance and both amounts fit on their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterRefusalTest,
    ::testing::Values(
        RefusalCase{"Ordinary", {}, ""},
        RefusalCase{
            "LargestTypedAmounts",
            {.balance = "0", .firstAmount = "-9223372036854775807", .secondAmount = "9223372036854775807"},
            ""},
        RefusalCase{"ThirtyDigitAmount", {.firstAmount = "-123456789012345678901234567890"}, kAmountTooLarge},
        RefusalCase{"MostNegativeAmount", {.firstAmount = "-9223372036854775808"}, kAmountTooLarge},
        RefusalCase{"ThirtyDigitBalance", {.balance = "123456789012345678901234567890"}, kAmountTooLarge},
        RefusalCase{"HugeStatementBalance", {.lastStmt = "-99999999999999999999"}, kAmountTooLarge},
        RefusalCase{"HugeClearedAmount", {.cleared = "99999999999999999999"}, kAmountTooLarge},
        RefusalCase{
            "RunningBalanceOverflows",
            {.balance = "9223372036854775807", .firstAmount = "-9223372036854775807", .secondAmount = "1"},
            kBalancesTooLarge},
        RefusalCase{"EndingBalanceFarFromItsRows",
                    {.balance = "9223372036854775000", .firstAmount = "-1000", .secondAmount = "0"},
                    kBalancesTooLarge},
        RefusalCase{"TimeInYear555551", {.change = "5555510301 12:00:00"}, kTimeTooLate},
        // One number is no date, not the year of a date in any order.
        RefusalCase{"TimeWithoutADate",
                    {.change = "6666602:"},
                    "The time \"6666602:\" is not a valid date and time."},
        RefusalCase{"OldLocaleTime", {.change = "3/2/2024 9:30:00"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    const char* name;
    const char* clear;
    const char* colId;
    ClearState clearAfter;
    RegisterColumn columnAfter;
};

class RegisterClampTest : public RegisterBoundsTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(RegisterClampTest, ClearStatesAndSortColumnsAreHeldToTheirRange) {
    const ClampCase& c = GetParam();
    // Unlike an amount, a clear state or column out of range does not keep the file closed; the
    // nearest end of the range is taken.
    ASSERT_EQ(openingRefusal({.clear = c.clear, .colId = c.colId}), "");
    const PRTransaction& row = *document_.checkingAccount().transactions()[0];
    EXPECT_EQ(row.clearState(), c.clearAfter);
    EXPECT_EQ(document_.currentColumn(), c.columnAfter);
    // What is written back is in range too.
    const QString saved = document_.archive(false);
    // arg() prints the column as its number, the form the file holds.
    EXPECT_TRUE(saved.contains(QStringLiteral("<colId>%1</colId>").arg(c.columnAfter)));
}

// Clear state 7 ends at kReconciled and -3 at kNotCleared; column 12 ends at kColumnMemo and -1 at
// kColumnEntryDate. The Huge values do not fit in 32 bits, whose unsigned limit is 4294967295, and
// must still land at the upper end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterClampTest,
    ::testing::Values(ClampCase{"InRange", "1", "6", kClearedNow, kColumnPayment},
                      ClampCase{"AboveTheRange", "7", "12", kReconciled, kColumnMemo},
                      ClampCase{"BelowTheRange", "-3", "-1", kNotCleared, kColumnEntryDate},
                      ClampCase{"Huge", "4294967298", "99999999999", kReconciled, kColumnMemo}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Pasted rows

QString PasteText(const char* first, const char* second) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n"
               "<trans><amount>%1</amount></trans>\n<trans><amount>%2</amount></trans>\n"
               "</transactions>\n")
        .arg(QString::fromLatin1(first), QString::fromLatin1(second));
}

TEST(RegisterPasteBounds, RowsBeyondTheLargestAmountAreRefused) {
    AlertRecorder alerts;
    PRDocument document;
    struct Case {
        const char* first;
        const char* second;
        Money accountBalance;
        const char* refusal;  // "" when the rows paste
    };
    // The last two cases stand on either side of the limit: kMax - 9 plus 5 plus 5 is one more
    // than kMax and is refused, while plus 5 plus 4 is exactly kMax and pastes. The second case
    // goes up to kMax and back down by 1, so touching the limit is allowed.
    const Case cases[] = {
        {"-500", "700", 0, ""},
        {"9223372036854775807", "-1", 0, ""},
        {"9223372036854775807", "1", 0, kBalancesTooLarge},
        {"-9223372036854775808", "0", 0, kAmountTooLarge},
        {"5", "5", kMax - 9, kBalancesTooLarge},
        {"5", "4", kMax - 9, ""},
    };
    for (const Case& c : cases) {
        PRAccount account;
        account.setBalance(c.accountBalance);
        PastedTransactions pasted = ReadPastedTransactions(PasteText(c.first, c.second), &document);
        // There are two stages: reading judges the text by itself, and PasteRefusal then weighs
        // the rows against the account's balance. A null refusal means the stage had no objection,
        // and it converts to the empty string the cases expect.
        const QString refusal = pasted.refusal.isNull() ? PasteRefusal(account, pasted) : pasted.refusal;
        EXPECT_EQ(refusal.toStdString(), c.refusal) << c.first << " " << c.second;
        // Reading gives either rows or a refusal. Rows turned down because of the account's
        // balance are still in the list, since their text was read without complaint.
        EXPECT_EQ(pasted.transactions.isEmpty(), !pasted.refusal.isNull());
    }
    const QString farEntry = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n"
        "<trans><entry>1/1/300000 0:00:00</entry><amount>-100</amount></trans>\n</transactions>\n");
    EXPECT_EQ(ReadPastedTransactions(farEntry, &document).refusal.toStdString(), kTimeTooLate);
    // An hour of 24 is no moment; it no longer carries into the next day.
    const QString noMoment = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n"
        "<trans><entry>1/2/2017 24:00:00</entry><amount>-100</amount></trans>\n</transactions>\n");
    EXPECT_EQ(ReadPastedTransactions(noMoment, &document).refusal,
              QStringLiteral("The time \"1/2/2017 24:00:00\" is not a valid date and time."));
}

// Check numbers are written over the full unsigned width and read back over
// it: a row reads the same from a paste, from its copy and from a saved file.
TEST(RegisterPasteBounds, CheckNumbersReadBackOverTheirFullWidth) {
    struct Case {
        const char* text;
        uint64_t number;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42x" is 42. 9223372036854775808 is the first number beyond the signed range. Twenty nines
    // exceed 18446744073709551615 and are held there, while -7 wraps to 2^64 - 7 =
    // 18446744073709551609.
    const Case cases[] = {
        {"101", 101},
        {" 42x", 42},
        {"9223372036854775807", 9223372036854775807ULL},
        {"9223372036854775808", 9223372036854775808ULL},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"99999999999999999999", std::numeric_limits<uint64_t>::max()},
        // A signed number, as the stored unsigned one.
        {"-7", 18446744073709551609ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString xml = QStringLiteral(
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n"
                                "<trans><amount>-100</amount><type>check</type><check>%1</check></trans>\n"
                                "</transactions>\n")
                                .arg(QString::fromLatin1(c.text));
        PRDocument document;
        const PastedTransactions pasted = ReadPastedTransactions(xml, &document);
        ASSERT_EQ(pasted.transactions.size(), 1);
        EXPECT_EQ(pasted.transactions[0]->checkNumber(), c.number);
        // Writes the rows just read as pasteboard XML and reads them again, so the writer has to
        // use the unsigned form too.
        const PastedTransactions again =
            ReadPastedTransactions(TransactionsPasteboardXml(pasted.transactions), &document);
        ASSERT_EQ(again.transactions.size(), 1);
        EXPECT_EQ(again.transactions[0]->checkNumber(), c.number);

        // The third way round, through the register's own format; the archive text is decoded
        // directly, without a file.
        document.checkingAccount().setTransactions(pasted.transactions);
        PRDocument reopened;
        std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::create(document.archive(false));
        QString format;
        ASSERT_TRUE(reopened.loadFromXml(decoder.get(), &format));
        ASSERT_EQ(reopened.checkingAccount().transactions().size(), 1);
        EXPECT_EQ(reopened.checkingAccount().transactions()[0]->checkNumber(), c.number);
    }
}

// --- Sums that never wrap

TEST(RegisterSums, RunningBalancesAndReconciliationSumsStopAtTheLargestAmount) {
    PRAccount account;
    account.setTransactions({MakeRow(kMax), MakeRow(-kMax), MakeRow(-kMax)});
    account.setBalance(kMax);
    // The check reports the overflow, whereas the call below still fills in balances, held to the
    // limit.
    EXPECT_FALSE(account.balancesFit());
    account.setBalancesInTransactions(account.transactions(), nullptr);
    // Backwards from the ending balance: MAX, then MAX + MAX and MAX + 2 MAX,
    // held to MAX, never wrapped to a negative balance.
    EXPECT_EQ(account.transactions()[2]->balance(), kMax);
    EXPECT_EQ(account.transactions()[1]->balance(), kMax);
    EXPECT_EQ(account.transactions()[0]->balance(), kMax);

    // Adding to a balance of MAX leaves it at MAX and the excess is forgotten. The three
    // subtractions therefore go to 0, to -MAX, and then stay at -MAX instead of reaching -2 MAX.
    account.updateBalance(kMax);
    EXPECT_EQ(account.balance(), kMax);
    account.updateBalance(-kMax);
    account.updateBalance(-kMax);
    account.updateBalance(-kMax);
    EXPECT_EQ(account.balance(), -kMax);

    for (const PRTransactionRef& row : account.transactions()) {
        row->setClearState(kClearedNow);
    }
    // The first row was +MAX. With all three rows at -MAX the true sum is -3 MAX, which must stop
    // at -MAX.
    account.transactions()[0]->setAmount(-kMax);
    EXPECT_EQ(TickedAmount(account), -kMax);

    PRDocument document;
    document.setDifference(kMax);
    document.setAmountCleared(-kMax);
    // Another -MAX on top of -MAX is held at -MAX. The remaining amount, MAX less -MAX, would be 2
    // MAX and is held at MAX.
    document.updateClearedAmount(-kMax);
    EXPECT_EQ(document.amountCleared(), -kMax);
    EXPECT_EQ(ReconcileStatusOf(document).remaining, kMax);
}

TEST(RegisterSums, ATypedAmountWhoseChangeIsNoAmountIsRefused) {
    AlertRecorder alerts;
    PRTransaction row;
    row.setAmount(-kMax);
    // The typed value is exactly kMax and so is an amount itself. Going from -kMax to it would be
    // a change of 2 kMax, which is not, so the row keeps its amount and the reported change is 0.
    const AmountEntry refused = row.setAmountForString(QStringLiteral("92,233,720,368,547,758.07"), false);
    EXPECT_EQ(refused.change, 0);
    EXPECT_EQ(row.amount(), -kMax);
    // Has to be fatal, because the alert is dereferenced next.
    ASSERT_TRUE(refused.alert);
    EXPECT_EQ(refused.alert->moreInfo,
              QStringLiteral(
                  "The amount you entered, 92,233,720,368,547,758.07, can't be used: value is too large."));
    // A change that is an amount goes through.
    EXPECT_EQ(row.setAmountForString(QStringLiteral("0.01"), true).change, kMax - 1);
    EXPECT_EQ(row.amount(), -1);
}

// --- Dates whatever the locale

TEST(RegisterDates, ASavedRegisterKeepsEveryDateUnderAnotherLocale) {
    AlertRecorder alerts;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Dates.HMpennyroll"));
    // 5 January: read with day and month swapped it would be 1 May.
    const double entry = ParseDateAndTime(u"1/5/2023 18:02:11");
    const double change = ParseDateAndTime(u"2/3/2023 7:04:05");
    {
        // The block ends the writer's locale before the loop below sets up the readers' locales.
        DateOrderLocale writer("en_US");
        PRDocument document;
        PRTransactionRef row = MakeRow(-100, 20230105, "Grocer");
        row->setEntryTime(uint64_t(entry));
        row->setModificationTime(uint64_t(change));
        document.checkingAccount().setTransactions({row});
        // The days here are all 12 or less, so a slash form of these dates could be read with day
        // and month swapped without being invalid; a swap would show as a wrong date, not as a
        // refused file.
        document.checkingAccount().setLastStatementDate(20230112);
        document.savingAccount().setLastStatementDate(20230211);
        document.setReconciling(true);
        document.setSavedStatementDate(20230110);
        KLError error;
        ASSERT_TRUE(document.saveCore(path, false, &error));
    }
    // en_GB puts the day first, unlike the en_US the file was written under, and en_US comes last
    // as the unchanged case.
    for (const char* locale : {"en_GB", "C.UTF-8", "en_US"}) {
        DateOrderLocale reader(locale);
        PRDocument document;
        ASSERT_TRUE(document.loadNativeFile(path)) << locale;
        const PRTransaction& row = *document.checkingAccount().transactions()[0];
        EXPECT_EQ(row.date(), 20230105) << locale;
        EXPECT_EQ(row.entryTime(), uint64_t(entry)) << locale;
        EXPECT_EQ(row.modificationTime(), uint64_t(change)) << locale;
        EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20230112) << locale;
        EXPECT_EQ(document.savingAccount().lastStatementDate(), 20230211) << locale;
        EXPECT_EQ(document.savedStatementDate(), 20230110) << locale;
    }
}

TEST(RegisterDates, FilesInTheLocaleFormStillOpen) {
    AlertRecorder alerts;
    QTemporaryDir folder;
    // The slash dates in this file fit both orders, so the file itself does not settle which is
    // meant. No DateOrderLocale is set here: the January dates expected below rely on the locale
    // of the test run putting the month first.
    const QString path = folder.filePath(QStringLiteral("Old.HMpennyroll"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<pennyroll version="1" sub="1">
	<attributes><reconcile>1</reconcile><date>1/10/2023</date></attributes>
	<accounts><account type="checking"><date>1/12/2023</date><balance>-100</balance><lastStmt>0</lastStmt>
		<transactions><trans><date>1/5/2023</date><entry>1/5/2023 18:02:11</entry><amount>-100</amount></trans></transactions>
	</account></accounts>
</pennyroll>
)");
    // Writes out the buffered text before the document opens the same path.
    file.close();
    PRDocument document;
    ASSERT_TRUE(document.loadNativeFile(path));
    const PRTransaction& row = *document.checkingAccount().transactions()[0];
    EXPECT_EQ(row.date(), 20230105);
    EXPECT_EQ(row.entryTime(), uint64_t(ParseDateAndTime(u"1/5/2023 18:02:11")));
    EXPECT_EQ(document.checkingAccount().lastStatementDate(), 20230112);
    EXPECT_EQ(document.savedStatementDate(), 20230110);
    // Saved again, every date takes the locale-free form.
    const QString saved = document.archive(false);
    // The row, the account's statement and the reconciliation all use a date tag, so their three
    // different days tell which of them was written.
    EXPECT_TRUE(saved.contains(u"<date>20230105</date>"));
    EXPECT_TRUE(saved.contains(u"<entry>20230105 18:02:11</entry>"));
    EXPECT_TRUE(saved.contains(u"<date>20230112</date>"));
    EXPECT_TRUE(saved.contains(u"<date>20230110</date>"));
}

}  // namespace
