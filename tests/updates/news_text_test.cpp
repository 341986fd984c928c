/*
 * A news page is followed from its bytes to the text shown: setPage decodes it into a
 * NewsDocument, HandleNewsText cuts that down to the items not yet seen and gives back what to
 * remember, and ReadNewsPage does both in one call, handing over a document only if news is left.
 * What was seen goes in as a NewsSeen and comes out updated. The layout tests then give the read
 * text a fixed width and check the time it takes, the length of its lines and where it may be
 * broken.
 */
#include "updates/news_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// A DayIndex is year, month and day written as one decimal number, here March 1, 2025, so a later
// day is a greater number. 0 is used as no date. Today is fixed, so the results don't depend on
// the day the tests run.
constexpr DayIndex kToday = 20250301;

struct ItemCase {
    const char* text;
    // Where the search begins. Positions count from the start of the whole text, also those of the
    // range found.
    qsizetype start;
    std::optional<DayIndex> date;  // nothing: no item
    // The range runs from the first digit of the date through its colon: in "Head", line feed,
    // "12/5/24: Item" the line feed is at 4, so it starts at 5 and has 8 characters.
    qsizetype itemStart = 0;
    qsizetype itemLength = 0;
};

// Line feeds are written out as a backslash and an n, so that a case stays on one line of the
// test's output.
void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << QString::fromLatin1(c.text).replace(u'\n', QStringLiteral("\\n")).toStdString();
}

class FindNewsItemTest : public testing::TestWithParam<ItemCase> {};

TEST_P(FindNewsItemTest, FindsDatesThatStartALine) {
    const ItemCase& item = GetParam();
    DayIndex date = 0;
    const std::optional<NewsItemRange> found =
        FindNextNewsItem(QString::fromLatin1(item.text), item.start, kToday, &date);
    // Ends the test if one side has a date and the other none, so that item.date may be read
    // below. With nothing found, the output date isn't looked at.
    ASSERT_EQ(found.has_value(), item.date.has_value()) << item.text;
    if (found) {
        EXPECT_EQ(date, *item.date);
        EXPECT_EQ(found->start, item.itemStart);
        EXPECT_EQ(found->length, item.itemLength);
    }
}

// A date counts only after a line feed: none is found at the very start of a text, nor when the
// search begins at 1, just past the line feed. A year of four digits is taken from 2018 on and
// refused for 2017, while the two digits 17 do give 2017. With a search from 9 the first date, at
// 1 to 8, is passed over and the second found at 14. The line "1/2/3/" fails without ending the
// search: the date after it is found at 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNewsItemTest,
    testing::Values(
        ItemCase{"Head\n12/5/24: Item", 0, 20241205, 5, 8}, ItemCase{"\n1/15/2025: Item", 0, 20250115, 1, 10},
        ItemCase{"\n12/5/2018: Item", 0, 20181205, 1, 10}, ItemCase{"\n12/5/2017: Item", 0, std::nullopt},
        ItemCase{"\n12/5/17: Item", 0, 20171205, 1, 8},
        ItemCase{"12/5/24: at the very start", 0, std::nullopt}, ItemCase{"\n13/5/24: Item", 0, std::nullopt},
        ItemCase{"\n0/5/24: Item", 0, std::nullopt}, ItemCase{"\n12/32/24: Item", 0, std::nullopt},
        ItemCase{"\n12/0/24: Item", 0, std::nullopt}, ItemCase{"\n12/5/24:Item", 0, std::nullopt},
        ItemCase{"\n12/5/24 Item", 0, std::nullopt}, ItemCase{"x12/5/24: Item", 0, std::nullopt},
        ItemCase{"\n112/5/24: Item", 0, std::nullopt}, ItemCase{"\n12/5/20245: Item", 0, std::nullopt},
        ItemCase{"a/b\n1/2/3/\n3/4/25: Item", 0, 20250304, 11, 7},
        ItemCase{"\n12/5/24: One\n1/2/25: Two", 9, 20250102, 14, 7},
        ItemCase{"\n12/5/24: One", 1, std::nullopt}),
    [](const testing::TestParamInfo<ItemCase>& info) { return "Case" + std::to_string(info.index); });

// 200000 lines that begin like a date and fail make 1.8 million characters. There is no timer: a
// search that went over the rest of the text again for each of them would keep the test running
// noticeably long. The real date at the end proves that the search got through.
TEST(FindNewsItemTest, ALongRunOfSlashesAndDigitsIsScannedInLinearTime) {
    QString text;
    for (int i = 0; i < 200000; ++i) {
        text += QStringLiteral("\n1234567/");
    }
    text += QStringLiteral("\n2/3/25: Last");
    DayIndex date = 0;
    const std::optional<NewsItemRange> found = FindNextNewsItem(text, 0, kToday, &date);
    ASSERT_TRUE(found);
    EXPECT_EQ(date, 20250203);
}

// The page: a heading, three items newest first, a closing line that ends
// in "news", and a footer.
const QString kPage = QStringLiteral(
    "<h1>Harrowmint</h1>"
    "<p>2/20/25: Pennyroll 2.1 is out. <a href=\"https://example.invalid/a\">Read more</a></p>"
    "<p>1/5/25: A new help document.</p>"
    "<p>12/20/24: Winter sale.</p>"
    "<p>See the archive for older news</p>"
    "<p>Footer</p>");

// The text kept of the page; latest is the newest date seen after it, found
// whether the page held an item.
QString HandledText(const QString& html, DayIndex previous, DayIndex* latest, bool* found = nullptr) {
    // The text is returned even when the page held no item. *latest is then left as the caller set
    // it, so a caller can tell from it that nothing was written.
    NewsDocument document;
    document.setHtml(html);
    // The previous date stands alone here: no dates ahead of today are passed in, those have tests
    // of their own below.
    const std::optional<NewsKept> kept =
        HandleNewsText(&document, {previous, {}}, kToday, QColor(10, 20, 30));
    if (found) {
        *found = kept.has_value();
    }
    if (kept) {
        *latest = kept->seen.newest;
    }
    return document.toPlainText();
}

