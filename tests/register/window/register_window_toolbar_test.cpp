// The register window's toolbar as the user sees it: the tools drawn as they
// work when a reconciliation starts and ends, and the search field saying
// what the shown list comes from.

#include "register/dialogs/find_dialog.h"
#include "register/dialogs/formatted_field.h"
#include "register/dialogs/reconcile_dialog.h"
#include "register/model/find_criteria.h"
#include "register/window/reconcile_pane.h"
#include "register/window/register_commands.h"
#include "shell/controls/search_field.h"
#include "shell/toolbar/toolbar_view.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/screen_pixels.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace register_testing {
namespace {

using testing_support::ScreenShowsCurrentDrawing;

class RegisterWindowToolbarTest : public RegisterWindowTest {
  protected:
    KLToolbarView& toolbar() const { return *controller->toolbarView(); }

    // The register in front again after a dialog: nothing else activates it
    // on the offscreen platform, and its table takes no click while inactive.
    void activateRegister() {
        controller->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    }

    const ToolbarToolRecord& tool(const char* action) const {
        const ToolbarToolRecord* found = toolbar().toolForAction(QString::fromLatin1(action));
        EXPECT_NE(found, nullptr) << action;
        return *found;
    }

    void clickTool(const char* action) {
        QTest::mouseClick(&toolbar(), Qt::LeftButton, {}, tool(action).rect.center().toPoint());
        settle();
    }

    // Whether the tool is enabled as asked and the screen shows it so.
    void expectTool(const char* action, bool enabled, const char* when) {
        EXPECT_EQ(bool(tool(action).isEnabled), enabled) << action << " " << when;
        EXPECT_TRUE(ScreenShowsCurrentDrawing(toolbar(), tool(action).rect.toAlignedRect()))
            << action << " is drawn " << (enabled ? "disabled" : "enabled") << " " << when;
    }

    // The toolbar up to its search field (whose caret may blink) looks as it
    // draws now: tools and background, whose colours follow whether the
    // window is main, as its sheet comes and goes.
    void expectToolbarAsDrawn(const char* when) {
        const QWidget* field = toolbar().viewForAction(QString::fromLatin1(register_command::kQuickFind));
        const QRect upToField(0, 0, field ? field->x() : toolbar().width(), toolbar().height());
        EXPECT_TRUE(ScreenShowsCurrentDrawing(toolbar(), upToField)) << "the toolbar " << when;
    }

    // The Reconcile tool, a closing balance, and the dialog's Reconcile button.
    void startReconciling(const QString& closingBalance) {
        clickTool(register_command::kReconcile);
        auto* dialog = controller->window()->findChild<PRReconcileDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->closeAmountField, closingBalance);
        ASSERT_TRUE(dialog->okButton()->isEnabled());
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(doc().reconciling());
    }
};

// Nothing but the tools' own redraw shows their new state here: no alert
// or other window passes over the register in between.
TEST_F(RegisterWindowToolbarTest, ReconcileAndShowAllAreDrawnAsTheyWorkWhenAReconciliationEnds) {
    addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit), MakeRow(-15000, 20240205, "Power")});
    const struct {
        const char* ending;
        std::function<void(PRReconcilePane&)> end;
    } cases[] = {
        {"after Cancel", [](PRReconcilePane& pane) { QTest::mouseClick(pane.cancelButton, Qt::LeftButton); }},
        {"after Finish",
         [this](PRReconcilePane& pane) {
             activateRegister();
             clickCheckBox(0, kColumnCleared);
             ASSERT_TRUE(pane.finishButton->isEnabled());
             QTest::mouseClick(pane.finishButton, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        expectTool(register_command::kReconcile, true, "before reconciling");
        expectTool(register_command::kShowAll, true, "before reconciling");
        startReconciling(QStringLiteral("1000"));
        expectTool(register_command::kReconcile, false, "while reconciling");
        expectTool(register_command::kShowAll, false, "while reconciling");
        expectToolbarAsDrawn("while reconciling");
        c.end(*controller->reconciliation()->pane());
        settle();
        ASSERT_FALSE(doc().reconciling()) << c.ending;
        expectTool(register_command::kReconcile, true, c.ending);
        expectTool(register_command::kShowAll, true, c.ending);
        expectToolbarAsDrawn(c.ending);
        // And they work: Show All shows every row again.
        clickTool(register_command::kShowAll);
        EXPECT_EQ(doc().displayTrans().size(), 2) << c.ending;
    }
    // Finish's congratulations come later; they are let through before the
    // window goes.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return alerts.messages().contains(QStringLiteral("Reconciliation complete.")); }, 5000));
}

// A click in the pane gives its button the focus; once the pane goes, the
// keys go to the rows again, not to the next in the chain.
TEST_F(RegisterWindowToolbarTest, TheRowsHaveTheFocusOnceThePaneGoes) {
    addRows({MakeRow(100000, 20240201, "Opening", kTypeDeposit)});
    const struct {
        const char* ending;
        std::function<QPushButton*(PRReconcilePane&)> button;
    } cases[] = {
        {"Cancel", [](PRReconcilePane& pane) { return pane.cancelButton; }},
        {"Finish",
         [this](PRReconcilePane& pane) {
             clickCheckBox(0, kColumnCleared);
             return pane.finishButton;
         }},
    };
    for (const auto& c : cases) {
        startReconciling(QStringLiteral("1000"));
        activateRegister();
        QPushButton* button = c.button(*controller->reconciliation()->pane());
        ASSERT_TRUE(button->isEnabled()) << c.ending;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_FALSE(doc().reconciling()) << c.ending;
        EXPECT_EQ(QApplication::focusWidget(), controller->transactionTable()) << c.ending;
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return alerts.messages().contains(QStringLiteral("Reconciliation complete.")); }, 5000));
}

