// A window opened from a field gives the focus back to it when it closes,
// and only when closing it leaves no other window the user went to.

#include "shell/windows/focus_return.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kPatienceMs = 5000;

// A window with a field and a button, shown and made active.
struct FieldWindow {
    FieldWindow() : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        button = new QPushButton(QStringLiteral("Press"));
        layout->addWidget(field);
        layout->addWidget(button);
        window->show();
    }

    // Through the window system, after the activations that showing asked for.
    bool activate() {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Closes the window the way its shortcut or close box does.
    void close() { window->close(); }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

TEST(FocusReturn, ClosingTheWindowGivesTheFieldBackItsFocus) {
    FieldWindow from;
    ASSERT_TRUE(from.activate());
    from.field->setFocus();
    FieldWindow opened;
    ReturnFocusAfterClose(opened.window.get(), QApplication::focusWidget());
    ASSERT_TRUE(opened.activate());
    opened.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == from.field; }, kPatienceMs));
    EXPECT_TRUE(from.window->isActiveWindow());
    QTest::keyClick(from.window->windowHandle(), Qt::Key_A);
    EXPECT_EQ(from.field->text(), QStringLiteral("a"));
}

// A second request for the same window names where to go back to now.
TEST(FocusReturn, TheLastRequestDecidesWhereTheFocusGoes) {
    FieldWindow first;
    FieldWindow second;
    FieldWindow opened;
    ReturnFocusAfterClose(opened.window.get(), first.field);
    ReturnFocusAfterClose(opened.window.get(), second.field);
    ASSERT_TRUE(opened.activate());
    opened.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == second.field; }, kPatienceMs));
}

// Closing a window that the user has left takes no focus from where the
// user went.
TEST(FocusReturn, TheWindowTheUserWentToKeepsTheFocus) {
    FieldWindow from;
    FieldWindow opened;
    FieldWindow elsewhere;
    ReturnFocusAfterClose(opened.window.get(), from.field);
    ASSERT_TRUE(opened.activate());
    ASSERT_TRUE(elsewhere.activate());
    elsewhere.field->setFocus();
    opened.close();
    // Delivers an activation the closing would have asked for.
    QApplication::processEvents();
    EXPECT_TRUE(elsewhere.window->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), elsewhere.field);
}

// The field's window went away first: there is nothing to go back to.
TEST(FocusReturn, AFieldThatIsGoneIsLeftAlone) {
    auto from = std::make_unique<FieldWindow>();
    FieldWindow opened;
    ReturnFocusAfterClose(opened.window.get(), from->field);
    ASSERT_TRUE(opened.activate());
    from.reset();
    opened.close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

}  // namespace
