/*
 * Checks that the register's cells cut a long text only for painting, that cells painted from kept
 * layouts match the style's own painting, and that a text too long to keep is refused whole. The
 * painting tests give the table another style, one that notes the text it is handed or a plain
 * proxy, and repaint at once. The entry tests drive a real cell editor, then read the document and
 * the captured alerts, which they clear before each case so that the first alert is that case's
 * own.
 */
#include "tests/register/window/register_window_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <optional>

namespace {

using register_testing::MakeRow;
using register_testing::RegisterWindowTest;

// A style that notes the longest text a table cell hands it to draw.
class CellTextStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ItemViewItem) {
            // The cast gives null for an option of another type, which is then drawn but not
            // noted.
            if (const auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                longest = std::max(longest, cell->text.size());
                drawn.append(cell->text);
            }
        }
        // Every element still reaches the base style, so the table paints as usual while it is
        // watched.
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // drawControl is const, so what it notes has to be mutable. The length is in UTF-16 units.
    mutable qsizetype longest = 0;
    mutable QStringList drawn;
};

TEST(ShownPrefix, KeepsWhatACellCanShowAndMarksTheCut) {
    const QString shortText = QStringLiteral("Corner Grocer");
    EXPECT_EQ(PRRegisterItemDelegate::shownPrefix(shortText, 120), shortText);
    const QString longText(5000, u'x');
    // Asked for 120, the prefix still keeps 256 units, while 1000 is taken as it is: 1000 units
    // and the ellipsis make 1001.
    EXPECT_EQ(PRRegisterItemDelegate::shownPrefix(longText, 120), QString(256, u'x') + QChar(0x2026));
    EXPECT_EQ(PRRegisterItemDelegate::shownPrefix(longText, 1000).size(), 1001);
    // A character outside the basic plane is never split.
    const QString emoji = QString(255, u'x') + QStringLiteral("\U0001F600") + longText;
    // The emoji's two surrogates sit at positions 255 and 256. A cut after 256 units would keep
    // only the first of them, so the prefix ends at 255.
    EXPECT_EQ(PRRegisterItemDelegate::shownPrefix(emoji, 0), QString(255, u'x') + QChar(0x2026));
}

class RegisterCellDelegateTest : public RegisterWindowTest {};

TEST_F(RegisterCellDelegateTest, AHugeDescriptionIsPaintedFromAShortPrefix) {
    const QString huge = QStringLiteral("Rent ") + QString(1000000, u'r');
    PRTransactionRef row = MakeRow(-100, 20240301, "x");
    row->setName(huge);
    row->setMemo(huge);
    addRows({row});
    auto* style = new CellTextStyle;
    // setStyle does not take ownership, so the table is made the style's parent and deletes it.
    style->setParent(&table());
    table().setStyle(style);
    // repaint() paints before it returns, so the texts are noted by the time they are checked;
    // update() would only queue the painting.
    table().viewport()->repaint();
    // With nothing drawn, longest would still be 0 and the next check would pass without proving
    // anything.
    ASSERT_FALSE(style->drawn.isEmpty());
    EXPECT_LE(style->longest, 1001);
    EXPECT_TRUE(std::any_of(style->drawn.begin(), style->drawn.end(), [](const QString& text) {
        return text.startsWith(u"Rent rrr") && text.endsWith(QChar(0x2026));
    }));
    // The model still holds the whole text: only painting is cut.
    EXPECT_EQ(cellText(0, kColumnDescription).size(), huge.size());
}

// Cells painted from kept layouts look exactly as the style paints them: a
// proxy of the same style leaves every cell to the style.
TEST_F(RegisterCellDelegateTest, CellsFromKeptLayoutsArePaintedAsTheStylePaintsThem) {
    // The rows differ in how they paint: voided, highlighted, too long, with a line break, with
    // accents and a checked tax box, and with no name or amount. Their dates rise in the order
    // they are added, so the highlighted one is row 2, selected further down.
    PRTransactionRef voided = MakeRow(-2500, 20240302, "Voided lunch");
    voided->setVoided(true);
    PRTransactionRef highlighted = MakeRow(120000, 20240303, "Salary", kTypeDeposit);
    highlighted->setHighlighted(true);
    PRTransactionRef cut = MakeRow(-999999, 20240304, nullptr);
    cut->setName(QStringLiteral("A description far too long for its cell, cut with an ellipsis at the end"));
    PRTransactionRef broken = MakeRow(-100, 20240305, "Two");
    broken->setMemo(QStringLiteral("lines\nof memo"));
    PRTransactionRef check = MakeRow(-4000, 20240306, "Corner Grocer", kTypeCheck);
    check->setCheckNumber(1001);
    check->setMemo(QStringLiteral("ünïcödé – memo"));
    check->setTax(true);
    check->setClearState(kReconciled);
    broken->setClearState(kClearedNow);
    addRows({MakeRow(-500000, 20240301, "Rent"), voided, highlighted, cut, broken, check,
             MakeRow(0, 20240307, "")});
    const auto paint = [this] {
        table().viewport()->repaint();
        return table().viewport()->grab().toImage();
    };
    const auto compare = [&](const char* what) {
        SCOPED_TRACE(what);
        const QImage kept = paint();
        // A second paint draws from the layouts the first one kept.
        EXPECT_EQ(paint(), kept);
        auto* proxy = new QProxyStyle;
        proxy->setParent(&table());
        // The current style is taken before the switch so that the same one can be put back for
        // the next comparison.
        QStyle* own = table().style();
        table().setStyle(proxy);
        const QImage byStyle = paint();
        table().setStyle(own);
        // Deleted only after the table has its own style back, as the table would otherwise point
        // to a destroyed style.
        delete proxy;
        EXPECT_EQ(kept.size(), byStyle.size());
        EXPECT_TRUE(kept == byStyle);
    };
    compare("as shown first");
    // Without this the comparison could pass with every cell left to the style and no layout kept.
    EXPECT_GT(table().cellDelegate()->textPainter().keptCount(), 10);
    selectRow(2);
    compare("one row selected");
    // The current cell's frame, over text, over nothing and under a check box.
    for (const RegisterColumn column : {kColumnMemo, kColumnTax}) {
        // NoUpdate moves the current cell without touching the selection, so row 2 stays selected
        // while the frame is in row 0, whose memo was never set.
        table().selectionModel()->setCurrentIndex(model().index(0, column), QItemSelectionModel::NoUpdate);
        settle();
        // The current cell is framed only while the table has the focus; without it the comparison
        // would not cover the frame.
        ASSERT_TRUE(table().hasFocus());
        compare(column == kColumnMemo ? "an empty current cell" : "a current check box");
    }
    selectRow(2);
    table().selectAll();
    settle();
    compare("every row selected");
    // Every row is still selected, so this also compares the selection in the palette's colours
    // for an inactive window.
    QApplication::setActiveWindow(nullptr);
    settle();
    compare("in an inactive window");
}