// The heading before the first item goes, and so does everything from the line "See the archive
// for older news" on, the footer included. Of the link its words stay. The latest date is that of
// the top item.
TEST(HandleNewsTextTest, WithNoPreviousDateEveryItemStaysUpToTheNewsLine) {
    DayIndex latest = 0;
    EXPECT_EQ(HandledText(kPage, 0, &latest), QStringLiteral("2/20/25: Pennyroll 2.1 is out. Read more\n"
                                                             "1/5/25: A new help document.\n"
                                                             "12/20/24: Winter sale."));
    EXPECT_EQ(latest, 20250220);
}

// The item of 1/5/25 has the very date passed in, so it isn't newer and goes together with the
// older one below it.
TEST(HandleNewsTextTest, OnlyItemsNewerThanThePreviousDateStay) {
    DayIndex latest = 0;
    EXPECT_EQ(HandledText(kPage, 20250105, &latest),
              QStringLiteral("2/20/25: Pennyroll 2.1 is out. Read more"));
    EXPECT_EQ(latest, 20250220);
}

TEST(HandleNewsTextTest, ThePreviousDateItselfIsNotNews) {
    NewsDocument document;
    document.setHtml(kPage);
    const NewsSeen seen{20250220, {}};
    const std::optional<NewsKept> kept = HandleNewsText(&document, seen, kToday, QColor(10, 20, 30));
    ASSERT_TRUE(kept);
    // A result with no items differs from no result: the page did have dated items, but none was
    // new. What was seen then comes back unchanged, so storing it again alters nothing.
    EXPECT_EQ(kept->items, 0);
    EXPECT_EQ(kept->seen, seen);
}

TEST(HandleNewsTextTest, ANewsLineThatIsTheFirstKeptLineCutsNothing) {
    // The only line ending in "news" is the first item's own.
    DayIndex latest = 0;
    // The cut runs from a line ending in "news" to the end of the text. Made at the first kept
    // line it would leave nothing, so that line is passed over and the details below it stay.
    EXPECT_EQ(
        HandledText(QStringLiteral("<p>Intro</p><p>2/1/25: Big news</p><p>Details follow.</p>"), 0, &latest),
        QStringLiteral("2/1/25: Big news\nDetails follow."));
}

// Blanks at the end of the item go, and so do the empty paragraphs after it, which would otherwise
// stand as empty lines below the text.
TEST(HandleNewsTextTest, TrailingWhiteSpaceGoes) {
    DayIndex latest = 0;
    EXPECT_EQ(HandledText(QStringLiteral("<p>x</p><p>2/1/25: One   </p><p> </p><p></p>"), 0, &latest),
              QStringLiteral("2/1/25: One"));
}

TEST(HandleNewsTextTest, APageWithoutItemsIsNoNews) {
    // Both start with values the call must treat differently: found has to turn false, and 77 has
    // to survive.
    DayIndex latest = 77;
    bool found = true;
    HandledText(QStringLiteral("<p>Nothing dated here</p>"), 0, &latest, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(latest, 77);
}

// Items dated after today (kToday is 3/1/25) are remembered by their dates;
// the newest date seen stays at most today, so that real news dated before
// such an item is still news.
struct AheadCase {
    const char* what;
    const char* items;  // the page's items, each a paragraph, newest first
    NewsSeen seen;
    // Empty when no item is to be kept; the text of the document isn't compared then.
    const char* kept;
    NewsSeen after;
};

TEST(HandleNewsTextTest, ItemsDatedAfterTodayAreSeenByTheirDates) {
    // In the first case 20991212 is after today and is put among the dates ahead, so the newest
    // stays 20250228; had it become the newest, no real item could be newer for decades. In the
    // fourth, the items of 3/1/25 and 2/28/25 are new, the one between them is left out because
    // its date was seen ahead, and 1/1/25 equals the newest seen and ends the list. In the last,
    // the newest stays 0 and the two dates come out in ascending order, though the page has them
    // the other way round.
    const AheadCase cases[] = {
        {"first look",
         "<p>12/12/99: Future</p><p>2/28/25: Real</p>",
         {},
         "12/12/99: Future\n2/28/25: Real",
         {20250228, {20991212}}},
        {"the same page again",
         "<p>12/12/99: Future</p><p>2/28/25: Real</p>",
         {20250228, {20991212}},
         "",
         {20250228, {20991212}}},
        {"a real item after the future one",
         "<p>12/12/99: Future</p><p>3/1/25: New</p><p>2/28/25: Real</p>",
         {20250228, {20991212}},
         "3/1/25: New",
         {20250301, {20991212}}},
        {"a seen future item between new ones",
         "<p>3/1/25: New</p><p>12/12/99: Future</p><p>2/28/25: Real</p><p>1/1/25: Old</p>",
         {20250101, {20991212}},
         "3/1/25: New\n2/28/25: Real",
         {20250301, {20991212}}},
        {"a site a day ahead, and that day come",
         "<p>3/2/25: Tomorrow</p><p>2/28/25: Real</p>",
         {20250228, {20250302}},
         "",
         {20250228, {20250302}}},
        {"a date seen ahead that the newest covers",
         "<p>3/1/25: New</p><p>2/28/25: Real</p>",
         {20250228, {20250301}},
         "",
         {20250228, {20250301}}},
        {"only future news",
         "<p>1/2/30: A</p><p>1/1/30: B</p>",
         {},
         "1/2/30: A\n1/1/30: B",
         {0, {20300101, 20300102}}},
    };
    for (const AheadCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewsDocument document;
        // The heading puts a line feed before the first date, without which it wouldn't be found.
        // "Older news" and the footer must be cut in every case.
        document.setHtml(QStringLiteral("<p>Harrowmint</p>") + QString::fromLatin1(c.items) +
                         QStringLiteral("<p>Older news</p><p>Footer</p>"));
        const std::optional<NewsKept> kept = HandleNewsText(&document, c.seen, kToday, QColor(10, 20, 30));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->seen.newest, c.after.newest);
        EXPECT_EQ(kept->seen.ahead, c.after.ahead);
        // The first character of an empty C string is its terminating zero, so the right side is
        // true when text is expected.
        EXPECT_EQ(kept->items > 0, *c.kept != 0);
        if (kept->items > 0) {
            EXPECT_EQ(document.toPlainText().toStdString(), c.kept);
        }
    }
}

