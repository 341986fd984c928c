#pragma once

#include "tests/register/model/register_test_support.h"
#include "tests/support/typed_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace register_testing {

// A shown register-like window to run sheets on, with the register's alerts
// caught and en_US dates and amounts.
class SheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<QMainWindow>();
        window_->resize(640, 480);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override { window_.reset(); }

    // Replaces the field's text as a user would: select all, type.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        testing_support::TypeText(field, text);
    }

    // Clicks a check box on its box, wherever the layout stretched it to.
    static void clickBox(QAbstractButton* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Lets a deleted-on-close dialog go away.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    AlertRecorder alerts_;
    std::unique_ptr<QMainWindow> window_;
};

}  // namespace register_testing