// A pasted note longer than a cell keeps is refused whole, with the limit
// named; one that fits is kept whole. Nothing is cut.
TEST_F(RegisterCellDelegateTest, APastedTextLongerThanACellKeepsIsRefusedNeverCut) {
    // 5000 lies past the limit and kMaxTextLength right on it, so the longest text allowed is
    // shown to be accepted.
    const struct {
        RegisterColumn column;
        qsizetype length;
        const char* message;  // null: kept
        const char* moreInfo;
    } cases[] = {
        {kColumnMemo, 5000, "The memo is too long.",
         "The memo you entered has 5,000 characters, more than the 4,096 a memo can hold. Please shorten "
         "it."},
        {kColumnDescription, 5000, "The description is too long.",
         "The description you entered has 5,000 characters, more than the 4,096 a description can hold. "
         "Please shorten it."},
        {kColumnMemo, kMaxTextLength, nullptr, nullptr},
        {kColumnDescription, kMaxTextLength, nullptr, nullptr},
    };
    addRows({MakeRow(-100, 20240301, "Rent")});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.length);
        alerts.alerts.clear();
        // The last character differs from the rest, so losing the end of the note shows in its
        // text as well as in its length.
        const QString note = QString(c.length - 1, u'm') + u'!';
        QGuiApplication::clipboard()->setText(note);
        doubleClickCell(0, c.column);
        ASSERT_NE(editor(), nullptr);
        QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor()->text(), note) << "the editor takes the paste whole";
        press(Qt::Key_Return);
        // A missing text stays distinct from an empty one: it never equals the note, and value_or
        // counts it as length 0 below.
        const std::optional<QString> kept =
            c.column == kColumnMemo ? doc().displayTrans()[0]->memo() : doc().displayTrans()[0]->name();
        if (c.message) {
            ASSERT_EQ(alerts.messages(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(alerts.alerts[0].moreInfo.toStdString(), c.moreInfo);
            EXPECT_NE(kept, note);
            EXPECT_LT(kept.value_or(QString()).size(), kMaxTextLength) << "nothing of it is kept cut";
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
            EXPECT_EQ(kept, note);
        }
        // A refused text leaves its editor open. Escape drops it, so the next case opens its cell
        // afresh.
        if (editor()) {
            press(Qt::Key_Escape);
        }
    }
}

// The limit a register file keeps is counted in UTF-16 units, in which an
// emoji takes two: a memo of emoji is refused past 2,048 of them, and the
// message counts the characters the user sees and what they count as.
TEST_F(RegisterCellDelegateTest, AMemoOfEmojiIsToldInItsCharactersAndWhatTheyCountAs) {
    const QString face = QString::fromUtf8("\U0001F600");
    addRows({MakeRow(-100, 20240301, "Rent")});
    // 2049 faces take 4098 units, two past the limit; 2048 take exactly 4096 and must be kept.
    for (const int count : {2049, 2048}) {
        SCOPED_TRACE(count);
        alerts.alerts.clear();
        doubleClickCell(0, kColumnMemo);
        ASSERT_NE(editor(), nullptr);
        // insert() replaces the selection, so the faces become the whole text whatever the editor
        // opened with.
        editor()->selectAll();
        editor()->insert(face.repeated(count));
        press(Qt::Key_Return);
        if (count == 2049) {
            ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("The memo is too long.")});
            EXPECT_EQ(alerts.alerts[0].moreInfo.toStdString(),
                      "The memo you entered has 2,049 characters, which count as 4,098 (emoji and some other "
                      "characters count as two or more), more than the 4,096 a memo can hold. Please shorten "
                      "it.");
            ASSERT_NE(editor(), nullptr) << "the refused memo stays in its cell";
            EXPECT_EQ(editor()->text(), face.repeated(count));
            press(Qt::Key_Escape);
        } else {
            EXPECT_TRUE(alerts.alerts.empty());
            EXPECT_EQ(doc().displayTrans()[0]->memo(), face.repeated(count));
        }
    }
}

}  // namespace