// Twenty-eight different dates in February 2030 are all after today. Every item is shown, but only
// kMaxNewsSeenAhead dates are remembered, so what is stored can't grow with the page. The first
// one remembered is February 1, the date nearest to today, though it comes last on the page.
TEST(HandleNewsTextTest, AtMostAFewDatesAheadAreRemembered) {
    QString page = QStringLiteral("<p>Harrowmint</p>");
    for (int day = 28; day >= 1; --day) {
        page += QStringLiteral("<p>2/%1/30: Item</p>").arg(day);
    }
    NewsDocument document;
    document.setHtml(page);
    const std::optional<NewsKept> kept = HandleNewsText(&document, {}, kToday, QColor(10, 20, 30));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->items, 28);
    ASSERT_EQ(kept->seen.ahead.size(), kMaxNewsSeenAhead);
    EXPECT_EQ(kept->seen.ahead.front(), 20300201);
}

TEST(HandleNewsTextTest, LinksGoAndTheWholeTextTakesTheColour) {
    NewsDocument document;
    document.setHtml(kPage);
    // What HandleNewsText says about the items is tested elsewhere; here it just has to succeed,
    // so that the walk below sees a handled document.
    ASSERT_TRUE(HandleNewsText(&document, {}, kToday, QColor(10, 20, 30)));
    int fragments = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isAnchor()) << it.fragment().text().toStdString();
            EXPECT_TRUE(format.anchorHref().isEmpty());
            EXPECT_FALSE(format.fontUnderline());
            EXPECT_EQ(format.foreground().color(), QColor(10, 20, 30));
            ++fragments;
        }
    }
    // The checks stand inside the walk and would pass on an empty document; the count shows that
    // there was text to check.
    EXPECT_GT(fragments, 1);
}

TEST(NewsDocumentTest, LoadsNoImagesOrStyleSheetsThePageNames) {
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("picture.png"));
    // A real picture and a real style sheet lie on the disk, so a document that follows the names
    // in the page would succeed in loading them, and finding nothing means that it wasn't tried.
    QImage(4, 4, QImage::Format_RGB32).save(imagePath);
    const QString sheetPath = dir.filePath(QStringLiteral("style.css"));
    QFile sheet(sheetPath);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("p { color: #ff0000; }");
    sheet.close();
    const QString html =
        QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
            "<p>Text<img src=\"%2\"></p></body></html>")
            .arg(QUrl::fromLocalFile(sheetPath).toString(), QUrl::fromLocalFile(imagePath).toString());
    const QUrl image = QUrl::fromLocalFile(imagePath);
    const QUrl styleSheet = QUrl::fromLocalFile(sheetPath);

    // A plain document reads both, so the test would see a leak.
    QTextDocument plain;
    plain.setHtml(html);
    ASSERT_FALSE(plain.resource(QTextDocument::ImageResource, image).isNull());
    ASSERT_FALSE(plain.resource(QTextDocument::StyleSheetResource, styleSheet).isNull());

    NewsDocument news;
    news.setHtml(html);
    EXPECT_TRUE(news.resource(QTextDocument::ImageResource, image).isNull());
    EXPECT_TRUE(news.resource(QTextDocument::StyleSheetResource, styleSheet).isNull());
    // U+FFFC is the character Qt keeps in the text where a picture stands. Loading the page leaves
    // it there with nothing behind it; HandleNewsText is what takes it out.
    EXPECT_EQ(news.toPlainText().trimmed(), QStringLiteral("Text\uFFFC").trimmed());
}

// Qt reads a <link> outside the head as an element holding the rest of the
// page; the page's text must not vanish behind one.
class LinkElementTest : public testing::TestWithParam<const char*> {};

TEST_P(LinkElementTest, HidesNothingOfThePage) {
    NewsDocument document;
    document.setPage(QByteArray(GetParam()));
    EXPECT_EQ(document.toPlainText().toStdString(), "a\n1/2/25: b\nc") << GetParam();
}

// Whatever form the element takes, the same three lines must come out: inside the head, between
// paragraphs, in capitals, with an end tag, or closed by a slash. In the fourth page the
// greater-than signs stand inside quoted values, so a tag ended at the first of them would leave
// the rest of its attributes in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkElementTest,
    testing::Values(
        "<html><head><link rel=stylesheet href=x.css></head><body><p>a</p><p>1/2/25: b</p><p>c</p>",
        "<p>a</p><link rel=\"stylesheet\" href=\"x.css\"><p>1/2/25: b</p><p>c</p>",
        "<p>a</p><LINK REL=alternate HREF=feed><p>1/2/25: b</p><p>c</p>",
        "<p>a</p><link title=\"a > b\" href='y>z'><p>1/2/25: b</p><p>c</p>",
        "<p>a</p><link href=x></link><p>1/2/25: b</p><p>c</p>",
        "<p>a</p><link href=x /><p>1/2/25: b</p><p>c</p>"),
    [](const testing::TestParamInfo<const char*>& info) { return "Case" + std::to_string(info.index); });

