/*
 * Checks that renaming gives every row passed in the new name and a modification time, and enters
 * that name once in the document's sorted description list. The list's order depends on the
 * match-case preference, so the cases run under both settings and confirm that renaming leaves the
 * preference alone.
 */
#include "tests/register/model/register_test_support.h"

#include "register/model/register_document.h"
#include "register/model/rename_transactions.h"

#include <gtest/gtest.h>

using register_testing::AlertRecorder;
using register_testing::MakeRow;

namespace {

class RenameTransactionsTest : public ::testing::Test {
  protected:
    void fillNames(const QStringList& names) {
        for (const QString& name : names) {
            document_.updateNames(name);
        }
    }

    AlertRecorder alerts_;
    PRDocument document_;
};

TEST_F(RenameTransactionsTest, RenamesEveryRowAndStampsIt) {
    // Two rows have no name and one has an old one. None is in an account, so the renaming works
    // from the list it is given.
    PRTransactionList rows{MakeRow(-100), MakeRow(-200, 20240302, "Old"), MakeRow(300)};
    RenameTransactions(document_, rows, QStringLiteral("Corner Grocer"));
    for (const PRTransactionRef& row : rows) {
        EXPECT_EQ(row->name(), std::optional<QString>(QStringLiteral("Corner Grocer")));
        EXPECT_GT(row->modificationTime(), 0u);
    }
    // Three rows were renamed, but the shared name is listed once.
    EXPECT_EQ(document_.nameStrings(), QStringList{QStringLiteral("Corner Grocer")});
}

TEST_F(RenameTransactionsTest, NameListKeepsTheOrderOfTheCaseRuleInForce) {
    struct Case {
        bool matchCase;
        QStringList before;
        const char* name;
        QStringList after;
    } cases[] = {
        // A name differing only in case is added as typed, in case-blind order.
        {false, {"Acme", "beta", "Cherry", "delta"}, "cherry", {"Acme", "beta", "Cherry", "cherry", "delta"}},
        {false, {"Acme", "beta", "Cherry", "delta"}, "Bravo", {"Acme", "beta", "Bravo", "Cherry", "delta"}},
        {false, {"Acme", "beta", "Cherry", "delta"}, "beta", {"Acme", "beta", "Cherry", "delta"}},
        {false, {"apple", "Banana", "cherry"}, "cherry", {"apple", "Banana", "cherry"}},
        {true, {"Acme", "Cherry", "beta"}, "acme", {"Acme", "Cherry", "acme", "beta"}},
        {true, {"Acme", "Cherry", "beta"}, "Cherry", {"Acme", "Cherry", "beta"}},
    };
    for (const Case& c : cases) {
        PRDocument document;
        // Set before the names go in, because updateNames() places them by the rule in force.
        // Under the wrong rule the starting order would already differ.
        registerSettings().matchCase = c.matchCase;
        for (const QString& name : c.before) {
            document.updateNames(name);
        }
        // Stops here if the starting list is not as written, since the result below would then
        // prove nothing.
        ASSERT_EQ(document.nameStrings(), c.before);
        PRTransactionList rows{MakeRow(-100)};
        RenameTransactions(document, rows, QString::fromUtf8(c.name));
        // With case ignored, "cherry" still joins "Cherry", whereas updateNames() would turn it
        // down as a duplicate. Only an exact match leaves the list as it was.
        EXPECT_EQ(document.nameStrings(), c.after) << c.name;
        EXPECT_EQ(registerSettings().matchCase, c.matchCase) << "the preference is left as it was";
    }
}

TEST_F(RenameTransactionsTest, AddNameAnswersWhetherItWasNew) {
    registerSettings().matchCase = false;
    fillNames({QStringLiteral("Acme")});
    // New although "Acme" is there and case is ignored. The repeat below matches exactly and is
    // refused.
    EXPECT_TRUE(AddNameKeepingOrder(document_, QStringLiteral("acme")));
    EXPECT_FALSE(AddNameKeepingOrder(document_, QStringLiteral("acme")));
    EXPECT_FALSE(AddNameKeepingOrder(document_, QStringLiteral("Acme")));
}

}  // namespace
