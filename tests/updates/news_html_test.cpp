/*
 * Small pages go through AppendNewsHtml into a QTextDocument, and what arrives there is compared:
 * the plain text first, then the character formats, then the places to break and the joining to
 * text already present. The two tables of texts share one struct and the helper PlainText; they
 * differ in that the second takes the zero-width spaces out before comparing, so one put into a
 * short text would fail in the first. The format tests look a run up by its exact text with
 * FormatOf, which is why the pieces of their pages carry letters of their own.
 */
#include "updates/news_html.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <ostream>

namespace {

// A new document for each call, so that no earlier page can show in the result. toPlainText writes
// a line feed between two blocks, hence the line feeds expected between paragraphs, and turns a
// no-break space into a plain one, hence the plain blank expected where the references case has a
// no-break space.
QString PlainText(const QString& html) {
    QTextDocument document;
    AppendNewsHtml(html, &document);
    return document.toPlainText();
}

// Both strings are UTF-8. The first member goes into failure messages alone; the tests themselves
// are named by index.
struct TextCase {
    const char* what;
    const char* html;
    const char* text;
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of
// TextCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

class NewsHtmlTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(NewsHtmlTextTest, ReadsTheTextAsABrowserShowsIt) {
    EXPECT_EQ(PlainText(QString::fromUtf8(GetParam().html)).toStdString(), GetParam().text);
}

// Line breaks: in a, b, two breaks, c, break, the two in the middle leave one empty line and the
// last, with nothing after it, adds none. In the case of the line feed after pre, the first
// element loses its leading one but keeps the empty line inside, while in the third a bold tag
// stands before the line feed, so it counts and leaves an empty line before d. Names come from the
// index because googletest takes no blanks in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsHtmlTextTest,
    testing::Values(
        TextCase{"paragraphs", "<p>a</p><p>b</p>", "a\nb"},
        TextCase{"text before the first paragraph", "Hello<p>12/20/26: see</p>", "Hello\n12/20/26: see"},
        TextCase{"unclosed paragraphs and list items", "<p>a<p>b<ul><li>c<li>d</ul>e", "a\nb\nc\nd\ne"},
        TextCase{"white space folded", "  a \n\t b  <b> c </b> ", "a b c"},
        TextCase{"line breaks, empty ones kept", "a<br>b<br><br>c<br>", "a\nb\n\nc"},
        TextCase{"kept inside pre", "<pre>a  b\n  c</pre>d", "a  b\n  c\nd"},
        TextCase{"the line feed right after pre goes",
                 "<pre>\na\n\nb</pre><pre>\r\nc</pre><pre><b>\nd</b></pre>", "a\n\nb\nc\n\nd"},
        TextCase{"references", "a&amp;b &lt;c&gt; &quot;&#65;&#x42;&#X43;&eacute;&nbsp;x",
                 "a&b <c> \"ABC\u00e9 x"},
        TextCase{"unknown and invalid references stay text, a legacy name needs no semicolon",
                 "&bogus; &amp &#xZZ; &#0; &#xd800;", "&bogus; & &#xZZ; \ufffd \ufffd"},
        TextCase{"hidden content", "<head><title>T</title><style>p{}</style></head><script>x<y</script>a",
                 "a"},
        TextCase{"comments and declarations", "<!DOCTYPE html><!-- <p>x</p> -->a<?xml x?>b", "ab"},
        TextCase{"an unended comment hides the rest", "a<!-- b", "a"},
        TextCase{"a stray less-than sign", "1 < 2 <3 and a<", "1 < 2 <3 and a<"},
        TextCase{"the page ending inside a tag", "a<p class=\"x>b", "a"},
        TextCase{"a greater-than sign in a quoted value", "<a title=\"x>y\" href='z>'>a</a>", "a"},
        TextCase{"a quote that opens no value", "<p class=don't>a</p><p>b</p>", "a\nb"},
        TextCase{"links, pictures and unknown tags go", "<a href=x>a</a><img src=p.png><blink>b</blink>",
                 "ab"},
        TextCase{"a row's cells on its line, a tab apart", "<table><tr><td>a<td>b</tr><tr><td>c</table>",
                 "a\tb\nc"},
        TextCase{"a long name is no element", "<abcdefghijklmnopqrstuvwxyz>a</abcdefghijklmnopqrstuvwxyz>",
                 "a"},
        TextCase{"marks of the document's own are characters", "a\uFDD0b\uFFFCc\u2029d",
                 "a\ufffdb\ufffdc d"}),
    [](const testing::TestParamInfo<TextCase>& info) { return "Case" + std::to_string(info.index); });

// What a browser shows of the page, as its text is copied from the window
// (the places to break that the reader adds are no text).
class NewsHtmlBrowserTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(NewsHtmlBrowserTextTest, ReadsThePageAsABrowserDoes) {
    EXPECT_EQ(PlainText(QString::fromUtf8(GetParam().html)).remove(QChar(0x200b)).toStdString(),
              GetParam().text);
}

// Without a semicolon the longest legacy name counts: notit gives the sign for not and then "it;",
// and notin gives that sign and "in", though with its semicolon it is one sign of its own. Leading
// zeros don't make a number too large, so nineteen digits ending in 65 are an A, while 99999999999
// becomes U+FFFD. Of four breaks in a row one empty line is left. An empty first cell still brings
// its tab, so that c stays in the second column.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsHtmlBrowserTextTest,
    testing::Values(
        TextCase{"names of the whole table", "&Uuml;ber &Eacute;t&eacute; &hearts; 3&minus;1 &check; &notin;",
                 "\u00dcber \u00c9t\u00e9 \u2665 3\u22121 \u2713 \u2209"},
        TextCase{"a name of two characters", "&NotEqualTilde;&fjlig;", "\u2242\u0338fj"},
        TextCase{"legacy names without a semicolon, the longest that matches",
                 "&copy 2026 &ampx &notit; &notin &Eacuteb &ltp",
                 "\u00a9 2026 &x \u00acit; \u00acin \u00c9b <p"},
        TextCase{"a name of the table needs its semicolon", "&hearts &check x", "&hearts &check x"},
        TextCase{"numbers 0x80-0x9F as windows-1252", "&#150; &#128;&#147;q&#148; &#x9f;&#129;",
                 "\u2013 \u20ac\u201cq\u201d \u0178\u0081"},
        TextCase{"numbers out of range, of any length, without a semicolon",
                 "&#99999999999; &#x110000; &#0000000000000000065; &#x0000000042;&#67 &#x44x",
                 "\ufffd \ufffd A BC Dx"},
        TextCase{"numbers without digits are text", "&#; &#x; &#xg &# x", "&#; &#x; &#xg &# x"},
        TextCase{"a reference to a line feed is white space", "a&#10;&#32;&#9;b", "a b"},
        TextCase{"comments ended as a browser ends them", "a<!-->b<!--->c<!---->d<!-- x --!>e<!-- -- y -->f",
                 "abcdef"},
        TextCase{"bogus comments and empty end tags", "a</ p>b</>c<?x>d<!x>e", "abcde"},
        TextCase{"an end tag the page ends in", "a</", "a</"},
        TextCase{"</br> is a line break", "a</br>b", "a\nb"},
        TextCase{"a name goes on past letters and digits", "<p>a</p><p-x>b</p-x><p>c<br-x>d<b-x>e</b-x>",
                 "a\nb\ncde"},
        TextCase{"a row's cells, the first empty, blanks around them folded",
                 "<table><tr><td> a </td> <td> b\n</td></tr><tr><td></td><th>c</th></tr></table>z",
                 "a\tb\n\tc\nz"},
        TextCase{"content that holds no tags",
                 "<script>if (a<b) x=\"<p>y</p>\"</script>1<style>p{}</style>2"
                 "<title>a &amp; b</title>3<textarea><b>t</b></textarea>4<iframe><p>f</p></iframe>5",
                 "12345"},
        TextCase{"an end tag of another name does not end a script", "<script>a</scripts>b</script >c", "c"},
        TextCase{"a template's content is no text, however nested",
                 "a<template>b<template>c</template>d</template>e", "ae"},
        TextCase{"everything after plaintext is text", "a<plaintext><b>x</b>&amp;", "a\n<b>x</b>&amp;"},
        TextCase{"carriage returns read as line feeds", "<pre>a\r\nb\rc\r\r\nd</pre>", "a\nb\nc\n\nd"},
        TextCase{"empty lines in a row stand as one", "a<br><br><br><br>b<pre>\n\n\n\n\n\nc</pre>",
                 "a\n\nb\n\nc"},
        TextCase{"attributes with quotes, slashes and odd names",
                 "<p title='>' =x a/b data-x=\"</p>\">a</p>b", "a\nb"}),
    [](const testing::TestParamInfo<TextCase>& info) { return "Case" + std::to_string(info.index); });

