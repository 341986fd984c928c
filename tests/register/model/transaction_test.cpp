/*
 * Checks how one register row answers typed text, cycles its cleared state, formats its columns,
 * copies itself and compares with other rows. Typed text goes through setTypeForString or
 * setAmountForString, which may change the row and hand back an entry with the outcome and perhaps
 * an alert; the tests read both the entry and the row afterwards. The list-sorting tests at the
 * end take compare() as the definition of the order and hold SortTransactionList to it, over
 * random rows from fixed seeds. Type names live in the process-wide g_typeNames, which the fixture
 * saves and puts back around its tests.
 */
#include "register/model/transaction.h"

#include "tests/register/model/register_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace {

using register_testing::AlertRecorder;
using register_testing::MakeRow;

// TearDown also runs when an ASSERT ends a test early, so custom names set by one test don't leak
// into the next. Tests here may therefore write g_typeNames directly.
class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override { savedNames_ = g_typeNames; }
    void TearDown() override { g_typeNames = savedNames_; }

    AlertRecorder alerts_;

  private:
    decltype(g_typeNames) savedNames_;
};

struct TypeCase {
    const char* text;  // null: an emptied cell
    Money amount;
    TransactionType before;
    // Expected twice: as the entry's flag and as a stamped modification time. A row that did not
    // change keeps the time 0 it was made with.
    bool changed;
    TransactionType after;
    // Needs 64 bits: the case 9876543210 does not fit in 32. It is 0 where no check number was
    // accepted.
    uint64_t checkNumber;
    const char* alert;  // null: none
};