class QuickSearchTest : public RegisterWindowToolbarTest {
  protected:
    void SetUp() override {
        saved_ = PRFindCriteria::sharedInstance();
        PRFindCriteria::sharedInstance() = PRFindCriteria();
        RegisterWindowToolbarTest::SetUp();
        addRows({MakeRow(-1250, 20240301, "Market"), MakeRow(-4000, 20240302, "Rent"),
                 MakeRow(-700, 20240303, "Marina fee")});
        addRows({MakeRow(50000, 20240301, "Savings deposit", kTypeDeposit)}, false);
    }
    void TearDown() override {
        RegisterWindowToolbarTest::TearDown();
        PRFindCriteria::sharedInstance() = saved_;
    }

    // Runs the Find dialog with a description, pressing its Find button.
    void findWithDialog(const QString& description) {
        QTimer::singleShot(0, [description] {
            auto* dialog = qobject_cast<PRFindDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            // A fresh search: the quick search left its text and "only the
            // transactions shown" in the shared criteria.
            QTest::mouseClick(dialog->resetButton, Qt::LeftButton);
            if (dialog->currentOnlyBox->isChecked()) {
                // On the box: the layout may stretch its frame past its title.
                QTest::mouseClick(dialog->currentOnlyBox, Qt::LeftButton, {},
                                  QPoint(6, dialog->currentOnlyBox->height() / 2));
            }
            QTest::keyClicks(dialog->descriptionField, description);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        controller->find();
        settle();
    }

    KLSearchField& searchField() const {
        auto* field = qobject_cast<KLSearchField*>(
            toolbar().viewForAction(QString::fromLatin1(register_command::kQuickFind)));
        EXPECT_NE(field, nullptr);
        return *field;
    }

    // Types into the toolbar's search field and ends with Return, which
    // sends the search.
    void search(const QString& text) {
        KLSearchField& field = searchField();
        field.clear();
        QTest::keyClicks(&field, text);
        QTest::keyClick(&field, Qt::Key_Return);
        settle();
    }

  private:
    PRFindCriteria saved_;
};

TEST_F(QuickSearchTest, TheFieldIsClearedOnceTheShownListNoLongerComesFromIt) {
    const struct {
        const char* then;
        std::function<void()> act;
        QStringList shown;
    } cases[] = {
        {"Show All",
         [this] { clickTool(register_command::kShowAll); },
         {QStringLiteral("Market"), QStringLiteral("Rent"), QStringLiteral("Marina fee")}},
        {"Find", [this] { findWithDialog(QStringLiteral("Rent")); }, {QStringLiteral("Rent")}},
        {"the other account",
         [this] {
             KLToolbarSegments* segments = controller->accountSwitch();
             const QRect savingsTab(int(segments->tabWidths()[0]) + 4, 0, 10, segments->height());
             QTest::mouseClick(segments, Qt::LeftButton, {}, savingsTab.center());
             settle();
         },
         {QStringLiteral("Savings deposit")}},
        {"an undo",
         [this] {
             selectRow(0);
             controller->toggleTax();
             ASSERT_EQ(undoTitle(), QStringLiteral("Undo Tax Flag"));
             controller->undoEdit();
             settle();
         },
         {QStringLiteral("Market"), QStringLiteral("Rent"), QStringLiteral("Marina fee")}},
        {"a reconciliation",
         [this] { startReconciling(QStringLiteral("100")); },
         {QStringLiteral("Market"), QStringLiteral("Rent"), QStringLiteral("Marina fee")}},
    };
    for (const auto& c : cases) {
        activateRegister();
        if (doc().reconciling()) {
            QTest::mouseClick(controller->reconciliation()->pane()->cancelButton, Qt::LeftButton);
        }
        controller->switchAccount(true);
        settle();
        search(QStringLiteral("Mar"));
        ASSERT_EQ(descriptions(), QStringList({QStringLiteral("Market"), QStringLiteral("Marina fee")}))
            << c.then;
        c.act();
        EXPECT_EQ(descriptions(), c.shown) << c.then;
        EXPECT_EQ(searchField().text(), QString()) << "after " << c.then;
    }
}

// What keeps showing the found rows keeps the search text: a sort, a change
// of a found row, and a search that finds nothing, which leaves the rows.
TEST_F(QuickSearchTest, TheFieldKeepsItsTextWhileTheFoundRowsAreShown) {
    search(QStringLiteral("Mar"));
    const QStringList found{QStringLiteral("Market"), QStringLiteral("Marina fee")};
    ASSERT_EQ(descriptions(), found);
    QHeaderView* header = table().horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kColumnDescription) + 10, header->height() / 2));
    settle();
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Marina fee"), QStringLiteral("Market")}));
    EXPECT_EQ(searchField().text(), QStringLiteral("Mar")) << "after a sort";
    selectRow(0);
    controller->toggleTax();
    ASSERT_TRUE(doc().displayTrans()[0]->tax());
    EXPECT_EQ(searchField().text(), QStringLiteral("Mar")) << "after a change";
    search(QStringLiteral("Nothing like it"));
    EXPECT_EQ(descriptions().size(), 2);
    EXPECT_EQ(searchField().text(), QStringLiteral("Nothing like it")) << "after a miss";
}

}  // namespace
}  // namespace register_testing
