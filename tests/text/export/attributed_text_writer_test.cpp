/*
 * Checks how ExportAttributedText turns a document's runs, paragraphs, lists, tables and links
 * into a QTextDocument. The documents come from ready packages or from a PackageBuilder, which
 * writes a package and reads it back, so the reader runs before the export does. The tests export
 * a range, find a run or paragraph by its text and compare the Qt format found there. Lengths in
 * the packages count 12700 to the point, so 914400 is expected as 72. Properties are referred to
 * by index: ChapterBuilder takes 0 and 1, so a test's own start at 2 in the order of its prop
 * calls.
 */
#include "text/export/attributed_text_writer.h"
#include "tests/text/export/export_documents.h"
#include "text/model/doc_record.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace text_testing;

namespace {

// Stops one position short of totalLength, which keeps the final paragraph mark added by
// PackageBuilder::write() out of the export.
std::unique_ptr<QTextDocument> Whole(DocRecord* doc, bool plain = false, double scale = 1.0) {
    return ExportAttributedText(doc, 0, doc->totalLength - 1, plain, nullptr, scale);
}

// The character format at the first occurrence of the text.
QTextCharFormat FormatAt(QTextDocument* document, const QString& text) {
    // find() ignores case by default and returns the first match, so the text looked for must not
    // occur earlier in another case.
    QTextCursor found = document->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(document);
    // charFormat() describes the character before the cursor, hence the step of one into the
    // match. At selectionStart() itself, a search for "strong" in "auto strong" would report the
    // format of the space before it.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

// Text that is not found gives an invalid block, whose textList() is null just like that of a
// paragraph outside a list. Look up text that the export is known to hold.
QTextBlock BlockOf(QTextDocument* document, const QString& text) {
    return document->find(text).block();
}

// Takes direct children of the root frame only: a table nested in a cell is a child of the outer
// table and is not counted.
std::vector<QTextTable*> Tables(QTextDocument* document) {
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.push_back(table);
        }
    }
    return tables;
}

// Selects between the cell's first and last cursor positions, which stay within the cell.
// selectedText() puts U+2029 between paragraphs, not a newline, which matters for a cell that
// holds more than one.
QString CellText(QTextTable* table, int row, int column) {
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

}  // namespace

// Start and end coincide in a document that does have text, so the emptiness comes from the range.
TEST(AttributedText, AnEmptyRangeGivesAnEmptyDocument) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(ExportAttributedText(doc.get(), 30, 30, false, nullptr, 1.0)->isEmpty());
}