// Letters are matched without regard to case, and a whole name works as well as its first letter.
// Text made of digits is taken for a check number, which must be above 0 and fit in 64 bits, so
// the twenty nines are refused as a number. "12ab" begins with digits but is not a number, so it
// gets the type alert instead. A refusal leaves the type and the number as they were.
TEST_F(TransactionTest, TypingTheNumberCell) {
    const TypeCase cases[] = {
        {"v", -500, kTypeDebit, true, kTypeVisa, 0, nullptr},
        {"V", -500, kTypeDebit, true, kTypeVisa, 0, nullptr},
        {"m", -500, kTypeDebit, true, kTypeMaster, 0, nullptr},
        {"visa", -500, kTypeVisa, false, kTypeVisa, 0, nullptr},
        {"x", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid transaction type."},
        {"12ab", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid transaction type."},
        {"0", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid check number."},
        {"99999999999999999999", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid check number."},
        {"101", -500, kTypeDebit, true, kTypeCheck, 101, nullptr},
        {"9876543210", -500, kTypeDebit, true, kTypeCheck, 9876543210ULL, nullptr},
        // Another script's digits used to be taken for a type's letter.
        {"\uff11\uff10\uff11", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid check number."},
        {"\u0967\u0966\u0967", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid check number."},
        {"10\u0661", -500, kTypeDebit, false, kTypeDebit, 0, "Invalid check number."},
        {nullptr, 500, kTypeVisa, true, kTypeDeposit, 0, nullptr},
        {nullptr, -500, kTypeVisa, true, kTypeDebit, 0, nullptr},
        {nullptr, 0, kTypeVisa, true, kTypeDebit, 0, nullptr},
        {nullptr, -500, kTypeDebit, false, kTypeDebit, 0, nullptr},
    };
    for (const TypeCase& c : cases) {
        alerts_.alerts.clear();
        PRTransactionRef row = MakeRow(c.amount, 20240301, nullptr, c.before);
        // An emptied cell is passed as nullopt, and the row then picks its type from the sign of
        // the amount: 500 gives a deposit, while -500 and 0 give a debit. A row that is a debit
        // already reports no change.
        const std::optional<QString> text =
            c.text ? std::optional<QString>(QString::fromUtf8(c.text)) : std::nullopt;
        const TypeEntry entry = row->setTypeForString(text);
        EXPECT_EQ(entry.changed, c.changed) << (c.text ? c.text : "(empty)");
        EXPECT_EQ(row->type(), c.after) << (c.text ? c.text : "(empty)");
        EXPECT_EQ(row->checkNumber(), c.checkNumber) << (c.text ? c.text : "(empty)");
        EXPECT_EQ(row->modificationTime() != 0, c.changed) << (c.text ? c.text : "(empty)");
        // Both sides are wrapped in a list so that one comparison covers the presence of an alert
        // and its text: no alert is an empty list.
        EXPECT_EQ(entry.alert ? QStringList{entry.alert->message} : QStringList(),
                  c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList())
            << (c.text ? c.text : "(empty)");
        EXPECT_FALSE(entry.alert && entry.alert->isQuestion()) << (c.text ? c.text : "(empty)");
        // The row says what to tell; it shows nothing itself.
        EXPECT_TRUE(alerts_.alerts.empty()) << (c.text ? c.text : "(empty)");
    }
}

// The refusal of a check number in other digits names them, as amounts and
// dates do, instead of listing the types' letters.
TEST_F(TransactionTest, CheckNumberInAnotherScriptsDigitsNamesThem) {
    // The texts are UTF-16 literals, hence fromUtf16 below. The last one has a number sign before
    // its digit, which must not keep the script from being recognised.
    const struct {
        const char16_t* text;
        const char* moreInfo;
    } cases[] = {
        {u"\uff11\uff10\uff11",
         "Use a positive number for the check, in the digits 0 to 9: full-width digits are not read."},
        {u"\u0967\u0966\u0967",
         "Use a positive number for the check, in the digits 0 to 9: Devanagari digits are not read."},
        {u"#\u0661",
         "Use a positive number for the check, in the digits 0 to 9: Arabic-Indic digits are not read."},
    };
    for (const auto& c : cases) {
        PRTransactionRef row = MakeRow(-500, 20240301, nullptr, kTypeDebit);
        const TypeEntry entry = row->setTypeForString(QString::fromUtf16(c.text));
        ASSERT_TRUE(entry.alert);
        EXPECT_EQ(entry.alert->moreInfo, QString::fromUtf8(c.moreInfo));
    }
    // A custom type whose name begins with such a digit is still chosen by it.
    g_typeNames[kTypeFirstCustom] = QStringLiteral("\uff11st Bank");
    // The same full-width digit was refused above. Now a type's name begins with it, so matching
    // names has to come before judging the text as a number.
    PRTransactionRef row = MakeRow(-500, 20240301, nullptr, kTypeDebit);
    const TypeEntry entry = row->setTypeForString(QStringLiteral("\uff11"));
    EXPECT_TRUE(entry.changed);
    EXPECT_FALSE(entry.alert);
    EXPECT_EQ(row->type(), kTypeFirstCustom);
}

TEST_F(TransactionTest, RetypingACheckNumberCountsOnlyForADuplicate) {
    PRTransactionRef row = MakeRow(-500, 20240301, nullptr, kTypeCheck);
    row->setCheckNumber(101);
    EXPECT_FALSE(row->setTypeForString(QStringLiteral("101")).changed);
    // With the duplicate mark set, the same number 101 counts as an edit, because confirming it
    // takes the mark off. Without the mark there is nothing to alter, and the entry reports no
    // change.
    row->setDuplicate(true);
    EXPECT_TRUE(row->setTypeForString(QStringLiteral("101")).changed);
    EXPECT_FALSE(row->duplicate());
}

TEST_F(TransactionTest, CustomTypesAreChosenByTheirLetterAfterTheBuiltInOnes) {
    SetCustomTypeNames({QStringLiteral("Cash"), QString(), QStringLiteral("gift")});
    // Names are stored in lower case from slot 7 on, and an empty name leaves its slot without a
    // value instead of closing the gap. So "gift", the third name, lands in slot 9.
    EXPECT_EQ(g_typeNames[7], QStringLiteral("cash"));
    EXPECT_FALSE(g_typeNames[8]);
    PRTransactionRef row = MakeRow(-500);
    EXPECT_TRUE(row->setTypeForString(QStringLiteral("G")).changed);
    EXPECT_EQ(row->type(), 9);
    // "credit" comes first in code order.
    EXPECT_TRUE(row->setTypeForString(QStringLiteral("c")).changed);
    EXPECT_EQ(row->type(), kTypeCredit);
    // Slot 8 has no name, so the display falls back to a count from the first custom slot,
    // starting at zero: 8 - 7 gives "custom 1".
    row->setType(8);
    EXPECT_EQ(row->displayTextForColumn(kColumnNumber), QStringLiteral("custom 1"));
}

TEST_F(TransactionTest, TheTypeAlertSpellsEachLetterAsTheTypeIsShown) {
    PRTransactionRef row = MakeRow(-500);
    const TypeEntry entry = row->setTypeForString(QStringLiteral("x"));
    ASSERT_TRUE(entry.alert);
    // The alert was made once, before the loop; setType only serves to ask the row how it shows
    // the type. The loop relies on the built-in codes running without a gap up to the first custom
    // one.
    for (TransactionType type = kTypeAmex; type < kTypeFirstCustom; ++type) {
        const QString name = g_typeNames[type].value_or(QString());
        row->setType(type);
        ASSERT_EQ(row->displayTextForColumn(kColumnNumber), name);
        // The letter to type stands first and the rest in brackets: "amex" becomes "a[mex]".
        const QString spelled = name.front() + u'[' + name.mid(1) + u']';
        EXPECT_TRUE(entry.alert->moreInfo.contains(spelled)) << spelled.toStdString();
    }
}

struct AmountCase {
    const char* text;
    // True when the text was typed in the payment column, false for the deposit column. The column
    // decides the sign, so the text itself is entered without one.
    bool payment;
    Money before;
    TransactionType typeBefore;
    // The difference after - before, not the new amount: going from 500 to -500 is -1000.
    Money change;
    Money after;
    TransactionType typeAfter;
    const char* reason;  // null: no alert
};

// Amounts are counted in hundredths, so "7.25" as a deposit is 725, and from -500 the change is
// 1225. When the sign flips, the type follows between debit and deposit; a check retyped with its
// own amount stays a check. Empty text clears the amount only in the column that holds it: a
// payment of -500 goes to 0, but a deposit of 500 is untouched by an empty payment cell. The last
// case gives 25000000000, which needs more than 32 bits.
TEST_F(TransactionTest, TypingAnAmount) {
    const AmountCase cases[] = {
        {"5", true, 500, kTypeDeposit, -1000, -500, kTypeDebit, nullptr},
        {"7.25", false, -500, kTypeDebit, 1225, 725, kTypeDeposit, nullptr},
        {"5", true, -500, kTypeCheck, 0, -500, kTypeCheck, nullptr},
        {"", true, 500, kTypeDeposit, 0, 500, kTypeDeposit, nullptr},
        {"", false, -500, kTypeDebit, 0, -500, kTypeDebit, nullptr},
        {"", true, -500, kTypeDebit, 500, 0, kTypeDebit, nullptr},
        {"-5", true, -100, kTypeDebit, 0, -100, kTypeDebit, "value is negative"},
        {"5x", false, 100, kTypeDeposit, 0, 100, kTypeDeposit, "illegal character"},
        {"250000000", false, 0, kTypeDebit, 25000000000, 25000000000, kTypeDeposit, nullptr},
    };
    for (const AmountCase& c : cases) {
        alerts_.alerts.clear();
        PRTransactionRef row = MakeRow(c.before, 20240301, nullptr, c.typeBefore);
        const QString text = QString::fromUtf8(c.text);
        const AmountEntry entry = row->setAmountForString(text, c.payment);
        EXPECT_EQ(entry.change, c.change) << c.text;
        EXPECT_EQ(row->amount(), c.after) << c.text;
        EXPECT_EQ(row->type(), c.typeAfter) << c.text;
        if (c.reason) {
            ASSERT_TRUE(entry.alert) << c.text;
            EXPECT_EQ(entry.alert->message, QStringLiteral("Invalid amount value."));
            // The alert quotes the text as it was typed and adds the reason, so the reason has to
            // match word for word.
            EXPECT_EQ(entry.alert->moreInfo,
                      QStringLiteral("The amount you entered, %1, can't be used: %2.").arg(text, c.reason));
            EXPECT_FALSE(entry.alert->isQuestion()) << c.text;
        } else {
            EXPECT_FALSE(entry.alert) << c.text;
        }
        EXPECT_TRUE(alerts_.alerts.empty()) << c.text;
    }
}

// Asking takes two calls. The first changes nothing and returns a question for the caller to show;
// after a yes the caller passes the same text again with ReconciledChange::Agreed, and that call
// makes the change.
TEST_F(TransactionTest, ChangingAReconciledAmountAsksFirst) {
    PRTransactionRef row = MakeRow(-500);
    row->setClearState(kReconciled);
    const AmountEntry asked = row->setAmountForString(QStringLiteral("6"), true);
    EXPECT_EQ(asked.change, 0);
    EXPECT_EQ(row->amount(), -500);
    // A pending question must not look like an edit. This also shows that setting the clear state
    // did not stamp the time.
    EXPECT_EQ(row->modificationTime(), 0u);
    ASSERT_TRUE(asked.alert);
    EXPECT_EQ(asked.alert->message, QStringLiteral("Change cleared transaction?"));
    EXPECT_EQ(asked.alert->moreInfo,
              QStringLiteral("You're modifying a transaction that has already been cleared. This may cause "
                             "problems with your next reconciliation.\n\nDo you want to change it anyway?"));
    EXPECT_EQ(asked.alert->buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(alerts_.alerts.empty());
    // Refused text is refused before anything is asked.
    const AmountEntry refused = row->setAmountForString(QStringLiteral("-6"), true);
    ASSERT_TRUE(refused.alert);
    EXPECT_EQ(refused.alert->message, QStringLiteral("Invalid amount value."));
    // The agreed amount is -600, so the change from -500 is -100.
    const AmountEntry agreed = row->setAmountForString(QStringLiteral("6"), true, ReconciledChange::Agreed);
    EXPECT_EQ(agreed.change, -100);
    EXPECT_FALSE(agreed.alert);
    EXPECT_EQ(row->amount(), -600);
}

// A new row starts as not cleared, so the first shift gives cleared now and the third is back at
// the start. With true, reconciled goes to not cleared and that to cleared now, the same two steps
// as in the plain cycle.
TEST_F(TransactionTest, ClearStatesAndVoiding) {
    PRTransaction row;
    const ClearState cycle[] = {kClearedNow, kReconciled, kNotCleared, kClearedNow};
    for (ClearState expected : cycle) {
        row.shiftClearState(false);
        EXPECT_EQ(row.clearState(), expected);
    }
    row.setClearState(kReconciled);
    row.shiftClearState(true);
    EXPECT_EQ(row.clearState(), kNotCleared);
    row.shiftClearState(true);
    EXPECT_EQ(row.clearState(), kClearedNow);

    // Voiding and its undoing both overwrite the clear state. A reconciled row becomes cleared now
    // when voided and not cleared when the void is taken back, so the reconciled state is lost on
    // the way.
    row.setClearState(kReconciled);
    row.setVoided(true);
    EXPECT_TRUE(row.voided());
    EXPECT_EQ(row.clearState(), kClearedNow);
    row.setVoided(false);
    EXPECT_EQ(row.clearState(), kNotCleared);
    EXPECT_NE(row.modificationTime(), 0u);
}

TEST_F(TransactionTest, ColumnTexts) {
    // The payment column shows the amount without its sign, -123456 as $1,234.56, and the deposit
    // column stays empty. A negative balance keeps its sign, placed after the dollar sign.
    PRTransactionRef check = MakeRow(-123456, 20230704, "Acme", kTypeCheck);
    check->setCheckNumber(101);
    check->setDuplicate(true);
    check->setClearState(kReconciled);
    check->setTax(true);
    check->setMemo(QStringLiteral("rent"));
    check->setBalance(-50);
    check->setEntryTime(0);
    const QString expected[kColumnCount] = {
        QStringLiteral("-"),
        QStringLiteral("-"),
        QStringLiteral("07/04/2023"),
        QStringLiteral("101★"),
        QStringLiteral("Acme"),
        QStringLiteral("✓"),
        QStringLiteral("$1,234.56"),
        QString(),
        QStringLiteral("$-0.50"),
        QStringLiteral("✓"),
        QString(),
        QStringLiteral("rent"),
    };
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(check->displayTextForColumn(column), expected[column]) << column;
    }
    // The index 12 is one past the last column. QString's == treats null and empty text as equal,
    // so a null result has to be asked for with isNull().
    EXPECT_TRUE(check->displayTextForColumn(12).isNull());

    // A date of 0 stands for no date. The mark for cleared now is the dash, whereas the reconciled
    // check above shows a tick. Plain deposits and blank rows give no text in the number column,
    // but a named type such as amex does.
    PRTransactionRef deposit = MakeRow(2500, 0, nullptr, kTypeDeposit);
    deposit->setClearState(kClearedNow);
    EXPECT_EQ(deposit->displayTextForColumn(kColumnDate), QStringLiteral("<Unknown>"));
    EXPECT_TRUE(deposit->displayTextForColumn(kColumnNumber).isNull());
    EXPECT_EQ(deposit->displayTextForColumn(kColumnCleared), QStringLiteral("-"));
    EXPECT_EQ(deposit->displayTextForColumn(kColumnDeposit), QStringLiteral("$25.00"));
    EXPECT_TRUE(deposit->displayTextForColumn(kColumnPayment).isNull());
    EXPECT_TRUE(MakeRow(0, 0, nullptr, kTypeBlank)->displayTextForColumn(kColumnNumber).isNull());
    EXPECT_EQ(MakeRow(0, 0, nullptr, kTypeAmex)->displayTextForColumn(kColumnNumber), QStringLiteral("amex"));

    QString line;
    // The exported line leaves out the balance, which follows from the other rows: the $-0.50
    // expected above is absent here. Empty columns keep their tabs so that later fields stay in
    // place.
    check->appendExportText(line);
    EXPECT_EQ(line, QStringLiteral("-\t-\t07/04/2023\t101★\tAcme\t✓\t$1,234.56\t\t✓\t\trent\n"));
}

TEST_F(TransactionTest, ATabOrLineBreakInAFieldStandsAsASpaceInTheExportedLine) {
    PRTransactionRef row = MakeRow(-500, 20240301, "Acme\tCo\nrent", kTypeDebit);
    row->setMemo(QStringLiteral("a\r\nb\u2028c\u2029d"));
    QString line;
    row->appendExportText(line);
    // Twelve columns less the balance are eleven fields, and those need ten tabs between them. One
    // more tab would mean that the tab inside the name got through.
    EXPECT_EQ(line.count(u'\t'), kColumnCount - 2) << qPrintable(line);
    EXPECT_EQ(line.count(u'\n'), 1) << qPrintable(line);
    EXPECT_TRUE(line.endsWith(u'\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("\tAcme Co rent\t"))) << qPrintable(line);
    // Characters are replaced one for one, so the pair \r\n leaves two spaces. The Unicode line
    // and paragraph separators count as line breaks too.
    EXPECT_TRUE(line.contains(QStringLiteral("\ta  b c d\n"))) << qPrintable(line);
    // The row itself keeps what was typed.
    EXPECT_EQ(row->memo(), QStringLiteral("a\r\nb\u2028c\u2029d"));
}

TEST_F(TransactionTest, CopiesKeepTheStateButNotTheMarks) {
    PRTransactionRef row = MakeRow(-500, 20240301, "Acme", kTypeCheck);
    row->setCheckNumber(7);
    row->setClearState(kReconciled);
    row->setVoided(true);
    // Set again because voiding has just moved the row to cleared now. The pair voided and
    // reconciled can be reached only in this order.
    row->setClearState(kReconciled);
    // Given after the other edits, since an edit may stamp the time itself and replace this value.
    row->setModificationTime(12345);
    row->setSelected(true);
    row->setHighlighted(true);
    const std::unique_ptr<PRTransaction> copy = row->copy();
    EXPECT_EQ(copy->clearState(), kReconciled);
    EXPECT_TRUE(copy->voided());
    EXPECT_EQ(copy->modificationTime(), 12345u);
    EXPECT_EQ(copy->checkNumber(), 7u);
    EXPECT_EQ(copy->name(), QStringLiteral("Acme"));
    EXPECT_FALSE(copy->selected());
    EXPECT_FALSE(copy->isHighlighted());
}

TEST_F(TransactionTest, OnlyRowsWithContentAreWorthSaving) {
    // A date, a debit type, an entry time and a highlight together are not content: a row can have
    // them before anything was typed into it.
    PRTransaction fresh;
    fresh.setDate(20240301);
    fresh.setType(kTypeDebit);
    fresh.setEntryTime(99);
    fresh.setHighlighted(true);
    EXPECT_FALSE(fresh.shouldSave());
    PRTransaction named;
    // An empty name is still a name: it differs from a missing one, and it is enough to make the
    // row worth saving.
    named.setName(QStringLiteral(""));
    EXPECT_TRUE(named.shouldSave());
    PRTransaction taxed;
    taxed.setTax(true);
    EXPECT_TRUE(taxed.shouldSave());
    PRTransaction numbered;
    numbered.setType(kTypeCheck);
    numbered.setCheckNumber(3);
    EXPECT_TRUE(numbered.shouldSave());
    // The writer keeps a number for a check only.
    numbered.setType(kTypeDebit);
    EXPECT_FALSE(numbered.shouldSave());
}

// --- Sorting

std::vector<int> OrderOf(PRTransactionList rows, const TransactionOrder& order) {
    // Pairs each row with its place in the input, so that the result can be read as a list of
    // original indexes.
    std::vector<std::pair<PRTransactionRef, int>> tagged;
    for (int i = 0; i < rows.size(); ++i) {
        tagged.push_back({rows[i], i});
    }
    std::stable_sort(tagged.begin(), tagged.end(), [&](const auto& a, const auto& b) {
        // Only Ascending counts as "before". Same must give false, as std::stable_sort needs a
        // strict order, and rows that tie then keep their input order.
        return a.first->compare(*b.first, order) == KLOrdering::Ascending;
    });
    std::vector<int> result;
    for (const auto& entry : tagged) {
        result.push_back(entry.second);
    }
    return result;
}

TEST_F(TransactionTest, SortingByPaymentPutsDepositsByDateThenEmptyAmounts) {
    const PRTransactionList rows = {
        MakeRow(500, 20240305),  MakeRow(-2000, 20240301), MakeRow(0, 20240302),
        MakeRow(-100, 20240310), MakeRow(900, 20240303),
    };
    // By payment, -100 comes before -2000 because sizes are compared, not signed values. Deposits
    // have no payment to compare, so their dates decide, 3 March before 5 March, and the row
    // without an amount ends the list.
    EXPECT_EQ(OrderOf(rows, {kColumnPayment, true}), (std::vector<int>{3, 1, 4, 0, 2}));
    EXPECT_EQ(OrderOf(rows, {kColumnDeposit, true}), (std::vector<int>{0, 4, 1, 3, 2}));
    // Descending reverses every decision, the empty amount included.
    EXPECT_EQ(OrderOf(rows, {kColumnPayment, false}), (std::vector<int>{2, 0, 4, 1, 3}));
}

TEST_F(TransactionTest, SortingByClearedPutsReconciledRowsFirst) {
    // The dates run against the expected result, so neither a tie nor a fallback to the date could
    // produce it.
    PRTransactionList rows = {MakeRow(-1, 20240301), MakeRow(-1, 20240302), MakeRow(-1, 20240303)};
    rows[0]->setClearState(kNotCleared);
    rows[1]->setClearState(kClearedNow);
    rows[2]->setClearState(kReconciled);
    EXPECT_EQ(OrderOf(rows, {kColumnCleared, true}), (std::vector<int>{2, 1, 0}));
}

TEST_F(TransactionTest, SortingByNumberAndDescription) {
    PRTransactionList rows = {
        MakeRow(-1, 20240301, "beta", kTypeVisa),   MakeRow(-1, 20240301, "Alpha", kTypeCheck),
        MakeRow(-1, 20240301, nullptr, kTypeAmex),  MakeRow(-1, 20240301, "alpha", kTypeDeposit),
        MakeRow(-1, 20240301, "Gamma", kTypeCheck), MakeRow(-1, 20240301, "delta", kTypeDebit),
    };
    // Row 1 leads the checks with 120, and row 4 has no usable number. By description, "Alpha" and
    // "alpha" are equal, and row 1 comes before row 3 because a check precedes a deposit in the
    // number column.
    rows[1]->setCheckNumber(120);
    rows[4]->setCheckNumber(0);
    // Checks by number (0 last), then debit and deposit, then named types by name.
    EXPECT_EQ(OrderOf(rows, {kColumnNumber, true}), (std::vector<int>{1, 4, 5, 3, 2, 0}));
    // Names ignoring case, missing names last; equal names fall to the # column.
    EXPECT_EQ(OrderOf(rows, {kColumnDescription, true}), (std::vector<int>{1, 3, 0, 5, 4, 2}));
}

TEST_F(TransactionTest, EntryTimesBreakTiesOnlyWhenAsked) {
    PRTransactionList rows = {MakeRow(-1, 20240301, "b"), MakeRow(-1, 20240301, "a")};
    rows[0]->setEntryTime(10);
    rows[1]->setEntryTime(20);
    // Both rows have the same date. Without entry times the names decide, "a" before "b"; with
    // them 10 comes before 20, and the names are not reached.
    EXPECT_EQ(OrderOf(rows, {kColumnDate, true, false}), (std::vector<int>{1, 0}));
    EXPECT_EQ(OrderOf(rows, {kColumnDate, true, true}), (std::vector<int>{0, 1}));
}

// The flag picks the side that is ranked: true for deposits, false for payments. Two amounts of
// the other side are Same, which leaves the decision to later steps of the order. Amounts of the
// ranked side come before the other side, and 0 comes after both.
TEST(TransactionAmounts, CompareAmountsInBothOrders) {
    EXPECT_EQ(CompareAmounts(100, 200, true), KLOrdering::Ascending);
    EXPECT_EQ(CompareAmounts(100, 200, false), KLOrdering::Same);
    EXPECT_EQ(CompareAmounts(-100, -200, false), KLOrdering::Ascending);
    EXPECT_EQ(CompareAmounts(-100, -200, true), KLOrdering::Same);
    EXPECT_EQ(CompareAmounts(-100, 200, false), KLOrdering::Ascending);
    EXPECT_EQ(CompareAmounts(-100, 200, true), KLOrdering::Descending);
    EXPECT_EQ(CompareAmounts(0, -5, true), KLOrdering::Descending);
    EXPECT_EQ(CompareAmounts(-5, 0, false), KLOrdering::Ascending);
    EXPECT_EQ(CompareAmounts(7, 7, false), KLOrdering::Same);
}

}  // namespace

namespace {

// Rows with every field drawn from a few values, so that the orders have
// many ties.
PRTransactionList RandomRows(qsizetype count, unsigned seed) {
    // The same seed gives the same draws, so a failure can be repeated.
    std::mt19937 random(seed);
    // Signs between the capitals and the small letters sort apart from both.
    const char* names[] = {"Acme",    "acme", "ACME ", "Beta",  "beta",  "",
                           "Ünïcode", "zeta", "Acme_", "acmez", nullptr, nullptr};
    // "Acme_" and "acmez" show which way case is folded: the underscore lies between Z and z, so
    // it sorts before the z in lower case but after the Z in upper case. A ranking that folds
    // differently from compare() would swap the two.
    PRTransactionList rows;
    for (qsizetype i = 0; i < count; ++i) {
        PRTransactionRef row = MakeRow(Money(int(random() % 7) - 3) * 100, 20240300 + int(random() % 4),
                                       names[random() % 12], TransactionType(random() % kTypeCount));
        if (random() % 3 == 0) {
            // A text of its own storage, equal to a shared one.
            row->setName(row->name()
                             ? std::optional<QString>(QString(row->name()->data(), row->name()->size()))
                             : std::nullopt);
        }
        // The first draw decides whether there is a memo at all, as the last two of the twelve
        // names are null. The second draw picks from the first ten, so it can't hit a null.
        row->setMemo(names[random() % 12] ? std::optional<QString>(QString::fromUtf8(names[random() % 10]))
                                          : std::nullopt);
        // Numbers past the signed range count as negative ones.
        row->setCheckNumber(random() % 5 == 0 ? ~uint64_t(random() % 2) : random() % 3);
        row->setEntryTime(random() % 5);
        row->setModificationTime(random() % 5);
        row->setClearState(ClearState(random() % 3));
        row->setTax(random() % 2);
        if (random() % 4 == 0) {
            row->setVoided(true);
        }
        rows.append(row);
    }
    return rows;
}

// The sort of whole lists compares ranks of the texts instead of the texts;
// it must give exactly the order of compare().
TEST_F(TransactionTest, SortingAListGivesTheOrderOfCompare) {
    // The names are out of alphabetical order and have a gap, so sorting types by code and sorting
    // them by name give different results.
    SetCustomTypeNames({QStringLiteral("Zoo"), QString(), QStringLiteral("apple")});
    PRTransactionList rows = RandomRows(600, 11);
    // Then with ties up to the amounts, with amounts over the whole range,
    // and with a row of a type outside the table.
    for (int pass = 0; pass < 4; ++pass) {
        // The passes build on each other: what one sets in the rows is still there in the next.
        if (pass == 1) {
            for (qsizetype i = 0; i < rows.size(); i += 2) {
                rows[i]->setDate(20240301);
                rows[i]->setName(QStringLiteral("Acme"));
            }
        }
        if (pass == 2) {
            // Steps of 9 alternate between even and odd indexes, so rows 0, 18 and so on get the
            // largest amount and rows 9, 27 and so on the smallest.
            for (qsizetype i = 0; i < rows.size(); i += 9) {
                rows[i]->setAmount(i % 2 ? std::numeric_limits<Money>::min()
                                         : std::numeric_limits<Money>::max());
            }
        }
        if (pass == 3) {
            rows.front()->setType(kTypeCount + 2);
        }
        // Runs one past the last column on purpose, so that the two sorts must agree for an
        // unknown column as well.
        for (RegisterColumn column = 0; column <= kColumnCount; ++column) {
            for (bool ascending : {true, false}) {
                for (bool withEntry : {false, true}) {
                    const TransactionOrder order{column, ascending, withEntry};
                    PRTransactionList expected = rows;
                    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                        return a->compare(*b, order) == KLOrdering::Ascending;
                    });
                    PRTransactionList sorted = rows;
                    SortTransactionList(sorted, order);
                    ASSERT_EQ(sorted, expected) << column << ascending << withEntry << pass;
                }
            }
        }
    }
}

// Long lists are sorted in chunks on several threads: the order is the one
// of compare() for lists that split unevenly, and where the packed order
// does not fit.
TEST_F(TransactionTest, SortingALongListGivesTheOrderOfCompare) {
    SetCustomTypeNames({QStringLiteral("Zoo"), QString(), QStringLiteral("apple")});
    const TransactionOrder orders[] = {{kColumnDate, true, false},
                                       {kColumnMemo, true, true},
                                       {kColumnDescription, false, false},
                                       {kColumnNumber, true, true}};
    // Includes the empty list and a single row, then lengths just above 32768 and 131072 and an
    // odd one between them.
    for (const qsizetype count : {0, 1, 5, 32775, 50001, 131075}) {
        PRTransactionList rows = RandomRows(count, unsigned(count));
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 1) {
                // Values spread as in a working life's register: most rows
                // differ in the first steps of the order already.
                std::mt19937 random(unsigned(count) + 1);
                for (const PRTransactionRef& row : rows) {
                    // These are integers from 19500101 to 20300100, and many of them are no
                    // calendar day. That does no harm here, since the test only asks whether both
                    // sorts agree.
                    row->setDate(DayIndex(19500101 + random() % 800000));
                    row->setAmount(Money(random() % 2000000000) - 1000000000);
                    row->setCheckNumber(random() % 1000000);
                    row->setEntryTime(random());
                }
            }
            // back() needs a row, hence the test for an empty list. With a single row both lines
            // set the same one, and the largest amount stays.
            if (pass == 2 && count > 0) {
                // Amounts over the whole range leave no room in the packed order.
                rows[count / 2]->setAmount(std::numeric_limits<Money>::min());
                rows.back()->setAmount(std::numeric_limits<Money>::max());
            }
            for (const TransactionOrder& order : orders) {
                PRTransactionList expected = rows;
                std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                    return a->compare(*b, order) == KLOrdering::Ascending;
                });
                PRTransactionList sorted = rows;
                SortTransactionList(sorted, order);
                // Compared as a bool, so that a failure prints the length, column and pass instead
                // of the contents of two long lists.
                ASSERT_TRUE(sorted == expected)
                    << count << " rows by " << order.column << " in pass " << pass;
            }
        }
    }
}

}  // namespace
