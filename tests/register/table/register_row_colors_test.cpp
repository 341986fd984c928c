// The text of the register's rows, on every colour a row can take.

#include "foundation/environment/kernel.h"
#include "register/prefs/preferences.h"
#include "register/table/readable_text.h"
#include "tests/register/window/register_window_test_support.h"
#include "tests/support/qt_printers.h"

#include <QHeaderView>
#include <QImage>
#include <QPalette>

#include <map>

namespace register_testing {
namespace {

TEST(ReadableText, ContrastFollowsRelativeLuminance) {
    struct Case {
        QColor a;
        QColor b;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(118, 118, 118), Qt::white, 4.54},  // the darkest grey that fails 4.5 on white is 119
        {QColor(255, 255, 0), Qt::white, 1.07},
        {QColor(0, 0, 255), Qt::black, 2.44},
        {QColor(40, 120, 200), QColor(40, 120, 200), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " on " << c.b.name().toStdString();
    }
}

// Whatever the text and background, the colour given reads at 4.5 to 1, and
// a readable colour is kept.
TEST(ReadableText, EveryColourGivenIsReadableAndReadableOnesAreKept) {
    const QColor samples[] = {Qt::white,
                              Qt::black,
                              QColor(128, 128, 128),
                              QColor(220, 33, 0),
                              QColor(245, 245, 77),
                              QColor(48, 140, 198),
                              QColor(30, 30, 30),
                              QColor(119, 119, 119),
                              QColor(255, 255, 255, 217)};
    for (const QColor& text : samples) {
        for (QColor background : samples) {
            background.setAlpha(255);
            SCOPED_TRACE(text.name(QColor::HexArgb).toStdString() + " on " + background.name().toStdString());
            const QColor readable = ReadableTextColor(text, background);
            EXPECT_GE(ContrastRatio(readable, background), kReadableContrast);
            if (ContrastRatio(ColorOver(text, background), background) >= kReadableContrast) {
                EXPECT_EQ(readable, ColorOver(text, background));
            }
        }
    }
    struct Case {
        QColor text;
        QColor background;
        QColor readable;
    };
    const Case cases[] = {
        // A dimmed grey darkens only to the lightest grey that reads.
        {QColor(128, 128, 128), Qt::white, QColor(118, 118, 118)},
        // Light text on the yellow highlight: nothing lighter reads.
        {Qt::white, QColor(245, 245, 77), Qt::black},
        {QColor(230, 230, 230), QColor(245, 245, 77), Qt::black},
        // White on a mid blue is distinct but cannot get lighter.
        {Qt::white, QColor(48, 140, 198), Qt::black},
        // Black on near-black reads white.
        {Qt::black, QColor(30, 30, 30), Qt::white},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadableTextColor(c.text, c.background), c.readable)
            << c.text.name().toStdString() << " on " << c.background.name().toStdString();
    }
    // Red stays red on the dark table, only lighter.
    const QColor red = ReadableTextColor(QColor(220, 33, 0), QColor(30, 30, 30));
    EXPECT_GT(red.red(), red.green() + 100);
    EXPECT_GT(red.red(), 220);
}

class RegisterRowColorsTest : public RegisterWindowTest {
  protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        savedPalette_ = QApplication::palette();
        savedDark_ = g_darkMode;
        savedRed_ = PRPreferences::sharedInstance().redNegatives();
        PRPreferences::sharedInstance().setRedNegatives(true);
        // Large, heavy text, so that its strokes hold pixels of the text's
        // own colour, not only pixels blended with the background.
        QFont font = table().font();
        font.setPixelSize(26);
        font.setBold(true);
        table().setFont(font);
        table().verticalHeader()->setDefaultSectionSize(36);
    }

    void TearDown() override {
        QApplication::setPalette(savedPalette_);
        g_darkMode = savedDark_;
        PRPreferences::sharedInstance().setRedNegatives(savedRed_);
        RegisterWindowTest::TearDown();
    }

    void setAppearance(bool dark) {
        QPalette palette = savedPalette_;
        if (dark) {
            // What a dark desktop theme hands the program.
            palette.setColor(QPalette::Window, QColor(53, 53, 53));
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
        }
        QApplication::setPalette(palette);
        g_darkMode = dark ? 1 : 0;
    }

    // The contrast of a cell's text with the cell: the cell's commonest
    // colour is its background, the pixel that differs most from it the text.
    static double TextContrast(const QImage& shot, const QRect& cell) {
        std::map<QRgb, int> counts;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                ++counts[shot.pixel(x, y)];
            }
        }
        QRgb background = 0;
        int most = 0;
        for (const auto& [color, count] : counts) {
            if (count > most) {
                background = color;
                most = count;
            }
        }
        double strongest = 1.0;
        for (const auto& [color, count] : counts) {
            strongest = std::max(strongest, ContrastRatio(QColor(color), QColor(background)));
        }
        return strongest;
    }

  private:
    QPalette savedPalette_;
    uint8_t savedDark_ = 0;
    bool savedRed_ = false;
};

