/*
 * Drives an LXDocument through its public methods and then reads the outcome from the DocRecord
 * behind it, the selection of its current pane or the system clipboard. Documents come from
 * PackageBuilder, where a test needs its own text, or from the mini document, whose fixed cps some
 * expectations spell out. Text is found by its content through CpOf, so a cp is looked up in the
 * same document it is used on. The tests share no document, but copying a link replaces the
 * application's clipboard.
 */
#include "tests/text/export/export_documents.h"
#include "text/layout/line_layout.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QUrl>

using namespace text_testing;

namespace {

// Looks the properties up afresh on each call and returns a copy of the character part, so a
// result taken before an edit stays as it was and can be compared with one taken after it.
CharProps CharPropsAt(DocRecord* doc, int32_t cp) {
    PropsRecord props;
    FetchCharProps(doc, cp, nullptr, &props);
    return props.character;
}

// Body text in Normal (DejaVu Sans, 12 points) and a heading in another
// font at 18 points.
std::unique_ptr<LXDocument> TwoFontDocument() {
    PackageBuilder builder = ChapterBuilder();
    // Sizes are stored in quarter points: 72 is 18 points.
    builder.font(QStringLiteral("DejaVu Serif"))
        .prop(QStringLiteral("<prop type=\"char\"><font>1</font><size>72</size></prop>"));  // 2
    // The newline ends the heading's paragraph, so the two fonts sit in separate paragraphs as
    // well as separate runs.
    builder.charRun(2).text(QStringLiteral("Heading\n"));
    builder.charRun(0).text(QStringLiteral("Body text"));
    return ReadObject(builder.write());
}

}  // namespace

TEST(LXDocumentEdit, TheNormalFontReachesOnlyTheTextThatUsedNormalsFontUnlessForced) {
    // The call changes the document for good, so each pass builds a new one.
    for (const bool force : {false, true}) {
        std::unique_ptr<LXDocument> object = TwoFontDocument();
        ASSERT_TRUE(object);
        DocRecord* doc = object->lumovexDoc();
        const int32_t heading = CpOf(doc, QStringLiteral("Heading"));
        const int32_t body = CpOf(doc, QStringLiteral("Body"));
        const CharProps headingBefore = CharPropsAt(doc, heading);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSizeF(14.5);
        object->setNormalFont(font, force);
        // Runs hold a font's index and not its name, so the expected value has to be looked up.
        const uint16_t mono = uint16_t(IndexOfFont(QStringLiteral("DejaVu Sans Mono")));
        EXPECT_EQ(CharPropsAt(doc, body).font, mono) << force;
        // 14.5 points times 4 is 58 quarter points; the half point survives because of the finer
        // unit.
        EXPECT_EQ(CharPropsAt(doc, body).size, 58) << force;
        StyleRecord normal;
        // Style 0 is Normal. Its own character properties must change too, or text that takes them
        // from the style later would still get the old font.
        ASSERT_TRUE(GetStyleRecord(doc, 0, &normal));
        PropsRecord normalChar;
        ASSERT_TRUE(PropsAtIndex(doc, normal.charProp, &normalChar));
        EXPECT_EQ(normalChar.character.font, mono);
        const CharProps headingAfter = CharPropsAt(doc, heading);
        // The heading differs from Normal in font and in size. Unforced it keeps both; forced it
        // takes the new font and its size goes from 72 to 58.
        EXPECT_EQ(headingAfter.font, force ? mono : headingBefore.font) << force;
        EXPECT_EQ(headingAfter.size, force ? 58 : headingBefore.size) << force;
    }
}

TEST(LXDocumentEdit, DefaultListPropsFollowTheTypeCharacter) {
    std::unique_ptr<LXDocument> object = ReadObject(MiniPath());
    ASSERT_TRUE(object);
    struct Case {
        char16_t type;
        uint32_t kind;
        uint32_t marker;
        char16_t prefix;
    };
    // The star and the hyphen share marker type 1 and differ in the prefix. 0xFFFF means that the
    // prefix is not compared, and a character that names no list, such as x, gives no properties.
    const Case cases[] = {
        {u'*', kListKind, 1, u'\u2022'}, {u'-', kListKind, 1, u'-'}, {u'1', kListKind, 3, 0},
        {u'#', kListKind, 2, 0xFFFF},    {u'x', kNoKind, 0, 0},
    };
    for (const Case& c : cases) {
        PropsRecord props;
        object->getDefaultProps(&props, c.type);
        EXPECT_EQ(props.kind, c.kind) << char(c.type);
        if (c.kind == kNoKind) {
            EXPECT_EQ(props.ownIndex, kNoIndex);
            continue;
        }
        EXPECT_EQ(props.list.markers[0].type, c.marker) << char(c.type);
        if (c.prefix != 0xFFFF) {
            EXPECT_EQ(props.list.markers[0].prefix, c.prefix) << char(c.type);
        }
        // A numbered marker has no prefix character and puts its full stop after the number.
        if (c.type == u'1') {
            EXPECT_EQ(props.list.markers[0].suffix, u'.');
        }
    }
}

