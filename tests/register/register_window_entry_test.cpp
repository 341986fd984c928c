// Typing transactions into the register table.

#include "tests/register/register_window_test_support.h"

namespace register_testing {
namespace {

class RegisterEntryTest : public RegisterWindowTest {};

TEST_F(RegisterEntryTest, ShowsAWindowWithToolbarTableAndStatusLine) {
    controller->window()->grab().save(QStringLiteral("/tmp/register_window.png"));
    EXPECT_EQ(model().rowCount(), 0);
    // No cell is clicked here: the test relies on addTransaction leaving one ready for typing, and
    // on each Tab carrying the keys on to the next, so the order of the typed values must follow
    // the order of the fields.
    controller->addTransaction();
    settle();
    type(QStringLiteral("3/14/2024"));
    press(Qt::Key_Tab);
    type(QStringLiteral("101"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Grocer"));
    press(Qt::Key_Tab);
    type(QStringLiteral("12.50"));
    press(Qt::Key_Return);
    controller->window()->grab().save(QStringLiteral("/tmp/register_window2.png"));
    EXPECT_EQ(model().rowCount(), 3);
}

}  // namespace
}  // namespace register_testing