// 2.8 million bytes in which no tag is ever closed. Looking for the end of the tag from each of
// the 200000 starts through the rest of the page would take quadratic time. Just the beginning of
// the text is compared: what becomes of the broken tags is left open.
TEST(NewsDocumentTest, ALongRunOfUnendedLinkTagsIsReadInLinearTime) {
    QByteArray page = "<p>a</p>";
    for (int i = 0; i < 200000; ++i) {
        page += "<link title=\"x";
    }
    NewsDocument document;
    document.setPage(page);
    EXPECT_TRUE(document.toPlainText().startsWith(QStringLiteral("a")));
}

// The same word, its last letter one byte in the first page and two in the second. Read in the
// other's encoding each would come out wrong, so the pair shows both that a declaration is
// followed and that UTF-8 is used without one.
TEST(NewsDocumentTest, APageIsReadInTheEncodingItDeclares) {
    NewsDocument latin;
    latin.setPage("<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xe9</p></body></html>");
    EXPECT_EQ(latin.toPlainText(), QStringLiteral("caf\u00e9"));
    NewsDocument undeclared;
    undeclared.setPage("<p>caf\xc3\xa9</p>");
    EXPECT_EQ(undeclared.toPlainText(), QStringLiteral("caf\u00e9"));
}

struct EncodingCase {
    const char* what;
    // A byte array and not a C string, because the pages in UTF-16 hold zero bytes, at which a C
    // string would end.
    QByteArray page;
    const char* text;
    // The "Content-Type" header the page came with.
    QByteArray contentType = {};
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.what;
}

class PageEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(PageEncodingTest, ReadsThePageAsABrowserDecodesIt) {
    NewsDocument document;
    document.setPage(GetParam().page, GetParam().contentType);
    EXPECT_EQ(document.toPlainText().toStdString(), GetParam().text);
}

// The cases give an order: a byte order mark comes before the header's charset, that before the
// first meta of the page, and UTF-8 is used when none names a known encoding. Labels such as
// iso-8859-1 and latin1 are read as windows-1252, so byte 0x96 is a dash and no control character.
// The UTF-16 pages state their sizes, 10 and 8, because of their zero bytes. Some literals are
// split in two since a letter such as a or C after a hexadecimal escape would be read as one more
// digit of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageEncodingTest,
    testing::Values(
        EncodingCase{"windows-1252 unquoted", "<meta charset=windows-1252>Caf\xe9 \x93q\x94 \x80",
                     "Caf\u00e9 \u201cq\u201d \u20ac"},
        EncodingCase{"iso-8859-1 read as windows-1252", "<meta charset=\"ISO-8859-1\">Caf\xe9 \x96 \x85",
                     "Caf\u00e9 \u2013 \u2026"},
        EncodingCase{"latin1 read as windows-1252",
                     "<meta charset='latin1'>\x93"
                     "a\x94",
                     "\u201ca\u201d"},
        EncodingCase{"us-ascii read as windows-1252", "<meta charset=us-ascii>\x99", "\u2122"},
        EncodingCase{"shift_jis", "<meta charset=shift_jis>\x82\xa0\x82\xa2", "\u3042\u3044"},
        EncodingCase{"by http-equiv",
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">Caf\xe9",
                     "Caf\u00e9"},
        EncodingCase{"nothing declared is UTF-8", "<p>Caf\xc3\xa9", "Caf\u00e9"},
        EncodingCase{"an unknown label is UTF-8", "<meta charset=bogus-9>Caf\xc3\xa9", "Caf\u00e9"},
        EncodingCase{"UTF-16 declared without a byte order mark is UTF-8", "<meta charset=utf-16>Caf\xc3\xa9",
                     "Caf\u00e9"},
        EncodingCase{"a byte order mark", QByteArray("\xff\xfe<\0p\0>\0\xe9\0", 10), "\u00e9"},
        EncodingCase{"a charset in the header only", "<p>Caf\xe9 \x96", "Caf\u00e9 \u2013",
                     "text/html; charset=windows-1252"},
        EncodingCase{"shift_jis in the header, its case and quotes as servers write them", "\x82\xa0\x82\xa2",
                     "\u3042\u3044", "Text/HTML;Charset=\"Shift_JIS\""},
        EncodingCase{"the header's charset over the page's", "<meta charset=utf-8>Caf\xe9", "Caf\u00e9",
                     "text/html; charset=iso-8859-1"},
        EncodingCase{"a byte order mark over the header",
                     "\xef\xbb\xbf"
                     "Caf\xc3\xa9",
                     "Caf\u00e9", "text/html; charset=windows-1252"},
        EncodingCase{"a header without a charset leaves the page's", "<meta charset=windows-1252>Caf\xe9",
                     "Caf\u00e9", "text/html"},
        EncodingCase{"an unknown charset in the header leaves the page's",
                     "<meta charset=windows-1252>Caf\xe9", "Caf\u00e9", "text/html; charset=bogus-9"},
        EncodingCase{"the word charset without a value before the charset", "Caf\xe9", "Caf\u00e9",
                     "text/html; x-charset-note; charset=windows-1252"},
        EncodingCase{"UTF-16 named by the header", QByteArray("<\0p\0>\0\xe9\0", 8), "\u00e9",
                     "text/html; charset=utf-16le"},
        EncodingCase{"a meta in a comment declares nothing",
                     "<!-- <meta charset=windows-1252> --><meta charset=utf-8>Caf\xc3\xa9", "Caf\u00e9"},
        EncodingCase{"a meta tag over two lines", "<meta\ncharset=\"windows-1252\">Caf\xe9", "Caf\u00e9"},
        EncodingCase{"blanks around the equals sign of a content's charset",
                     "<meta http-equiv=Content-Type content='text/html; charset = windows-1252'>Caf\xe9",
                     "Caf\u00e9"},
        EncodingCase{"a content without http-equiv declares nothing",
                     "<meta content=\"text/html; charset=windows-1252\">Caf\xc3\xa9", "Caf\u00e9"},
        EncodingCase{"the first of two metas", "<meta charset=windows-1252><meta charset=utf-8>Caf\xe9",
                     "Caf\u00e9"},
        EncodingCase{"a meta past the first kilobyte",
                     "<!--" + QByteArray(2000, 'x') + "--><meta charset=windows-1252>Caf\xe9", "Caf\u00e9"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return "Case" + std::to_string(info.index); });