struct RowKind {
    const char* name;
    bool highlighted;
    bool voided;
    ClearState clear;
    bool duplicate;
};

// Text on any row colour (normal, highlighted, voided, cleared, a duplicate
// check's red number, a negative balance's red, and all of them selected)
// reads at 4.5 to 1 or better in the light and the dark appearance.
TEST_F(RegisterRowColorsTest, TextOnEveryRowColourIsReadableInBothAppearances) {
    const RowKind kinds[] = {
        {"normal", false, false, kNotCleared, false},
        {"highlighted", true, false, kNotCleared, false},
        {"voided", false, true, kClearedNow, false},
        {"voided and highlighted", true, true, kClearedNow, false},
        {"cleared", false, false, kClearedNow, false},
        {"reconciled", false, false, kReconciled, false},
        {"duplicate check", false, false, kNotCleared, true},
        {"highlighted duplicate check", true, false, kNotCleared, true},
    };
    std::map<const PRTransaction*, const char*> kindOf;
    uint64_t number = 100;
    for (const RowKind& kind : kinds) {
        // Every amount a payment: every balance is negative, drawn in red.
        PRTransactionRef row = MakeRow(-10000, 20240301, "Grocer", kTypeCheck);
        // The window marks a number that two checks share.
        row->setCheckNumber(kind.duplicate ? 7 : ++number);
        row->setHighlighted(kind.highlighted);
        row->setVoided(kind.voided);
        row->setClearState(kind.clear);
        row->setDuplicate(kind.duplicate);
        kindOf[row.get()] = kind.name;
        addRows({row});
    }
    ASSERT_EQ(doc().displayTrans().size(), qsizetype(std::size(kinds)));
    for (const bool dark : {false, true}) {
        setAppearance(dark);
        for (const bool selected : {false, true}) {
            if (selected) {
                table().selectAll();
            } else {
                table().clearSelection();
            }
            settle();
            const QImage shot = table().viewport()->grab().toImage();
            for (int r = 0; r < int(std::size(kinds)); ++r) {
                for (const RegisterColumn column : {kColumnNumber, kColumnDescription, kColumnBalance}) {
                    SCOPED_TRACE(testing::Message()
                                 << kindOf[doc().displayTrans()[r].get()] << (selected ? ", selected" : "")
                                 << (dark ? ", dark" : ", light") << ", column " << int(column));
                    ASSERT_FALSE(cellText(r, column).isEmpty());
                    const QRect cell = table().visualRect(model().index(r, column));
                    EXPECT_GE(TextContrast(shot, cell.adjusted(1, 1, -2, -2)), kReadableContrast);
                }
            }
        }
    }
}

// A highlighted row is one band of the highlight colour over every cell but
// its check boxes, under every sort, whether its Balance shows or not, in
// either appearance.
TEST_F(RegisterRowColorsTest, AHighlightedRowIsOneBandUnderEverySort) {
    PRTransactionRef marked = MakeRow(-5000, 20240302, "Grocer", kTypeCheck);
    marked->setCheckNumber(101);
    marked->setHighlighted(true);
    addRows({MakeRow(100000, 20240301, "Opening", kTypeDeposit), marked, MakeRow(-1500, 20240303, "Fuel")});
    const QColor band = PRPreferences::sharedInstance().highlightColor();
    for (const bool dark : {false, true}) {
        setAppearance(dark);
        for (int column = 0; column < kColumnCount; ++column) {
            for (const bool ascending : {true, false}) {
                controller->sortDescriptorsDidChange(RegisterColumn(column), ascending);
                table().clearSelection();
                table().selectionModel()->clearCurrentIndex();
                settle();
                const QImage shot = table().viewport()->grab().toImage();
                const int row = int(doc().displayTrans().indexOf(marked));
                for (int cell = 0; cell < kColumnCount; ++cell) {
                    const QRect rect = table().visualRect(model().index(row, cell));
                    if (rect.isEmpty() || PRRegisterTableModel::isCheckBoxColumn(RegisterColumn(cell))) {
                        continue;
                    }
                    EXPECT_EQ(QColor(shot.pixel(rect.left() + 2, rect.bottom() - 2)), band)
                        << "sorted by " << column << (ascending ? " up" : " down") << (dark ? ", dark" : "")
                        << ", cell " << cell << " '" << cellText(row, RegisterColumn(cell)).toStdString()
                        << "'";
                }
            }
        }
    }
}

}  // namespace
}  // namespace register_testing
