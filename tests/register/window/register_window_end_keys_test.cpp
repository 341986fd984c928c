// Ctrl+Home and Ctrl+End select the transaction at their end of the list and
// move the anchor there wherever the cursor stands, also when it stands there
// already; with Shift they extend the selection from the anchor. A shift-click
// afterwards extends from the anchor the key left.

#include "tests/register/window/register_window_test_support.h"

#include <ostream>
#include <vector>

namespace register_testing {
namespace {

constexpr int kRows = 30;
constexpr int kLast = kRows - 1;
// Where the shift-click after each key lands: no anchor of any case.
constexpr int kClickedRow = 12;

// Where the cursor stands, and where a range ending there starts.
struct Cursor {
    const char* name;
    int row;
    int rangeAnchor;
};
constexpr Cursor kCursors[] = {{"first", 0, 8}, {"middle", 15, 4}, {"last", kLast, 24}};

enum class Before { OneRow, EveryRow, RangeEndingThere };
enum class EndKey { Home, End, ShiftHome, ShiftEnd };

struct EndKeyCase {
    Cursor cursor;
    Before before;
    EndKey key;
};

void PrintTo(const EndKeyCase& c, std::ostream* out) {
    static const char* const befores[] = {"one row", "every row", "a range ending there"};
    static const char* const keys[] = {"Ctrl+Home", "Ctrl+End", "Shift+Ctrl+Home", "Shift+Ctrl+End"};
    *out << keys[int(c.key)] << " on the " << c.cursor.name << " row with " << befores[int(c.before)]
         << " selected";
}

std::vector<EndKeyCase> EveryCase() {
    std::vector<EndKeyCase> cases;
    for (const Cursor& cursor : kCursors) {
        for (Before before : {Before::OneRow, Before::EveryRow, Before::RangeEndingThere}) {
            for (EndKey key : {EndKey::Home, EndKey::End, EndKey::ShiftHome, EndKey::ShiftEnd}) {
                cases.push_back({cursor, before, key});
            }
        }
    }
    return cases;
}

class RegisterEndKeysTest : public RegisterWindowTest, public testing::WithParamInterface<EndKeyCase> {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        addNumberedRows(kRows, [](int i) {
            const QByteArray name = "Row " + QByteArray::number(i);
            return MakeRow(-100 - i, 20240301 + i, name.constData());
        });
        ASSERT_EQ(controller->displayedCount(), kRows);
    }

    // A click on the row, brought into view first.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QModelIndex cell = model().index(row, kColumnDescription);
        table().scrollTo(cell);
        settle();
        QTest::mouseClick(table().viewport(), Qt::LeftButton, modifiers, table().visualRect(cell).center());
        settle();
    }

    KLRowRuns selectedRuns() const { return RowRunsInSelection(*table().selectionModel()); }
};

TEST_P(RegisterEndKeysTest, TheEndKeysSelectFromTheirAnchorWhereverTheCursorStands) {
    const EndKeyCase& c = GetParam();
    const int cursor = c.cursor.row;
    const int anchorBefore = c.before == Before::RangeEndingThere ? c.cursor.rangeAnchor : cursor;
    clickRow(anchorBefore);
    if (c.before == Before::RangeEndingThere) {
        clickRow(cursor, Qt::ShiftModifier);
    } else if (c.before == Before::EveryRow) {
        QTest::keyClick(&table(), Qt::Key_A, Qt::ControlModifier);
        settle();
    }
    ASSERT_EQ(table().currentIndex().row(), cursor);
    ASSERT_EQ(selectedRuns().size(), 1u);

    const bool home = c.key == EndKey::Home || c.key == EndKey::ShiftHome;
    const bool extend = c.key == EndKey::ShiftHome || c.key == EndKey::ShiftEnd;
    const int end = home ? 0 : kLast;
    press(home ? Qt::Key_Home : Qt::Key_End,
          extend ? Qt::ShiftModifier | Qt::ControlModifier : Qt::ControlModifier);

    const int anchor = extend ? anchorBefore : end;
    EXPECT_EQ(selectedRuns(), (KLRowRuns{{qMin(anchor, end), qMax(anchor, end)}}));
    EXPECT_EQ(table().currentIndex().row(), end);
    EXPECT_EQ(table().currentIndex().column(), kColumnDescription) << "the cursor keeps its column";

    clickRow(kClickedRow, Qt::ShiftModifier);
    EXPECT_EQ(selectedRuns(), (KLRowRuns{{qMin(anchor, kClickedRow), qMax(anchor, kClickedRow)}}))
        << "a shift-click extends from the anchor the key left";
}

INSTANTIATE_TEST_SUITE_P(EveryCursorSelectionAndKey, RegisterEndKeysTest, testing::ValuesIn(EveryCase()));

}  // namespace
}  // namespace register_testing