// Each word has a character run of its own, so a search for the word finds its format. The five
// prop calls get indexes 2 to 6; moving one changes what the charRun calls below refer to. "auto "
// still has property 0 from ChapterBuilder.
TEST(AttributedText, RunsKeepTheirCharacterFormats) {
    PackageBuilder builder = ChapterBuilder();
    builder
        .prop(
            QStringLiteral("<prop type=\"char\"><bold>1</bold><italic>1</italic><font>0</font><size>48</size>"
                           "<color>{200, 10, 10}</color></prop>"))  // 2
        .prop(QStringLiteral("<prop type=\"char\"><font>0</font><size>48</size><underline>Dashed</underline>"
                             "<strike>1</strike><expand>25400</expand></prop>"))  // 3
        .prop(QStringLiteral(
            "<prop type=\"char\"><font>0</font><size>48</size><sub>-381000</sub></prop>"))             // 4
        .prop(QStringLiteral("<prop type=\"char\"><font>0</font><size>48</size><sub>1</sub></prop>"))  // 5
        .prop(
            QStringLiteral("<prop type=\"char\"><font>0</font><size>48</size><back>{1, 2, 3}</back></prop>"));
    builder.text(QStringLiteral("auto "));
    builder.charRun(2).text(QStringLiteral("strong"));
    builder.charRun(3).text(QStringLiteral("dashed"));
    builder.charRun(4).text(QStringLiteral("raised"));
    builder.charRun(5).text(QStringLiteral("lowered"));
    builder.charRun(6).text(QStringLiteral("shaded"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    // Scale 2 separates what is scaled from what is not. A size of 48 is in quarter points, so it
    // becomes 48 / 4 * 2 = 24, while the letter spacing stays at 25400 / 12700 = 2.
    auto document = Whole(doc.get(), false, 2.0);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("auto strongdashedraisedloweredshaded"));

    const QTextCharFormat automatic = FormatAt(document.get(), QStringLiteral("auto"));
    // A run without a colour must leave the brush unset, so that the text takes the colour of
    // whatever shows it. An explicit black would not adapt.
    EXPECT_FALSE(automatic.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(automatic.fontFamilies().toStringList(), QStringList(QStringLiteral("DejaVu Sans")));
    EXPECT_DOUBLE_EQ(automatic.fontPointSize(), 24.0);  // 12 points at scale 2
    EXPECT_EQ(automatic.verticalAlignment(), QTextCharFormat::AlignNormal);

    const QTextCharFormat strong = FormatAt(document.get(), QStringLiteral("strong"));
    EXPECT_EQ(strong.fontWeight(), QFont::Bold);
    EXPECT_TRUE(strong.fontItalic());
    EXPECT_EQ(strong.foreground().color(), QColor(200, 10, 10));

    const QTextCharFormat dashed = FormatAt(document.get(), QStringLiteral("dashed"));
    EXPECT_EQ(dashed.underlineStyle(), QTextCharFormat::DashUnderline);
    EXPECT_TRUE(dashed.fontStrikeOut());
    EXPECT_EQ(dashed.fontLetterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(dashed.fontLetterSpacing(), 2.0);

    // However far a run is moved, only the direction tells superscript from
    // subscript; nothing is shifted by the offset itself.
    const QTextCharFormat raised = FormatAt(document.get(), QStringLiteral("raised"));
    // The amounts are far apart, -381000 (30 points) against 1, and only the sign counts: negative
    // is raised, positive is lowered.
    EXPECT_EQ(raised.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_FALSE(raised.hasProperty(QTextFormat::TextBaselineOffset));
    const QTextCharFormat lowered = FormatAt(document.get(), QStringLiteral("lowered"));
    EXPECT_EQ(lowered.verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_FALSE(lowered.hasProperty(QTextFormat::TextBaselineOffset));

    EXPECT_EQ(FormatAt(document.get(), QStringLiteral("shaded")).background().color(), QColor(1, 2, 3));

    const QString html = document->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("vertical-align:super;\">raised</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("vertical-align:sub;\">lowered</span>")));
}

// Exports the same document twice. With plain set, the tab stops stay, while alignment, indents
// and spacing fall back to their defaults.
TEST(AttributedText, ParagraphsKeepAlignmentIndentsAndTabsOrOnlyTabsWhenPlain) {
    PackageBuilder builder = ChapterBuilder();
    // The document word "center" reads as alignment code 2, a right tab.
    builder.prop(
        QStringLiteral("<prop type=\"para\"><align>center</align><indentl>914400</indentl>"
                       "<indent1>-457200</indent1><indentr>127000</indentr><before>254000</before>"
                       "<after>127000</after><tab x=\"914400\" align=\"center\"/></prop>"));  // 2
    // The second paragraph run starts right after the newline, so property 2 covers the first
    // paragraph and "Plain" is back under property 1.
    builder.paraRun(2).text(QStringLiteral("Shaped\ttext\n"));
    builder.paraRun(1).text(QStringLiteral("Plain"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    for (const bool plain : {false, true}) {
        // Both passes run the same checks, so a failure message needs to say which value of plain
        // it belongs to.
        SCOPED_TRACE(plain);
        auto document = Whole(doc.get(), plain);
        const QTextBlockFormat shaped = BlockOf(document.get(), QStringLiteral("Shaped")).blockFormat();
        ASSERT_EQ(shaped.tabPositions().size(), 1);
        EXPECT_EQ(shaped.tabPositions()[0].type, QTextOption::RightTab);
        // 914400 / 12700 = 72. In the same way -457200 gives the first-line indent of -36, 127000
        // gives 10 and 254000 gives 20.
        EXPECT_DOUBLE_EQ(shaped.tabPositions()[0].position, 72.0);
        // Qt reports AlignLeft and 0.0 for properties a block format does not hold, so the plain
        // values are met when nothing was set at all.
        EXPECT_EQ(shaped.alignment(), plain ? Qt::AlignLeft : Qt::AlignHCenter);
        EXPECT_DOUBLE_EQ(shaped.leftMargin(), plain ? 0.0 : 72.0);
        EXPECT_DOUBLE_EQ(shaped.textIndent(), plain ? 0.0 : -36.0);
        EXPECT_DOUBLE_EQ(shaped.rightMargin(), plain ? 0.0 : 10.0);
        EXPECT_DOUBLE_EQ(shaped.topMargin(), plain ? 0.0 : 20.0);
        EXPECT_DOUBLE_EQ(shaped.bottomMargin(), plain ? 0.0 : 10.0);
        EXPECT_EQ(BlockOf(document.get(), QStringLiteral("Plain")).blockFormat().alignment(), Qt::AlignLeft);
        // The one newline between the paragraphs makes two blocks. Exporting the final paragraph
        // mark as well would show up here as a third.
        EXPECT_EQ(document->blockCount(), 2);
    }
}

TEST(AttributedText, ListMarkersBecomeTextListFormats) {
    // In a marker the first value is the kind and the second the number style, followed by two
    // characters. Kind 3 is numbered: {3, 2, 0, '.'} gives "{lower-roman}.", where the zero prefix
    // adds nothing, and number style 7 comes out as decimal. Kind 1 takes its bullet from the
    // third value; some characters have a name, such as "{hyphen}", while '*' stands for itself.
    const struct {
        ListMarker marker;
        const char16_t* format;
        QTextListFormat::Style style;
    } cases[] = {
        {{3, 0, u'(', u')'}, u"({decimal})", QTextListFormat::ListDecimal},
        {{3, 3, u'(', u')'}, u"({upper-alpha})", QTextListFormat::ListUpperAlpha},
        {{3, 2, 0, u'.'}, u"{lower-roman}.", QTextListFormat::ListLowerRoman},
        {{3, 1, 0, 0}, u"{upper-roman}", QTextListFormat::ListUpperRoman},
        {{3, 7, 0, 0}, u"{decimal}", QTextListFormat::ListDecimal},
        {{1, 0, 0x25E6, 0}, u"{circle}", QTextListFormat::ListCircle},
        {{1, 0, 0x25AA, 0}, u"{square}", QTextListFormat::ListSquare},
        {{1, 0, u'-', 0}, u"{hyphen}", QTextListFormat::ListDisc},
        {{1, 0, u'*', 0}, u"*", QTextListFormat::ListDisc},
        {{2, 0, 0, 0}, u"{box}", QTextListFormat::ListSquare},
        {{4, 0, 0, 0}, u"{disc}", QTextListFormat::ListDisc},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListMarkerFormat(c.marker), QString::fromUtf16(c.format));
    }

    // A numbered list with a nested level, read back through the document.
    PackageBuilder builder = ChapterBuilder();
    // Property 2 is the list, with one mark for each level. Properties 3 and 4 name styles 1 and
    // 2, and those styles point back to them. Normal is style 0, so the order of the style calls
    // fixes these numbers.
    builder
        .prop(QStringLiteral(
            "<prop type=\"list\"><indent>457200</indent><mark type=\"#\" nof=\"ru\" prefix=\"KAA=\" "
            "suffix=\"KQA=\"/><mark type=\"bullet\" prefix=\"5iU=\"/></prop>"))  // 2
        .prop(QStringLiteral("<prop type=\"para\"><style>1</style></prop>"))     // 3
        .prop(QStringLiteral("<prop type=\"para\"><style>2</style></prop>"))     // 4
        .style(QStringLiteral("<style name=\"list 1\" type=\"para\" bin=\"21\"><base>0</base><prop>3</prop>"
                              "<char>0</char><next>1</next></style>"))
        .style(QStringLiteral("<style name=\"list 2\" type=\"para\" bin=\"22\"><base>0</base><prop>4</prop>"
                              "<char>0</char><next>2</next></style>"));
    builder.text(QStringLiteral("Before\n"));
    builder.paraRun(3).kink("list", "beg", QStringLiteral("<prop>2</prop>")).text(QStringLiteral("One\n"));
    builder.paraRun(4).text(QStringLiteral("Inner\n"));
    builder.paraRun(3).text(QStringLiteral("Two\n"));
    // The end mark sits at the start of the paragraph after the list, and that paragraph must not
    // become an item because of it.
    builder.paraRun(1).kink("list", "end").text(QStringLiteral("After"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    auto document = Whole(doc.get());
    EXPECT_EQ(BlockOf(document.get(), QStringLiteral("Before")).textList(), nullptr);
    EXPECT_EQ(BlockOf(document.get(), QStringLiteral("After")).textList(), nullptr);
    QTextList* outer = BlockOf(document.get(), QStringLiteral("One")).textList();
    ASSERT_NE(outer, nullptr);
    // The nested item must not split the outer list. "One" and "Two" share one QTextList, so Qt
    // counts "Two" as the second item and itemText() gives "(II)"; a new list would start again at
    // "(I)".
    EXPECT_EQ(BlockOf(document.get(), QStringLiteral("Two")).textList(), outer);
    EXPECT_EQ(outer->count(), 2);
    EXPECT_EQ(outer->format().style(), QTextListFormat::ListUpperRoman);
    EXPECT_EQ(outer->format().numberPrefix(), QStringLiteral("("));
    EXPECT_EQ(outer->format().numberSuffix(), QStringLiteral(")"));
    // The marker is also kept as text in a custom property, because Qt's list styles cannot tell
    // every marker apart: it has no hyphen style, for example.
    EXPECT_EQ(outer->format().property(kListMarkerFormatProperty).toString(),
              QStringLiteral("({upper-roman})"));
    EXPECT_EQ(outer->itemText(BlockOf(document.get(), QStringLiteral("Two"))), QStringLiteral("(II)"));
    QTextList* inner = BlockOf(document.get(), QStringLiteral("Inner")).textList();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    // The indent of a Qt list format is a level and not a length, so the second level gives 2.
    EXPECT_EQ(inner->format().indent(), 2);
    EXPECT_EQ(inner->format().style(), QTextListFormat::ListCircle);
}

TEST(AttributedText, TablesBecomeTextTablesWithTheirCells) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    auto document = Whole(doc.get());
    const std::vector<QTextTable*> tables = Tables(document.get());
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* table = tables[0];
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("A1"));
    EXPECT_EQ(CellText(table, 1, 1), QStringLiteral("B2"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // FixedLength holds the column at 144 points, two inches, instead of letting Qt divide the
    // available width.
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 144.0));
    EXPECT_DOUBLE_EQ(table->cellAt(0, 1).format().toTableCellFormat().leftPadding(), 2.0);
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("Picture")));

    // With interior spacing only the outer edges get the cell indents.
    PackageBuilder builder = ChapterBuilder();
    builder.prop(
        QStringLiteral("<prop type=\"table\"><cols>3</cols><insideonly>1</insideonly><cleft>76200</cleft>"
                       "<c1>914400</c1><c2>914400</c2><c3>914400</c3></prop>"));  // 2
    builder.text(QStringLiteral("Top\n")).kink("table", "beg", QStringLiteral("<prop>2</prop>"));
    // A row has one begin, a middle between neighbouring cells and one end, so three cells need
    // two middles. These cells have no paragraph mark of their own, and their text must still
    // arrive whole.
    builder.kink("row", "beg").text(QStringLiteral("a")).kink("row", "mid").text(QStringLiteral("b"));
    builder.kink("row", "mid").text(QStringLiteral("c")).kink("row", "end").kink("table", "end");
    builder.text(QStringLiteral("Bottom"));
    DocPtr spaced = builder.read();
    ASSERT_TRUE(spaced);
    auto spacedDocument = Whole(spaced.get());
    const std::vector<QTextTable*> spacedTables = Tables(spacedDocument.get());
    ASSERT_EQ(spacedTables.size(), 1u);
    for (int column = 0; column < 3; ++column) {
        const QTextTableCellFormat cell = spacedTables[0]->cellAt(0, column).format().toTableCellFormat();
        // 76200 / 12700 = 6 points. Only column 0 has its left side on the table's outer edge; the
        // left sides of columns 1 and 2 are interior.
        EXPECT_DOUBLE_EQ(cell.leftPadding(), column == 0 ? 6.0 : 0.0) << column;
    }
    EXPECT_EQ(CellText(spacedTables[0], 0, 2), QStringLiteral("c"));
    // Text that follows the table's end mark directly must land after the table and not in its
    // last cell.
    EXPECT_TRUE(spacedDocument->toPlainText().endsWith(QStringLiteral("Bottom")));
}

TEST(AttributedText, LinksShowTheirTextAndPointToTheirTarget) {
    PackageBuilder builder = ChapterBuilder();
    builder.text(QStringLiteral("Go "));
    // Between the begin and middle kinks stands the target, between middle and end the text to
    // show. The plain text below must therefore lack the target.
    builder.kink("link", "beg").text(QStringLiteral("https://example.org/a%20b?q=1"));
    builder.kink("link", "mid").text(QStringLiteral("there"));
    builder.kink("link", "end").text(QStringLiteral(" or "));
    // Not a URL (a space, an unclosed bracket): the text without a link.
    builder.kink("link", "beg").text(QStringLiteral("http://[bad place"));
    builder.kink("link", "mid").text(QStringLiteral("nowhere"));
    builder.kink("link", "end").text(QStringLiteral("."));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    auto document = Whole(doc.get());
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Go there or nowhere."));
    const QTextCharFormat there = FormatAt(document.get(), QStringLiteral("there"));
    EXPECT_TRUE(there.isAnchor());
    // The escape must pass through unchanged: decoding it would put a space in the address, and
    // encoding it again would give %2520.
    EXPECT_EQ(there.anchorHref(), QStringLiteral("https://example.org/a%20b?q=1"));
    EXPECT_FALSE(FormatAt(document.get(), QStringLiteral("nowhere")).isAnchor());
    // The match begins with the space right after the link's end mark, which is where an anchor
    // left open would show.
    EXPECT_FALSE(FormatAt(document.get(), QStringLiteral(" or")).isAnchor());
    EXPECT_TRUE(document->toHtml().contains(QStringLiteral("<a href=\"https://example.org/a%20b?q=1\">")));
}

TEST(AttributedText, TheWholeHelpDocumentKeepsItsTablesListsAndText) {
    DocPtr doc = ReadDocument(QStringLiteral(PR_HELP_PACKAGE));
    ASSERT_TRUE(doc);
    DocumentAttributes attributes;
    // Unlike Whole, this call passes an attributes object, so the export also runs with that
    // pointer set.
    auto document = ExportAttributedText(doc.get(), 0, doc->totalLength - 1, false, &attributes, 1.0);
    EXPECT_EQ(Tables(document.get()).size(), 10u);
    int listed = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        listed += block.textList() ? 1 : 0;
    }
    // A lower bound, so adding list items to the help text does not break the test, whereas the
    // table count above is exact.
    EXPECT_GT(listed, 15);
    const QString text = document->toPlainText();
    for (const char* heading : {"Welcome to Pennyroll", "Balances", "Reconciling an account", "Transfers"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(heading))) << heading;
    }
    // A bookmark's name and label stay hidden.
    EXPECT_EQ(text.count(QStringLiteral("Welcome to Pennyroll")), 1);
    // contains() respects case, so the heading's "Welcome" does not match. A hit would be the
    // bookmark's lower-case name.
    EXPECT_FALSE(text.contains(QStringLiteral("welcome")));
    // U+0000 and U+0001 are the marks that kinks occupy in the document's text; they take up
    // positions there but must not reach the output.
    EXPECT_FALSE(text.contains(QChar(0)));
    EXPECT_FALSE(text.contains(QChar(1)));
    EXPECT_TRUE(document->toHtml().contains(QStringLiteral("href=\"https://www.harrowmint.com\"")));
}
