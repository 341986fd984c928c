/*
 * Checks the RTF that ExportRtf writes for a range of a document, partly by searching for exact
 * control words and partly by having pandoc convert the text and looking at the result. Body cuts
 * off the header tables, so a match in it cannot come from a font or style name. Bit 0 of the
 * flags leaves out parts that belong to the document as a whole, and a folder makes pictures go to
 * files instead of into the text. Expected lengths are twips, 635 package units each, so 914400
 * becomes 1440.
 */
#include "text/export/rtf_writer.h"
#include "tests/text/export/export_documents.h"
#include "text/export/rtf_keywords.h"
#include "text/model/doc_record.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace text_testing;

namespace {

// Ends one position before totalLength, which leaves out the document's final paragraph mark.
DocRange WholeText(DocRecord* doc) {
    return DocRange{doc, 0, doc->totalLength - 1};
}

// Passes no folder, so pictures are written inside the RTF text itself.
QString Rtf(DocRecord* doc, uint32_t flags = 0) {
    return ExportRtf(WholeText(doc), std::nullopt, flags);
}

// The body: everything after the style sheet.
QString Body(const QString& rtf) {
    // The style sheet ends with a closing brace alone on its line. The search starts at the sheet
    // because the tables before it may close in the same way, and the 3 skips the newline, the
    // brace and the second newline.
    const qsizetype sheet = rtf.indexOf(QStringLiteral("{\\stylesheet"));
    const qsizetype end = rtf.indexOf(QStringLiteral("\n}\n"), sheet);
    return rtf.mid(end + 3);
}

// What pandoc makes of an RTF text, in the format asked.
QString ReadBack(const QString& rtf, const char* format) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        // A missing pandoc counts as a failure and not as a skipped test. The empty string
        // returned here then fails the callers' searches for text as well.
        ADD_FAILURE() << "pandoc is not installed (./dev installs it)";
        return QString();
    }
    QProcess process;
    process.start(pandoc, {QStringLiteral("--wrap=none"), QStringLiteral("-f"), QStringLiteral("rtf"),
                           QStringLiteral("-t"), QString::fromLatin1(format)});
    // Latin-1 loses nothing as long as the RTF is seven-bit, which IsSevenBit checks separately.
    process.write(rtf.toLatin1());
    // pandoc reads its input to the end before it converts, so without closing the channel it
    // would wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        // The second wait lets the killed process end before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "pandoc did not finish";
        return QString();
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The names of a font table or style sheet as an RTF reader takes them:
// the text of each entry group up to its ";", with the escapes decoded.
QStringList NamesInTable(const QString& rtf, const QString& tableWord) {
    QStringList names;
    qsizetype i = rtf.indexOf(u'{' + tableWord);
    if (i < 0) {
        return names;
    }
    // Steps over the opening brace and the table word, so the loop starts inside the table's group
    // at depth 1 and stops when that group closes.
    i += tableWord.size() + 1;
    int depth = 1;
    QString name;
    bool inName = false;
    while (i < rtf.size() && depth > 0) {
        const QChar c = rtf[i++];
        if (c == u'{') {
            ++depth;
            // Entries are the groups at depth 2. A group nested inside an entry switches
            // collecting off and clears what was gathered, so its contents do not end up in a
            // name.
            inName = depth == 2;
            name.clear();
        } else if (c == u'}') {
            --depth;
        } else if (c == u'\\') {
            const QChar next = rtf[i];
            // An escaped brace or backslash is a character of the name. Handling it here keeps it
            // from changing the depth.
            if (next == u'\\' || next == u'{' || next == u'}') {
                name += next;
                ++i;
            } else if (next == u'\'') {
                // Two hex digits follow the apostrophe, so i moves on by three. \'3b adds a
                // semicolon to the name without reaching the branch that ends a name.
                name += QChar(rtf.mid(i + 1, 2).toUShort(nullptr, 16));
                i += 3;
            } else if (next == u'u' && rtf[i + 1].isDigit()) {
                qsizetype end = i + 1;
                while (rtf[end].isDigit()) {
                    ++end;
                }
                name += QChar(rtf.mid(i + 1, end - i - 1).toUShort());
                i = end + (rtf[end] == u' ' ? 1 : 0);
            } else {
                // Any other control word is skipped with its number and the one space that ends
                // it, so in " \fs24 Name" style text only the name remains.
                while (i < rtf.size() && (rtf[i].isLetter() || rtf[i].isDigit() || rtf[i] == u'-')) {
                    ++i;
                }
                if (rtf[i] == u' ') {
                    ++i;
                }
            }
        } else if (c == u';' && depth == 2 && inName) {
            // An unescaped semicolon ends the name. Whatever follows in the same group is ignored
            // until the next entry opens.
            names.append(name);
            inName = false;
        } else if (depth == 2 && inName && c != u'\n') {
            name += c;
        }
    }
    return names;
}