TEST(LXDocumentEdit, TablesAndTheirRowsAreSelectedAroundTheCaret) {
    std::unique_ptr<LXDocument> object = ReadObject(MiniPath());
    ASSERT_TRUE(object);
    DocRecord* doc = object->lumovexDoc();
    const int32_t a2 = CpOf(doc, QStringLiteral("A2"));
    // Equal ends make a caret, which is enough for the table around it to be found.
    SelectCpsCore(doc, a2, a2);
    DocRange table;
    ASSERT_TRUE(object->isTableSelected(nullptr, &table));
    EXPECT_EQ(table.start, 121);
    // Selections keep to the positions a caret may take: the marks at the
    // edges stay out.
    const int32_t b2 = CpOf(doc, QStringLiteral("B2"));
    const int32_t a1 = CpOf(doc, QStringLiteral("A1"));
    object->selectTableRows();
    // The row selection has to start after B1, in the first row, and no later than A2. At the
    // other end it has to take in both characters of B2, hence b2 + 2. The bounds leave room for
    // the marks between cells.
    EXPECT_GT(CurrentPane(doc)->selection.start, CpOf(doc, QStringLiteral("B1")));
    EXPECT_LE(CurrentPane(doc)->selection.start, a2);
    EXPECT_GE(CurrentPane(doc)->selection.end, b2 + 2);
    EXPECT_LE(CurrentPane(doc)->selection.end, 140);
    // Called with the row still selected, so it has to widen an existing selection back to the
    // first row.
    object->selectTable();
    EXPECT_LE(CurrentPane(doc)->selection.start, a1);
    EXPECT_GE(CurrentPane(doc)->selection.start, 121);
    EXPECT_GE(CurrentPane(doc)->selection.end, b2 + 2);
    // Cells selected: no table selection to report.
    CurrentPane(doc)->selection.cellAnchor = 0;
    EXPECT_FALSE(object->isTableSelected(nullptr, &table));
    // Cleared again so that the last check fails because of where the caret is, not because cells
    // are selected.
    CurrentPane(doc)->selection.cellAnchor = kNoIndex;
    const int32_t outside = CpOf(doc, QStringLiteral("Welcome"));
    SelectCpsCore(doc, outside, outside);
    EXPECT_FALSE(object->isTableSelected(nullptr, &table));
}

TEST(LXDocumentEdit, CopyingALinkGivesItsTargetAsTextAndUrlAndItsNameWhenItHasOne) {
    struct Case {
        QString target;
        QString name;
        QString url;
    };
    const Case cases[] = {
        {QStringLiteral("file:/tmp/notes.txt"), QStringLiteral("Notes"),
         QStringLiteral("file:///tmp/notes.txt")},
        {QStringLiteral("https://example.com/a?b=1"), QString(), QStringLiteral("https://example.com/a?b=1")},
    };
    for (const Case& c : cases) {
        PackageBuilder builder = ChapterBuilder();
        builder.text(QStringLiteral("See "));
        // Taken before the opening kink is added, so this is the cp of that kink.
        const int32_t linkCp = builder.cp();
        builder.kink("link", "beg").text(c.target).kink("link", "mid").text(c.name).kink("link", "end");
        builder.text(QStringLiteral(" now."));
        std::unique_ptr<LXDocument> object = ReadObject(builder.write());
        ASSERT_TRUE(object);
        FormatLineContext line{};
        line.kinkInfoCount = 1;
        line.kinkInfos[0] = KinkInfo{linkCp, 4, 0};
        // copyLink gets just an index, so the line's kink information has to be saved before it is
        // called.
        object->saveKinkInfo(line);
        object->copyLink(0);
        // Fetched again after each copy, since Qt's pointer holds only until the clipboard
        // changes.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        EXPECT_EQ(data->text(), c.target);
        ASSERT_EQ(data->urls().size(), 1);
        EXPECT_EQ(data->urls().front().toString(), c.url);
        EXPECT_EQ(data->hasFormat(QStringLiteral("public.url-name")), !c.name.isEmpty())
            << c.target.toStdString();
        if (!c.name.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("public.url-name"))), c.name);
        }
    }
}