QImage Drawn(QTextDocument& document) {
    QImage image(300, 80, QImage::Format_RGB32);
    // A new QImage holds whatever its memory held, so without this two equal documents could give
    // unequal images.
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    return image;
}

// Nothing is fetched for a picture, so none is drawn: no broken-image icon,
// and no file the page names read from the disk while drawing.
TEST(HandleNewsTextTest, PicturesGoWithoutATrace) {
    QTemporaryDir dir;
    const QString red = dir.filePath(QStringLiteral("red.png"));
    // A square of a strong colour, larger than a line of text: if it were drawn, many pixels would
    // differ.
    QImage square(30, 30, QImage::Format_RGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(red));
    NewsDocument pictures;
    pictures.setHtml(QStringLiteral("<p>x</p><p>2/1/25: One<img src=\"data:image/png;base64,iVBORw0KGgo=\" "
                                    "width=20 height=20>Two<img src=\"%1\">Three</p>")
                         .arg(red));
    // The yardstick: the same words with no picture between them. It goes through HandleNewsText
    // as well, so that colour and cuts are alike and any difference comes from the pictures.
    NewsDocument none;
    none.setHtml(QStringLiteral("<p>x</p><p>2/1/25: OneTwoThree</p>"));
    ASSERT_TRUE(HandleNewsText(&pictures, {}, kToday, QColor(10, 20, 30)));
    ASSERT_TRUE(HandleNewsText(&none, {}, kToday, QColor(10, 20, 30)));
    EXPECT_EQ(pictures.toPlainText().toStdString(), "2/1/25: OneTwoThree");
    // Compared pixel by pixel, since a gap of the picture's size or an icon wouldn't show in the
    // text.
    EXPECT_EQ(Drawn(pictures), Drawn(none));
}

// Links and pictures in every arrangement a page may hold them: each page is
// read to its end (a change of format while walking the fragments once left
// the walk looping for ever), and what is kept is the text without them.
struct LinkPageCase {
    const char* what;
    const char* page;
    NewsSeen seen;
    const char* kept;
};

void PrintTo(const LinkPageCase& c, std::ostream* os) {
    *os << c.what;
}

class LinkPageTest : public testing::TestWithParam<LinkPageCase> {};

TEST_P(LinkPageTest, IsReadWholeWithoutLinksOrPictures) {
    const LinkPageCase& c = GetParam();
    const NewsReading reading = ReadNewsPage(QByteArray(c.page), c.seen, kToday, QColor(10, 20, 30));
    // Two separate answers: whether the page held items, and the document. Both must be there
    // before the document is used below.
    ASSERT_TRUE(reading.kept);
    ASSERT_TRUE(reading.news);
    EXPECT_EQ(reading.news->toPlainText().toStdString(), c.kept);
    for (QTextBlock block = reading.news->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isAnchor()) << it.fragment().text().toStdString();
            EXPECT_FALSE(format.isImageFormat());
            EXPECT_FALSE(format.fontUnderline());
            EXPECT_EQ(format.foreground().color(), QColor(10, 20, 30));
        }
    }
}

// The paragraph before the first item supplies the line feed that a date needs in front of it. In
// the case across items the link opens in one item and closes in the next, and the third, dated
// 1/1/25 as the newest seen, goes. In the last case a whole item with two links is taken out
// between two that stay, so the text on both sides of the gap must keep its links' words and lose
// their format.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkPageTest,
    testing::Values(
        LinkPageCase{"side by side after a line before the first item",
                     "Hello<p>12/20/26: see <a href=\"a\">this</a><a href=\"b\">that</a></p>",
                     {},
                     "12/20/26: see thisthat"},
        LinkPageCase{"three side by side",
                     "<p>x</p><p>2/1/25: <a href=a>1</a><a href=b>2</a><a href=c>3</a></p>",
                     {},
                     "2/1/25: 123"},
        LinkPageCase{"nested",
                     "<p>x</p><p>2/1/25: <a href=a>out<a href=b>in</a>tail</a> end</p>",
                     {},
                     "2/1/25: outintail end"},
        LinkPageCase{
            "empty", "<p>x</p><p>2/1/25: one<a href=\"e\"></a>two<a name=n></a></p>", {}, "2/1/25: onetwo"},
        LinkPageCase{"unclosed",
                     "<p>x</p><p>2/1/25: <a href=\"u\">open</p><p>1/1/25: next</p>",
                     {},
                     "2/1/25: open\n1/1/25: next"},
        LinkPageCase{"around pictures",
                     "<p>x</p><p>2/1/25: <a href=p><img src=\"a.png\">pic<img src=c></a><img src=b></p>",
                     {},
                     "2/1/25: pic"},
        LinkPageCase{
            "across items, the older one seen",
            "<p>x</p><p>2/1/25: one <a href=c>across</p><p>1/15/25: two</a> more</p><p>1/1/25: old</p>",
            {20250101, {}},
            "2/1/25: one across\n1/15/25: two more"},
        LinkPageCase{"over the date",
                     "<p>x</p><p><a href=d>2/1/25: linked</a><a href=e> date</a></p>",
                     {},
                     "2/1/25: linked date"},
        LinkPageCase{"in an item seen ahead, between new ones",
                     "<p>x</p><p>3/1/25: <a href=a>new</a></p><p>12/12/99: <a href=b>f</a><a href=c>g</a></p>"
                     "<p>2/28/25: <a href=d>real</a><a href=e>!</a></p><p>1/1/25: old</p>",
                     {20250101, {20991212}},
                     "3/1/25: new\n2/28/25: real!"}),
    [](const testing::TestParamInfo<LinkPageCase>& info) { return "Case" + std::to_string(info.index); });