bool IsSevenBit(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(RtfKeywords, TableRowsAreTheirIndexesInCaseBlindOrder) {
    // Each row's index must equal its position, so that a number from RtfKeyIndexOf can be used
    // directly to pick a row. Inserting a word changes the size and shifts the rows after it, and
    // then the numbers here have to follow.
    ASSERT_EQ(g_rtfKeyInfos.size(), 433u);
    for (size_t i = 0; i < g_rtfKeyInfos.size(); ++i) {
        EXPECT_EQ(g_rtfKeyInfos[i].index, i);
    }
    EXPECT_EQ(g_rtfKeyInfos[300].word, "par");
    EXPECT_EQ(g_rtfKeyInfos[101].word, "lmvxalpha");
    EXPECT_EQ(g_rtfKeyInfos[432].word, "xe");
    EXPECT_EQ(RtfKeyIndexOf("pard"), 301u);
    // An unknown word gives 0, the same number as the first row, so callers cannot tell the two
    // apart by the index alone.
    EXPECT_EQ(RtfKeyIndexOf("nosuchword"), 0u);
}

TEST(RtfWriter, AnEmptyRangeStillHasTheTablesAndTheClosingBrace) {
    DocPtr doc = ChapterBuilder().text(QStringLiteral("Text")).read();
    ASSERT_TRUE(doc);
    // ChapterBuilder fills cp 0 to 18, so "Text" starts at 19 and position 20 lies inside it.
    // Nothing of it may appear, since the range has no length.
    const QString rtf = ExportRtf(DocRange{doc.get(), 20, 20}, std::nullopt, 1);
    EXPECT_TRUE(rtf.startsWith(QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\uc0{\\*\\generator Harrowmint Lumovex 2.2.2}\n{\\fonttbl")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\colortbl;\\red255\\green255\\blue255;")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\stylesheet")));
    EXPECT_TRUE(rtf.endsWith(QStringLiteral("\n}\n")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("Text")));
}

TEST(RtfWriter, CharactersAreWrittenWithTheirEscapes) {
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("a{b}\\c"), QStringLiteral("a\\{b\\}\\\\c")},
        {QStringLiteral(u"\u00e9x"), QStringLiteral("\\u233 x")},
        {QStringLiteral(u"\uffff"), QStringLiteral("\\u65535")},
        {QStringLiteral(u"a\u0007b"), QStringLiteral("a\\'07b")},
        {QStringLiteral(u"a\u000bb"), QStringLiteral("a\\par\n\\page")},
        {QStringLiteral(u"x\ty"), QStringLiteral("x\\tab y")},
        {QStringLiteral(u"\u201cq\u201d"), QStringLiteral("\\ldblquote q\\rdblquote")},
        {QStringLiteral(u"1\u00a02\u20113"), QStringLiteral("1\\~2\\_3")},
        {QStringLiteral(u"a\u2014b\u2028c"), QStringLiteral("a\\emdash b\\line c")},
        {QStringLiteral(u"\U0001F600"), QStringLiteral("\\u55357\\u56832")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        DocPtr doc = ChapterBuilder().text(c.text).read();
        ASSERT_TRUE(doc);
        const QString rtf = Rtf(doc.get(), 1);
        EXPECT_TRUE(Body(rtf).contains(c.written)) << Body(rtf).toStdString();
        // Checks the whole text, header tables included, not just the body.
        EXPECT_TRUE(IsSevenBit(rtf));
    }
}

TEST(RtfWriter, FormattingIsWrittenAsDifferencesInOneGroupAtATime) {
    PackageBuilder builder = ChapterBuilder();
    builder
        // The document word "center" reads as code 2, a right tab.
        .prop(QStringLiteral("<prop type=\"para\"><tab x=\"914400\" align=\"center\"/>"
                             "<tab x=\"1828800\" align=\"bar\"/></prop>"))  // 2
        .prop(QStringLiteral("<prop type=\"char\"><bold>1</bold><font>0</font><size>48</size></prop>"))
        .prop(QStringLiteral("<prop type=\"char\"><font>0</font><size>25</size></prop>"))
        .prop(QStringLiteral(
            "<prop type=\"char\"><font>0</font><size>48</size><expand>-100000</expand></prop>"))
        .prop(QStringLiteral(
            "<prop type=\"char\"><font>0</font><size>48</size><color>{0, 0, 0}</color></prop>"))
        .prop(
            QStringLiteral("<prop type=\"para\"><btype>Box+row1</btype><bwidth>12700</bwidth></prop>"));  // 7
    // Property indexes follow the prop calls: 2 and 7 are paragraph properties, 3 to 6 character
    // properties. Returning to run 0 between the words gives each special word a plain neighbour
    // to differ from.
    builder.paraRun(2).charRun(0).text(QStringLiteral("plain "));
    builder.charRun(3).text(QStringLiteral("bold"));
    builder.charRun(0).text(QStringLiteral(" back "));
    builder.charRun(4).text(QStringLiteral("tiny"));
    builder.charRun(5).text(QStringLiteral("tight"));
    builder.charRun(0).text(QStringLiteral(" end\n"));
    builder.paraRun(7).text(QStringLiteral("boxed"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    const QString body = Body(Rtf(doc.get(), 1));
    // 914400 / 635 = 1440 and 1828800 / 635 = 2880. A bar tab has its own word, \tb, which takes
    // the place of \tx.
    EXPECT_TRUE(body.contains(QStringLiteral("\\tqr\\tx1440\\tb2880"))) << body.toStdString();
    // The bold run gets a group that holds only its difference from the surrounding text. Closing
    // the group restores the old format, so no \b0 is needed.
    EXPECT_TRUE(body.contains(QStringLiteral("plain {\\b bold} back ")));
    // Neighbouring special runs get separate groups and are not nested, so "tight" does not
    // inherit the small size. Size 25 is 6.25 points, or 12.5 half-points, written as 12; -100000
    // / 635 is -157.48, written as -157. Both are cut towards zero.
    EXPECT_TRUE(body.contains(QStringLiteral("{\\fs12 tiny}{\\expnd-7\\expndtw-157 tight}")));
    EXPECT_TRUE(body.contains(QStringLiteral("tight} end\\par\n")));
    // A reset paragraph names its style and its font; a bordered one always
    // writes its line style and width.
    EXPECT_TRUE(body.contains(QStringLiteral("\\pard\\plain\\s0\\tqr\\tx1440\\tb2880\\f0\\fs24 plain")));
    // The border width 12700 is one point and so 20 twips.
    EXPECT_TRUE(body.contains(QStringLiteral("\\pard\\plain\\s0\\box\\lmvxbdrrow\\brdrs\\brdrw20")));
}

TEST(RtfWriter, AutomaticColourIsEntryZeroAndNoColourHasOpacityZero) {
    PackageBuilder builder = ChapterBuilder();
    builder.prop(QStringLiteral(
        "<prop type=\"char\"><font>0</font><size>48</size><color>{10, 20, 30, 50}</color></prop>"));
    builder.charRun(2).text(QStringLiteral("half"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    const QString rtf = Rtf(doc.get(), 1);
    // The empty entry before the first semicolon is number 0 and white is number 1, so the run's
    // colour becomes number 2, the one \cf2 names below.
    EXPECT_TRUE(
        rtf.contains(QStringLiteral("{\\colortbl;\\red255\\green255\\blue255;\\red10\\green20\\blue30;")))
        << rtf.toStdString();
    // An RTF colour has no opacity, so the fourth component, 50, goes into a group of its own. The
    // \* tells a reader that does not know the word to skip the group.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\*\\lmvxalpha \\cf2\\lmvxalpha50;}")));
    EXPECT_TRUE(Body(rtf).contains(QStringLiteral("\\cf2 half")));
}

// Names and targets that hold RTF's own characters or letters beyond ASCII
// are escaped; plain ones are written as they are.
TEST(RtfWriter, StyleAndFontNamesAndLinkTargetsAreEscaped) {
    PackageBuilder builder = ChapterBuilder();
    // This font gets index 1 after DejaVu Sans. The style uses properties 3 and 2, and property 3
    // in turn names style 1, so the three calls must keep their order.
    builder.font(QStringLiteral("Odd;Font{x}"))
        .prop(QStringLiteral("<prop type=\"char\"><font>1</font><size>48</size></prop>"))  // 2
        .prop(QStringLiteral("<prop type=\"para\"><style>1</style></prop>"))               // 3
        .style(QStringLiteral(u"<style name=\"Caf\u00e9 {a}\\b;\" type=\"para\" bin=\"254\"><base>0</base>"
                              "<prop>3</prop><char>2</char><next>0</next></style>"));
    builder.paraRun(3).charRun(2).text(QStringLiteral("Odd\n"));
    builder.paraRun(1).charRun(0).text(QStringLiteral("See "));
    // Holds a space, a quotation mark and a letter beyond ASCII. The quotation mark would
    // otherwise end the quoted argument of HYPERLINK.
    builder.kink("link", "beg").text(QStringLiteral(u"https://example.org/a b\"c\u00e9"));
    builder.kink("link", "mid").text(QStringLiteral("Go"));
    builder.kink("link", "end").text(QStringLiteral(" and "));
    builder.kink("link", "beg").text(QStringLiteral("https://example.org/p?q=1#top"));
    builder.kink("link", "mid").text(QStringLiteral("There"));
    builder.kink("link", "end").text(QStringLiteral("."));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    const QString rtf = Rtf(doc.get(), 1);
    EXPECT_TRUE(IsSevenBit(rtf));
    // A semicolon ends an entry in these tables, so one inside a name is written as \'3b, and only
    // the unescaped one closes the entry.
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Odd\\'3bFont\\{x\\};}"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral(" DejaVu Sans;}")));
    // Two spaces follow the number: the first ends the control word, the second is the space in
    // the name. With just one, a reader would join "é" and the brace.
    EXPECT_TRUE(rtf.contains(QStringLiteral("Caf\\u233  \\{a\\}\\\\b\\'3b;}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Normal;}")));
    // Characters not allowed in a URL are percent-encoded as UTF-8, so "é" becomes the two bytes
    // %C3%A9. In the second link "?", "=" and "#" have a meaning in the URL and stay as they are.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{HYPERLINK \"https://example.org/a%20b%22c%C3%A9\"}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral(
        "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/p?q=1#top\"}}{\\fldrslt There}}")));

    // Read as RTF reads them, the names come back whole.
    EXPECT_EQ(NamesInTable(rtf, QStringLiteral("\\fonttbl")),
              QStringList({QStringLiteral("DejaVu Sans"), QStringLiteral("Odd;Font{x}")}));
    EXPECT_EQ(NamesInTable(rtf, QStringLiteral("\\stylesheet")),
              QStringList({QStringLiteral("Normal"), QStringLiteral(u"Caf\u00e9 {a}\\b;")}));

    // An outside reader keeps the links' targets and the text after the
    // tables. (It shows a style name holding escapes as text of the first
    // paragraph, whatever the escape.)
    const QString html = ReadBack(rtf, "html");
    EXPECT_TRUE(html.contains(QStringLiteral("Odd</p>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org/a%20b%22c%C3%A9\">Go</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org/p?q=1#top\">There</a>")));
    // The font names must stay in their table; a badly closed entry would spill them into the
    // text.
    EXPECT_FALSE(html.contains(QStringLiteral("Font")));
}

TEST(RtfWriter, AnOutsideReaderKeepsTextFormattingListsAndTables) {
    PackageBuilder builder = ChapterBuilder();
    builder.prop(QStringLiteral("<prop type=\"char\"><bold>1</bold><font>0</font><size>48</size></prop>"))
        .prop(QStringLiteral("<prop type=\"char\"><italic>1</italic><font>0</font><size>48</size></prop>"))
        .prop(QStringLiteral("<prop type=\"list\"><indent>457200</indent><mark type=\"#\" nof=\"1\" "
                             "suffix=\"LgA=\"/></prop>"))                     // 4
        .prop(QStringLiteral("<prop type=\"para\"><style>1</style></prop>"))  // 5
        .prop(QStringLiteral("<prop type=\"table\"><cols>2</cols><c1>1828800</c1><c2>1828800</c2></prop>"))
        .style(QStringLiteral("<style name=\"list 1\" type=\"para\" bin=\"21\"><base>0</base><prop>5</prop>"
                              "<char>0</char><next>1</next></style>"));
    builder.text(QStringLiteral("Plain a{b}\\c "));
    builder.charRun(2).text(QStringLiteral("strong"));
    builder.charRun(0).text(QStringLiteral(" and "));
    builder.charRun(3).text(QStringLiteral("slanted"));
    builder.charRun(0).text(QStringLiteral(".\n"));
    // One pair of list kinks encloses both items. Each paragraph inside counts as an item, which
    // is why the numbers go up from 1 to 2.
    builder.paraRun(5)
        .kink("list", "beg", QStringLiteral("<prop>4</prop>"))
        .text(QStringLiteral("First\nSecond\n"));
    builder.paraRun(1).kink("list", "end").text(QStringLiteral("After\n"));
    builder.kink("table", "beg", QStringLiteral("<prop>6</prop>"))
        .kink("row", "beg")
        .text(QStringLiteral("A1\n"));
    builder.kink("row", "mid").text(QStringLiteral("B1\n")).kink("row", "end");
    builder.kink("row", "beg").text(QStringLiteral("A2\n")).kink("row", "mid").text(QStringLiteral("B2\n"));
    builder.kink("row", "end").kink("table", "end").text(QStringLiteral("Last"));
    DocPtr doc = builder.read();
    ASSERT_TRUE(doc);
    const QString rtf = Rtf(doc.get(), 1);
    // The number is written out as text in front of the item, so the writer has to do the counting
    // itself.
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\listtext 1.\\tab}First\\par")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\listtext 2.\\tab}Second\\par")));

    const QString html = ReadBack(rtf, "html");
    EXPECT_TRUE(
        html.contains(QStringLiteral(u"<p>Plain a{b}\\c <strong>strong</strong> and "
                                     "<em>slanted</em>.</p>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("First")));
    EXPECT_TRUE(html.contains(QStringLiteral("Second")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>After</p>")));
    // Only white space may stand between A1 and B1, so the two cells must share a row. The dot has
    // to match line breaks because the HTML table runs over several lines.
    const QRegularExpression table(QStringLiteral("<table>.*<td><p>A1</p></td>\\s*<td><p>B1</p></"
                                                  "td>.*<td><p>A2</p></td>\\s*<td><p>B2</p></td>.*</table>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(table.match(html).hasMatch());
    // A paragraph of its own shows that the text after the table was not drawn into the last row.
    EXPECT_TRUE(html.contains(QStringLiteral("<p>Last</p>")));
}

// Exports the same document with and without bit 0. The chapter name and the default tab width
// disappear with the bit set, while the section breaks remain.
TEST(RtfWriter, FlagBitZeroLeavesOutTheDocumentPartsButKeepsSections) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    const QString full = Rtf(doc.get(), 0);
    const QString copy = Rtf(doc.get(), 1);
    EXPECT_TRUE(full.contains(QStringLiteral("{\\*\\lmvxchap Intro}")));
    EXPECT_TRUE(full.contains(QStringLiteral("\\deftab720")));
    EXPECT_FALSE(copy.contains(QStringLiteral("lmvxchap")));
    EXPECT_FALSE(copy.contains(QStringLiteral("\\deftab")));
    EXPECT_EQ(copy.count(QStringLiteral("\\sectd")), 1);
    // The lookahead keeps \sectd out of the count of \sect, since the longer word begins with the
    // shorter one.
    EXPECT_EQ(copy.count(QRegularExpression(QStringLiteral("\\\\sect(?!d)"))), 2);
}

TEST(RtfWriter, KnotsAreWrittenByKind) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    const QString body = Body(Rtf(doc.get(), 1));
    EXPECT_TRUE(body.contains(
        QStringLiteral("Welcome to {\\field{\\*\\fldinst{HYPERLINK \"#target\"}}{\\fldrslt Help}} here.")));
    // The bookmark's label is hidden, the cross-reference shows it.
    EXPECT_TRUE(body.contains(QStringLiteral("See , also Target.\\par")));
    EXPECT_TRUE(body.contains(QStringLiteral("\\lmvxcheck1")));
    EXPECT_TRUE(body.contains(QStringLiteral("{\\*\\lmvxtag tagged}")));
    EXPECT_TRUE(body.contains(QStringLiteral("{\\listtext\\bullet\\tab}One\\par")));
    // \cellx gives the position of a cell's right edge and not its width, so the numbers grow
    // along the row.
    EXPECT_TRUE(body.contains(QStringLiteral("\\cellx2920\\cellx5880")));
    // The newline in the search text keeps \cellx from being counted. Two rows of two cells make
    // four.
    EXPECT_EQ(body.count(QStringLiteral("\\cell\n")), 4);
    EXPECT_EQ(body.count(QStringLiteral("\\row\n")), 2);
    // The 4-pixel PNG is written inline in 100-digit lines.
    const QRegularExpression picture(
        QStringLiteral("\\{\\\\pict\\\\pngblip\\\\picw4\\\\pich4[^\\n]*\\n"
                       "89504e47([0-9a-f]{92})\\n([0-9a-f]+)\\n\\}"));
    // The eight fixed digits and the 92 after them fill the first line of 100; the remaining
    // digits follow on the next line, before the closing brace.
    EXPECT_TRUE(picture.match(body).hasMatch()) << body.toStdString();
}

TEST(RtfWriter, ARangeThatEndsInsideAParagraphWritesNoParagraphMark) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    const int32_t start = CpOf(doc.get(), QStringLiteral("to "));
    // The end position is exclusive, so stopping at "ere." leaves just the "h" of "here". The link
    // lies completely inside the range and keeps its whole field.
    const int32_t end = CpOf(doc.get(), QStringLiteral("ere."));
    const QString body = Body(ExportRtf(DocRange{doc.get(), start, end}, std::nullopt, 1));
    EXPECT_TRUE(
        body.endsWith(QStringLiteral("\\f0\\fs24 to {\\field{\\*\\fldinst{HYPERLINK \"#target\"}}"
                                     "{\\fldrslt Help}} h}\n")))
        << body.toStdString();
    // The newline keeps \pard from matching, as that word is still written at the start of the
    // paragraph.
    EXPECT_FALSE(body.contains(QStringLiteral("\\par\n")));
    EXPECT_FALSE(body.contains(QStringLiteral("\\sect")));
}

TEST(RtfWriter, WithAFolderThePicturesAreSavedBesideTheText) {
    DocPtr doc = ReadMini();
    ASSERT_TRUE(doc);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString rtf = ExportRtf(WholeText(doc.get()), folder.path(), 0);
    EXPECT_TRUE(rtf.contains(QStringLiteral("{{\\NeXTGraphic Picture1.png \\width80 \\height80 \\lmvxpict")))
        << rtf.toStdString();
    EXPECT_FALSE(rtf.contains(QStringLiteral("pngblip")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("Picture1.png"))));
    // The folder starts out empty, so a count of one shows that nothing besides the picture is
    // saved; the RTF itself is only returned.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST(RtfWriter, TheWholeHelpDocumentReadsBack) {
    DocPtr doc = ReadDocument(QStringLiteral(PR_HELP_PACKAGE));
    ASSERT_TRUE(doc);
    const QString rtf = Rtf(doc.get(), 1);
    EXPECT_TRUE(IsSevenBit(rtf));
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // Skips the character after a backslash, so the escaped braces \{ and \} do not count as
        // groups.
        if (rtf[i] == u'\\') {
            ++i;
        } else if (rtf[i] == u'{') {
            ++depth;
        } else if (rtf[i] == u'}') {
            // A brace that closes too early must fail at once: a later opening one could bring the
            // final depth back to 0 and hide it.
            ASSERT_GT(depth, 0) << "unbalanced at " << i;
            --depth;
        }
    }
    EXPECT_EQ(depth, 0);
    const QString html = ReadBack(rtf, "html");
    // The count matches the ten tables the same package gives as text tables in the attributed
    // text test.
    EXPECT_EQ(html.count(QStringLiteral("<table>")), 10);
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://www.harrowmint.com\">")));
    for (const char* heading : {"Welcome to Pennyroll", "Balances", "Transfers"}) {
        EXPECT_TRUE(html.contains(QString::fromLatin1(heading))) << heading;
    }
}
