#pragma once

#include "register/table/register_cell_delegate.h"
#include "register/table/register_table_model.h"
#include "register/table/table_view.h"
#include "register/window/status_view.h"
#include "register/window/window_controller.h"
#include "tests/register/model/register_test_support.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/typed_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <memory>

namespace register_testing {

// Runs the deferred calls (the next new row, selecting the last row) and the
// deletions of closed windows.
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A register window shown offscreen over a document the test fills, with
// the register's alerts caught. Input goes through QTest to the real table.
class RegisterWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        g_newTransactionDate = 20240315;
        openWindow(std::make_unique<PRDocument>());
    }

    void TearDown() override {
        closeWindow();
        locale_.reset();
    }

    void openWindow(std::unique_ptr<PRDocument> document) {
        controller = PRWindowController::create(std::move(document));
        guard = controller;
        controller->window()->resize(1000, 600);
        controller->prepareToShow();
        controller->window()->show();
        QApplication::setActiveWindow(controller->window());
        settle();
    }

    void closeWindow() {
        if (guard) {
            controller->document()->setDirty(false);
            controller->closeWindow();
        }
        settle();
        controller = nullptr;
    }

    static void settle() { Settle(); }

    // Reopens the window over a new document in the locale, amounts read and
    // written as there, until the test ends.
    void reopenIn(const char* name) {
        closeWindow();
        // The locale before goes back first, so that it cannot undo this one.
        locale_.reset();
        locale_ = std::make_unique<testing_support::ScopedLocale>(QString::fromLatin1(name),
                                                                  [] { LoadMoneyFormat(); });
        openWindow(std::make_unique<PRDocument>());
    }

    PRDocument& doc() const { return *controller->document(); }
    PRTableView& table() const { return *controller->transactionTable(); }
    PRRegisterTableModel& model() const { return *controller->tableModel(); }
    PRAccount& checking() const { return doc().checkingAccount(); }
    PRAccount& savings() const { return doc().savingAccount(); }

    // Rows made by their number straight into checking, then shown.
    void addNumberedRows(int count, const std::function<PRTransactionRef(int)>& make) {
        PRAccount& account = checking();
        for (int i = 0; i < count; ++i) {
            account.transactions().append(make(i));
        }
        controller->showAll();
        settle();
    }

    // Rows straight into the shown account, then the window shows them.
    void addRows(std::initializer_list<PRTransactionRef> rows, bool checkingAccount = true) {
        PRAccount& account = checkingAccount ? checking() : savings();
        for (const PRTransactionRef& row : rows) {
            account.transactions().append(row);
            if (!row->voided()) {
                account.updateBalance(row->amount());
            }
        }
        controller->showAll();
        settle();
    }

    // A new window whose register holds one row, "Fuel", 25.00 paid on
    // 2 March 2024, in that clear state, being edited in the column as text.
    PRTransactionRef editFreshRow(ClearState clearState, RegisterColumn column, const QString& text) {
        closeWindow();
        openWindow(std::make_unique<PRDocument>());
        PRTransactionRef row = MakeRow(-2500, 20240302, "Fuel");
        row->setClearState(clearState);
        addRows({row});
        doubleClickCell(0, column);
        type(text);
        return row;
    }

    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(table().currentEditor()); }

    // Types into the open editor, replacing its selected text.
    void type(const QString& text) {
        QLineEdit* field = editor();
        ASSERT_NE(field, nullptr) << "no cell is being edited";
        testing_support::TypeText(field, text);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = editor() ? static_cast<QWidget*>(editor()) : &table();
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    // Fills the cells of the row being edited from the Date cell on (Date, #,
    // Description, Payment, Deposit, Memo), Tab between them; an empty text
    // leaves a cell as it is. The last cell is ended with the key.
    void enterCells(const QStringList& cells, Qt::Key last = Qt::Key_Return) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (!cells[i].isEmpty()) {
                type(cells[i]);
            }
            press(i + 1 < cells.size() ? Qt::Key_Tab : last);
        }
    }

    // A new row, typed in.
    void enterRow(const QStringList& cells, Qt::Key last = Qt::Key_Return) {
        controller->addTransaction();
        settle();
        enterCells(cells, last);
    }

    // Starts editing a cell the way a person does: a double click.
    void doubleClickCell(int row, RegisterColumn column) {
        const QPoint point = table().visualRect(model().index(row, column)).center();
        // The first click of the pair, then the second, which comes as a double click.
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, point);
        settle();
    }

    void clickCheckBox(int row, RegisterColumn column) {
        const QRect cell = table().visualRect(model().index(row, column));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }

    void selectRow(int row) {
        const QRect cell = table().visualRect(model().index(row, kColumnDescription));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }

    void clickHeader(RegisterColumn column) {
        QHeaderView* header = table().horizontalHeader();
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
        settle();
    }

    QString cellText(int row, RegisterColumn column) const {
        return model().index(row, column).data(Qt::DisplayRole).toString();
    }

    QStringList descriptions() const {
        QStringList names;
        for (const PRTransactionRef& row : doc().displayTrans()) {
            names.append(row->name().value_or(QString()));
        }
        return names;
    }

    QString undoTitle() const {
        QString title;
        controller->undoManager()->validateState(true, &title);
        return title;
    }

    AlertRecorder alerts;
    PRWindowController* controller = nullptr;
    QPointer<PRWindowController> guard;

  private:
    std::unique_ptr<testing_support::ScopedLocale> locale_;
};

}  // namespace register_testing