// The page's last line is a line that ends in "news" though no line feed
// follows it in the text.
TEST(ReadNewsPageTest, ALastLineEndingInNewsGoes) {
    struct Case {
        const char* page;
        const char* kept;
    };
    // The closing line goes whether or not a footer follows it. "Big news" stays because it is the
    // first kept line, and "newsletter" stays because the line has to end in "news", not merely
    // hold it.
    const Case cases[] = {
        {"<p>x</p><p>2/1/25: One</p><p>See older news</p>", "2/1/25: One"},
        {"<p>x</p><p>2/1/25: One</p><p>See older news</p><p>Footer</p>", "2/1/25: One"},
        {"<p>x</p><p>2/1/25: Big news</p>", "2/1/25: Big news"},
        {"<p>x</p><p>2/1/25: One</p><p>Two: newsletter</p>", "2/1/25: One\nTwo: newsletter"},
    };
    for (const Case& c : cases) {
        const NewsReading reading = ReadNewsPage(QByteArray(c.page), {}, kToday, QColor(10, 20, 30));
        ASSERT_TRUE(reading.news) << c.page;
        EXPECT_EQ(reading.news->toPlainText().toStdString(), c.kept) << c.page;
    }
}

// Pages whose text the view would take minutes to lay out if given as it is.
struct LayoutCase {
    const char* what;
    QString page;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.what;
}

// Adds whole units, so the result may be longer than asked: "ab " up to 100000 gives 33334 copies,
// 100002 characters. The length counts UTF-16 units, two for an emoji. An empty unit would never
// end the loop.
QString Repeated(const QString& unit, qsizetype length) {
    QString text;
    while (text.size() < length) {
        text += unit;
    }
    return text;
}

// The paragraph is left open, so whatever a case appends belongs to the first item and is kept.
// The heading gives the date its line feed.
const QString kItem = QStringLiteral("<h1>News</h1><p>2/20/25: First item. ");
constexpr qsizetype kRunLength = 100000;
constexpr int kNewsViewWidth = 380;

// The most characters the view laid out on one line of the document.
qsizetype LongestLaidOutLine(const QTextDocument& document) {
    // A block has no lines until it has been laid out, and this would then return 0, so ask for
    // the size of the document first. A line's length includes the blanks at its end.
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            longest = std::max<qsizetype>(longest, layout->lineAt(i).textLength());
        }
    }
    return longest;
}

// One layout of the read page at the news view's width, in milliseconds;
// the read page in *read, and the most characters the view put on a line
// in *longestLine.
double LayoutMilliseconds(const QByteArray& page, QString* read, qsizetype* longestLine) {
    const NewsReading reading = ReadNewsPage(page, {}, kToday, QColor(Qt::black));
    // On this way out *read and *longestLine are not written; the recorded failure marks the test
    // as failed.
    if (!reading.news) {
        ADD_FAILURE() << "no news read";
        return 0;
    }
    // The width is set before the clock starts. Asking for the document's size makes Qt lay out
    // the whole text, so that one call is what is timed, and reading the page is not part of it.
    reading.news->setTextWidth(kNewsViewWidth);
    QElapsedTimer timer;
    timer.start();
    (void)reading.news->documentLayout()->documentSize();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    *read = reading.news->toPlainText();
    *longestLine = LongestLaidOutLine(*reading.news);
    return elapsed;
}

// The longest run of the line with no place to break it, blanks at its end left out.
qsizetype LongestUnbrokenRun(const QString& line) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    qsizetype longest = 0;
    qsizetype last = 0;
    // The finder gives -1 once the end is passed, which ends the loop; an empty line gives no run
    // at all. For "ab cde" the boundaries are 3 and 6: the first piece loses its blank and counts
    // 2, the second counts 3, and 3 is returned.
    for (qsizetype next = breaks.toNextBoundary(); next > 0; next = breaks.toNextBoundary()) {
        qsizetype end = next;
        // Stops at the start of the piece, so that a piece of nothing but blanks counts 0 and
        // doesn't reach back into the one before.
        while (end > last && (line[end - 1] == u' ' || line[end - 1] == QChar(0x200b))) {
            --end;
        }
        longest = std::max(longest, end - last);
        last = next;
    }
    return longest;
}