// The format of the run holding the text.
QTextCharFormat FormatOf(const QTextDocument& document, const QString& text) {
    // The whole text of a fragment must match, so looking for B passes over BI. Qt holds
    // neighbouring text of equal format as one fragment: a piece whose format didn't change is
    // part of a longer run and isn't found by itself. The first match in document order counts.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text) {
                return it.fragment().charFormat();
            }
        }
    }
    // An ASSERT can't be used in a function that returns a value. The failure is recorded here
    // because the default format returned below would let the callers' checks for "not italic"
    // pass.
    ADD_FAILURE() << "no run " << text.toStdString();
    return {};
}

TEST(NewsHtmlFormatTest, EmphasisAndHeadingsKeepTheirLook) {
    QTextDocument document;
    AppendNewsHtml(QStringLiteral("<h1>H</h1><b>B<i>BI</i></b><u>U</u><code>C</code><sup>S</sup>"
                                  "<strong><em>E</strong>after<pre>P</pre>"),
                   &document);
    EXPECT_EQ(FormatOf(document, QStringLiteral("H")).fontWeight(), QFont::Bold);
    // The adjustment is a step relative to the font's own size, so a first-level heading grows
    // with the font of the view instead of having a fixed size.
    EXPECT_EQ(FormatOf(document, QStringLiteral("H")).intProperty(QTextFormat::FontSizeAdjustment), 3);
    EXPECT_EQ(FormatOf(document, QStringLiteral("B")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatOf(document, QStringLiteral("B")).fontItalic());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("BI")).fontItalic());
    EXPECT_EQ(FormatOf(document, QStringLiteral("BI")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(document, QStringLiteral("U")).fontUnderline());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("C")).fontFixedPitch());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("P")).fontFixedPitch());
    EXPECT_EQ(FormatOf(document, QStringLiteral("S")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // Closing the outer element closes the one left open inside it.
    EXPECT_NE(FormatOf(document, QStringLiteral("after")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatOf(document, QStringLiteral("after")).fontItalic());
}

// A reader that called itself once per element could run out of stack at a hundred thousand
// levels. The italic of "deep" comes from the elements within the bound; its bold tag opens past
// the bound, so its weight is left unchecked. After the closing tags "out" must be upright again.
TEST(NewsHtmlFormatTest, EmphasisNestedPastTheBoundIsTextOfTheOneAround) {
    QString html;
    for (int i = 0; i < 100000; ++i) {
        html += QStringLiteral("<i>");
    }
    html += QStringLiteral("<b>deep</b>");
    for (int i = 0; i < 100000; ++i) {
        html += QStringLiteral("</i>");
    }
    html += QStringLiteral("out");
    QTextDocument document;
    AppendNewsHtml(html, &document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("deepout"));
    EXPECT_TRUE(FormatOf(document, QStringLiteral("deep")).fontItalic());
    EXPECT_FALSE(FormatOf(document, QStringLiteral("out")).fontItalic());
}

// Two changes of format in each of 6000 rounds make 12000, more than the reader follows. The start
// of the text must still be bold where the page says so, and its end must be one plain run.
TEST(NewsHtmlFormatTest, PastTheBoundOfFormatChangesTheRestIsPlain) {
    QString html;
    for (int i = 0; i < 6000; ++i) {
        html += QStringLiteral("<b>x</b>y");
    }
    html += QStringLiteral("<i>late</i>");
    QTextDocument document;
    AppendNewsHtml(html, &document);
    // The page holds no block element, so its text is one block and the fragments of the first
    // block are the whole of it.
    QTextBlock::iterator fragment = document.begin().begin();
    EXPECT_EQ(fragment.fragment().text(), QStringLiteral("x"));
    EXPECT_EQ(fragment.fragment().charFormat().fontWeight(), QFont::Bold);
    QTextFragment last;
    // The end iterator refers to no fragment, so the last one is remembered on the way.
    for (; !fragment.atEnd(); ++fragment) {
        last = fragment.fragment();
    }
    // The ending spans text of two rounds and the italic piece, which stand in one fragment only
    // if their tags changed nothing. A place to break comes after every 256 characters; the text
    // has 12004, so the last 228 hold none and the compared ending stays whole.
    EXPECT_TRUE(last.text().endsWith(QStringLiteral("yxylate")));
    EXPECT_NE(last.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(last.charFormat().fontItalic());
}

// The view's layout of a line grows with the square of its longest run
// without a place to break, so the reader puts one in.
TEST(NewsHtmlTest, ARunWithNowhereToBreakGetsAPlaceToBreak) {
    const QString run = QString(256, u'a');
    const QChar breakHere(0x200b);
    struct Case {
        QString html;
        QString text;
    };
    // A run of exactly 256 gets nothing; 258 characters are parted after the 256th. A blank, a new
    // paragraph or a line feed in pre starts the count afresh. A change of format doesn't: 200
    // plain characters and 56 bold ones fill the first piece, and the other 44 follow the place to
    // break.
    const Case cases[] = {
        {run, run},
        {run + QStringLiteral("bc"), run + breakHere + QStringLiteral("bc")},
        {run + run + run, run + breakHere + run + breakHere + run},
        {run + QStringLiteral(" ") + run, run + QStringLiteral(" ") + run},
        {run + QStringLiteral("<p>") + run, run + QStringLiteral("\n") + run},
        {QStringLiteral("<pre>") + run + QStringLiteral("\n") + run + QStringLiteral("</pre>"),
         run + QStringLiteral("\n") + run},
        {run.left(200) + QStringLiteral("<b>") + run.left(100) + QStringLiteral("</b>"),
         run.left(200) + run.left(56) + breakHere + run.left(44)},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure shows the size of the page instead.
        EXPECT_EQ(PlainText(c.html), c.text) << c.html.size();
    }
}

// Text before the page's first paragraph continues the document's last block. The blank at the
// start of the page is kept here, since text stands before it; at the start of an empty document
// it would go, as in the case of folded white space.
TEST(NewsHtmlTest, AppendsAfterWhatTheDocumentHolds) {
    QTextDocument document;
    document.setPlainText(QStringLiteral("before"));
    AppendNewsHtml(QStringLiteral(" and<p>after"), &document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("before and\nafter"));
}

}  // namespace
