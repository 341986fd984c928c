// The reconciling topic's steps say which rows the register shows while
// reconciling and how ticked and reconciled rows are marked; each claim is
// held to the marks the register shows and the rows the reconcile view keeps.

#include "register/model/account.h"
#include "register/model/register_document.h"
#include "tests/help/content/help_source_reading.h"
#include "tests/register/model/register_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using help_content::ShippedHelpTopics;
using help_content::TopicWithBookmark;
using register_testing::AlertRecorder;
using register_testing::MakeRow;

// The steps of the topic's numbered list, as plain text.
QStringList Steps(const HelpTopic& topic) {
    // White space is simplified in each step, so that a phrase the tests search for is found even
    // where the help's source wraps it over two lines.
    QStringList steps;
    for (const HelpBlock& block : topic.blocks) {
        if (block.kind == HelpBlock::Kind::NumberedList) {
            for (const HelpInlines& item : block.parts) {
                steps.append(PlainText(item).simplified());
            }
        }
    }
    return steps;
}

// Returns the first step with these exact words, case included. If none has them, the failure is
// recorded but the test runs on with an empty step, in which no marks are found.
QString StepSaying(const QStringList& steps, const QString& words) {
    for (const QString& step : steps) {
        if (step.contains(words)) {
            return step;
        }
    }
    ADD_FAILURE() << "no step says \"" << words.toStdString() << "\"";
    return {};
}

// The marks a step quotes: marked "✓".
QStringList MarksIn(const QString& step) {
    // Only a quotation directly after the word "marked" counts, in straight or curly quotes, so
    // other quoted words in a step are ignored. A second mark needs its own "marked" before it.
    static const QRegularExpression marked(QStringLiteral("marked [\"\u201c]([^\"\u201d]+)[\"\u201d]"));
    QStringList marks;
    for (const QRegularExpressionMatch& match : marked.globalMatch(step)) {
        marks.append(match.captured(1));
    }
    return marks;
}

// The expected marks come from the text of the register's own column, so a changed mark in the
// program makes the help's wording fail.
QString ClearedText(const PRTransaction& row) {
    return row.displayTextForColumn(kColumnCleared);
}

class HelpReconcilingMarks : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on having steps
    // to search.
    void SetUp() override {
        const QList<HelpTopic> topics = ShippedHelpTopics();
        const HelpTopic* topic = TopicWithBookmark(topics, QStringLiteral("reconciling"));
        ASSERT_TRUE(topic);
        steps_ = Steps(*topic);
        ASSERT_FALSE(steps_.isEmpty());
    }

    AlertRecorder alerts_;
    QStringList steps_;
};

TEST_F(HelpReconcilingMarks, TheReconcileViewHidesExactlyTheRowsTheStepSaysItHides) {
    const QStringList hidden = MarksIn(StepSaying(steps_, QStringLiteral("shows only the transactions")));
    PRDocument document;
    PRAccount& checking = document.checkingAccount();
    checking.setTransactions({MakeRow(-100, 20240301, "open"), MakeRow(-200, 20240302, "ticked"),
                              MakeRow(-300, 20240303, "reconciled"), MakeRow(-400, 20240304, "voided")});
    // One row is left untouched and the others each get a different state, all before reconciling
    // is switched on.
    checking.transactions()[1]->setClearState(kClearedNow);
    checking.transactions()[2]->setClearState(kReconciled);
    checking.transactions()[3]->setVoided(true);
    document.setReconciling(true);
    for (const PRTransactionRef& row : checking.transactions()) {
        const bool shown = document.displayTrans().contains(row);
        // Holds in both directions: a row that is hidden though the step does not quote its mark
        // fails, and so does a row that is shown though the step says it is hidden.
        EXPECT_EQ(shown, !hidden.contains(ClearedText(*row)))
            << row->name().value_or(QString()).toStdString() << ", marked \""
            << ClearedText(*row).toStdString() << "\"";
    }
}

TEST_F(HelpReconcilingMarks, TickedAndReconciledRowsShowTheMarksTheStepsName) {
    PRAccount account;
    account.setTransactions({MakeRow(-100)});
    PRTransaction& row = *account.transactions()[0];
    // The two checks follow one row through its states, so their order matters: it is ticked
    // first, and clearTransactionStates then acts on that ticked row. Each step must quote exactly
    // one mark, equal to the one the row shows at that moment.
    row.shiftClearState(true);
    EXPECT_EQ(MarksIn(StepSaying(steps_, QStringLiteral("Cleared box"))), QStringList{ClearedText(row)});
    account.clearTransactionStates();
    EXPECT_EQ(MarksIn(StepSaying(steps_, QStringLiteral("click Finish"))), QStringList{ClearedText(row)});
}

}  // namespace