// The most marks, controls and format characters (but the places to break)
// in a row, each counted once, whether it is one half or the two halves of a pair.
int LongestRunOfJoiningCharacters(const QString& text) {
    int longest = 0;
    int run = 0;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // Line feed and tab are controls by category, and the zero-width space is a format
        // character, but these three part the text instead of joining to what stands before them,
        // so they end a run.
        const bool joins = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                           category == QChar::Mark_Enclosing ||
                           (category == QChar::Other_Format && c != 0x200b) ||
                           (category == QChar::Other_Control && c != u'\n' && c != u'\t');
        run = joins ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class NewsLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(NewsLayoutTest, IsLaidOutInTimeOfAPageOfWordsWithEveryCharacterWhole) {
    // The yardstick is a page of about the same length that can be broken after every second
    // letter. Comparing against it, and not against a fixed time, lets the test hold on fast and
    // slow machines; the limit is three times its time, with a millisecond as the least that is
    // reckoned with.
    const QByteArray words = (kItem + Repeated(QStringLiteral("ab "), kRunLength)).toUtf8();
    const QByteArray shape = GetParam().page.toUtf8();
    // The fastest of a few, each page in turn, so that a busy machine slows both alike.
    double fastestWords = 0;
    double fastestShape = 0;
    QString read;
    qsizetype longestLine = 0;
    for (int i = 0; i < 5; ++i) {
        const double wordsTime = LayoutMilliseconds(words, &read, &longestLine);
        // Measured after the words, so that read and longestLine hold the results for the shape
        // once the loop is over. The checks below depend on this order.
        const double shapeTime = LayoutMilliseconds(shape, &read, &longestLine);
        // The first round sets the value, since the 0 it starts with would remain the smallest.
        fastestWords = i == 0 ? wordsTime : std::min(fastestWords, wordsTime);
        fastestShape = i == 0 ? shapeTime : std::min(fastestShape, shapeTime);
    }
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer every allocation is slowed and the shapes allocate unlike the words.
    EXPECT_LT(fastestShape, 3 * std::max(fastestWords, 1.0)) << "words " << fastestWords << " ms";
#endif
    const QChar breakHere(0x200b);
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QChar c = read[i];
        // A character past the basic plane takes two units, a high half and then a low one. A
        // place to break put between them would leave two halves that are no characters, so every
        // half must have its partner beside it.
        ASSERT_FALSE(c.isHighSurrogate() && (i + 1 == read.size() || !read[i + 1].isLowSurrogate())) << i;
        ASSERT_FALSE(c.isLowSurrogate() && (i == 0 || !read[i - 1].isHighSurrogate())) << i;
        // A mark belongs to the character before it. After a place to break it would sit on that
        // and be lost to its letter.
        ASSERT_FALSE(c == breakHere && i + 1 < read.size() && read[i + 1].isMark()) << i;
    }
    for (const QStringView line : QStringView(read).split(u'\n')) {
        // The same 256 as the reader's bound for a run with no place to break, here measured with
        // Qt's own rules for breaking lines.
        ASSERT_LE(LongestUnbrokenRun(line.toString()), 256);
    }
    // The view breaks the lines where it was given places to break them (the
    // place itself and blanks before it stand at a line's end).
    EXPECT_LE(longestLine, 256 + 2);
    // 32 is the most of these in a row, so the page with 100000 marks on one letter must not come
    // out with 33 together. The next check asks the same of other marks, controls and format
    // characters.
    EXPECT_FALSE(read.contains(QString(33, QChar(0x0301))));
    EXPECT_LE(LongestRunOfJoiningCharacters(read), 32);
}

// The page with no-break spaces asks for 8/3 of the length because its unit is 8 characters in the
// page and 3 once read, so about 100000 are laid out as elsewhere. With an x in front, the pairs
// of the emoji start at odd offsets and the cut after 256 units would fall inside one. In the
// cases with "!", 241 characters come before the 100 controls, so that cut falls among them. The
// 60 units of two-half format characters are 30 characters, below the bound of 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsLayoutTest,
    testing::Values(
        LayoutCase{"no-break spaces", kItem + Repeated(QStringLiteral("ab&nbsp;"), 8 * kRunLength / 3)},
        LayoutCase{"narrow no-break spaces", kItem + Repeated(QStringLiteral("ab\u202f"), kRunLength)},
        LayoutCase{"figure spaces", kItem + Repeated(QStringLiteral("ab\u2007"), kRunLength)},
        LayoutCase{"500000 lines of pre",
                   kItem + QStringLiteral("<pre>") + Repeated(QStringLiteral("line\n"), 2500000)},
        LayoutCase{"2 MB of line feeds in pre",
                   kItem + QStringLiteral("<pre>") + QString(2 << 20, u'\n') + QStringLiteral("end</pre>")},
        LayoutCase{"emoji at an odd offset",
                   kItem + QStringLiteral("x") + Repeated(QStringLiteral("\U0001F600"), kRunLength)},
        LayoutCase{"combining marks at an odd offset",
                   kItem + QStringLiteral("x") + Repeated(QStringLiteral("e\u0301"), kRunLength)},
        LayoutCase{"one letter with marks past the run",
                   kItem + QStringLiteral("a") + QString(kRunLength, QChar(0x0301))},
        LayoutCase{"emoji joined into one",
                   kItem + QStringLiteral("x") + Repeated(QStringLiteral("\U0001F600\u200d"), kRunLength)},
        LayoutCase{"a long word of letters", kItem + QString(kRunLength, u'w')},
        // Line breaking reads controls and format characters as part of the
        // character before them, as it reads marks: a place to break put
        // among them would take a place to break after them away.
        LayoutCase{"controls after a character that may be broken after",
                   kItem + Repeated(QString(240, u'a') + QStringLiteral("!") + QString(100, QChar(1)) +
                                        QString(300, u'b') + QStringLiteral(" "),
                                    kRunLength)},
        LayoutCase{"format characters after a character that may be broken after",
                   kItem + Repeated(QString(240, u'a') + QStringLiteral("!") + QString(100, QChar(0x200e)) +
                                        QString(300, u'b') + QStringLiteral(" "),
                                    kRunLength)},
        // Marks and format characters past the basic plane, each two halves of a pair.
        LayoutCase{"one letter with marks of two halves past the run",
                   kItem + QStringLiteral("a") + Repeated(QStringLiteral("\U0001D167"), kRunLength)},
        LayoutCase{"one letter with tags past the run",
                   kItem + QStringLiteral("a") + Repeated(QStringLiteral("\U000E0041"), kRunLength)},
        LayoutCase{"format characters of two halves after a character that may be broken after",
                   kItem + Repeated(QString(240, u'a') + QStringLiteral("!") +
                                        Repeated(QStringLiteral("\U0001D173"), 60) + QString(300, u'b') +
                                        QStringLiteral(" "),
                                    kRunLength)}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "Case" + std::to_string(info.index); });

// A flag is drawn from two characters, regional indicators, and a run of
// flags breaks between them; the view loses those places past the first
// piece of a long run that it cuts between the halves of a flag, so the
// run must stand within the view's width however it is placed.
class NewsFlagsLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(NewsFlagsLayoutTest, ARunOfFlagsStandsWithinTheViewsWidth) {
    const NewsReading reading = ReadNewsPage(GetParam().page.toUtf8(), {}, kToday, QColor(Qt::black));
    ASSERT_TRUE(reading.news);
    reading.news->setTextWidth(kNewsViewWidth);
    // A line that couldn't be broken would stick out and make the document wider than the width it
    // was given.
    EXPECT_LE(reading.news->documentLayout()->documentSize().width(), kNewsViewWidth);
    EXPECT_LE(LongestLaidOutLine(*reading.news), 256 + 2);
    // Every place to break stands between two flags, none between the halves of one.
    QString text;
    // The places are taken out of the text and remembered by their offsets in what is left. If
    // they stayed in, each would itself be a boundary between characters, and the check below
    // would pass even in the middle of a flag.
    std::vector<qsizetype> places;
    for (const QChar c : reading.news->toPlainText()) {
        if (c == QChar(0x200b)) {
            places.push_back(text.size());
        } else {
            text += c;
        }
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (const qsizetype place : places) {
        // A flag is two pairs, four units: in a text of flags alone offset 4 is a boundary and
        // offset 2 is not.
        characters.setPosition(place);
        ASSERT_TRUE(characters.isAtBoundary()) << place;
    }
}

// Indicators are paired from the start of their run, so after a lone one every flag is made of the
// second half of one written pair and the first half of the next, and the right places shift by
// two units. The flags between words are short runs of eight units with blanks around them, far
// from the bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsFlagsLayoutTest,
    testing::Values(LayoutCase{"flags", kItem + Repeated(QStringLiteral("\U0001F1EF\U0001F1F5"), kRunLength)},
                    LayoutCase{"flags at an odd offset",
                               kItem + QStringLiteral("x") +
                                   Repeated(QStringLiteral("\U0001F1EF\U0001F1F5"), kRunLength)},
                    LayoutCase{"flags after a lone regional indicator",
                               kItem + QStringLiteral("\U0001F1EB") +
                                   Repeated(QStringLiteral("\U0001F1EF\U0001F1F5"), kRunLength)},
                    LayoutCase{"flags between words",
                               kItem + Repeated(QStringLiteral("ab \U0001F1EF\U0001F1F5"
                                                               "\U0001F1EF\U0001F1F5 "),
                                                kRunLength)}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "Case" + std::to_string(info.index); });

// Has to match the line the reader adds word for word, since it is compared as a whole.
const QString kRestLine = QStringLiteral("The rest of the news is on the web site.");

// The view lays the whole text out at once, so a page past the bounds is
// cut short, and says so in its last line while nothing of the kept text
// went after the cut.
TEST(ReadNewsPageTest, APagePastTheBoundsEndsSayingTheRestIsOnTheSite) {
    // One page is too long by its lines, 6000 paragraphs after the first against at most 5001
    // blocks, the other by its characters, 60000 times 5 against at most 201000.
    QByteArray manyLines = "<h1>News</h1><p>2/20/25: First.</p>";
    for (int i = 0; i < 6000; ++i) {
        manyLines += "<p>line " + QByteArray::number(i) + " news</p>";
    }
    QByteArray longText = "<h1>News</h1><p>2/20/25: First. ";
    for (int i = 0; i < 60000; ++i) {
        longText += "word ";
    }
    for (const QByteArray& page : {manyLines, longText}) {
        const NewsReading reading = ReadNewsPage(page, {}, kToday, QColor(Qt::black));
        ASSERT_TRUE(reading.news);
        EXPECT_TRUE(reading.news->toPlainText().startsWith(QStringLiteral("2/20/25: First.")));
        // The added line is a block of its own at the very end, and it counts in both limits
        // checked next.
        EXPECT_EQ(reading.news->lastBlock().text(), kRestLine);
        EXPECT_LE(reading.news->blockCount(), 5001);
        EXPECT_LE(reading.news->characterCount(), 201000);
        // The added line must take the colour of the news as well, or it would stand out from the
        // text above it.
        EXPECT_EQ(reading.news->lastBlock().charFormat().foreground().color(), QColor(Qt::black));
    }
    // Here the item of 1/5/25 was seen, so everything from it on goes, and with it the point where
    // the page was cut short. What is kept is complete, and a line about a rest would be wrong.
    const NewsReading cutBefore =
        ReadNewsPage("<h1>News</h1><p>2/20/25: New.</p><p>1/5/25: Seen.</p>" + manyLines, {20250105, {}},
                     kToday, Qt::black);
    ASSERT_TRUE(cutBefore.news);
    EXPECT_EQ(cutBefore.news->toPlainText(), QStringLiteral("2/20/25: New."));
}

// Both pages leave no document, but for different reasons: the first has no dated item, so kept is
// empty too; the second has one that was seen, so kept is there and counts 0 items.
TEST(ReadNewsPageTest, APageWithoutNewsKeepsNoDocument) {
    const NewsReading none = ReadNewsPage("<p>Nothing dated</p>", {}, kToday, QColor(10, 20, 30));
    EXPECT_FALSE(none.kept);
    EXPECT_FALSE(none.news);
    const NewsReading seen = ReadNewsPage("<p>x</p><p>2/1/25: <a href=a>a</a><a href=b>b</a></p>",
                                          {20250201, {}}, kToday, QColor(10, 20, 30));
    ASSERT_TRUE(seen.kept);
    EXPECT_EQ(seen.kept->items, 0);
    EXPECT_FALSE(seen.news);
}

// 20241205 splits into 2024, 12 and 5. The value 0 gives an empty text. Month 13 has no name, so
// its place stays empty and the blank after it leads the text; nothing fails on such a date.
TEST(DayIndexLongTextTest, WritesTheMonthInWords) {
    EXPECT_EQ(DayIndexLongText(20241205), QStringLiteral("December 5, 2024"));
    EXPECT_EQ(DayIndexLongText(0), QString());
    EXPECT_EQ(DayIndexLongText(20241305), QStringLiteral(" 5, 2024"));
}

}  // namespace
