/*
 * Selects ranges of the mini document, copies them and checks both the formats offered and the
 * document made for the copy. copySelection writes to the system clipboard and replaces
 * g_clipboardDoc; copyToPasteboard with given data fills that data and returns a document which
 * the caller must destroy. What is selected decides the outcome: a lone picture goes as images,
 * other ranges as text, with RTF and HTML added by engine options. The cps in the tests are fixed
 * positions in the mini document, so a change to that document moves them.
 */
#include "tests/text/support/mini_document.h"
#include "text/export/clipboard_document.h"
#include "text/export/table_piece_copy.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "shell/images/kl_image.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>

using namespace text_testing;

namespace {

// The engine options are global. The fixture holds one of these, so options set by a test are put
// back when its fixture is destroyed, even if an assertion ends the test early.
struct ConfigGuard {
    ConfigGuard() : saved(g_lumovexConfig) {}
    ~ConfigGuard() { g_lumovexConfig = saved; }
    LumovexConfig saved;
};

// Each test reads its own copy of the document and may alter it freely. doc belongs to object and
// is valid only as long as object is.
class SelectionCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        object = ReadObject(MiniPath());
        ASSERT_TRUE(object);
        doc = object->lumovexDoc();
    }

    void select(int32_t start, int32_t end) {
        SelectCpsCore(doc, start, end);
        // SelectCpsCore may move the ends to places where a caret can stand. The exact values are
        // written after it, so that tests can start inside hidden text or on a kink.
        CurrentPane(doc)->selection.start = start;
        CurrentPane(doc)->selection.end = end;
    }

    // Copies into a private data object; the formats it was given.
    QStringList copyFormats(QMimeData& data) {
        DocRecord* made = object->copyToPasteboard(&data);
        const bool copied = made != nullptr;
        // The returned document is the caller's to destroy. The formats are read after that, so
        // the data must not depend on it. The marker string keeps a copy that failed apart from
        // one that offered no formats.
        DestroyDocument(made);
        return copied ? data.formats() : QStringList{QStringLiteral("nothing copied")};
    }

    QString clipText() const {
        // The raw text includes the characters that mark structure, not just what a reader sees. A
        // copy must have been made first, since the clipboard document is used without a check.
        return RawTextString(g_clipboardDoc, 0, g_clipboardDoc->totalLength).value_or(QString());
    }

    std::unique_ptr<LXDocument> object;
    DocRecord* doc = nullptr;
    ConfigGuard config;
};

}  // namespace

TEST_F(SelectionCopy, TextGoesOnTheClipboardAsPlainTextOnly) {
    const int32_t at = CpOf(doc, QStringLiteral("Welcome"));
    select(at, at + 7);
    // Known text is put there first, so a copy that never reached the clipboard cannot pass.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_TRUE(object->copySelection());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text(), QStringLiteral("Welcome"));
    // Whole paragraphs keep their own ends, and no more.
    select(at, CpOf(doc, QStringLiteral("One")) - 1);
    ASSERT_TRUE(object->copySelection());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Welcome to Help here.\n"));
    EXPECT_EQ(g_clipboardDoc->clipKind, 3);
    // The copy carries the name of the chapter it came from.
    EXPECT_TRUE(clipText().startsWith(QString(reinterpret_cast<const QChar*>(u"\u0000Intro\u0001"), 7)))
        << clipText().toStdString();
}

TEST_F(SelectionCopy, FormattedFlavoursFollowTheEngineOptions) {
    struct Case {
        uint8_t html;
        uint8_t formatted;
        QStringList formats;
    };
    // Byte 2 switches formatted text on as a whole, and byte 0 adds HTML to it. HTML alone
    // therefore changes nothing, as the second case shows.
    const Case cases[] = {
        {0, 0, {QStringLiteral("text/plain")}},
        {1, 0, {QStringLiteral("text/plain")}},
        {0, 1, {QStringLiteral("text/rtf"), QStringLiteral("text/plain")}},
        {1, 1, {QStringLiteral("text/rtf"), QStringLiteral("text/html"), QStringLiteral("text/plain")}},
    };
    const int32_t at = CpOf(doc, QStringLiteral("Welcome"));
    for (const Case& c : cases) {
        g_lumovexConfig.bytes[0] = c.html;
        g_lumovexConfig.bytes[2] = c.formatted;
        select(at, at + 10);
        QMimeData data;
        QStringList formats = copyFormats(data);
        QStringList expected = c.formats;
        // The order of the formats is not under test, so both lists are sorted.
        formats.sort();
        expected.sort();
        EXPECT_EQ(formats, expected) << int(c.html) << int(c.formatted);
        if (c.formatted) {
            EXPECT_TRUE(data.data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
        }
        if (c.html && c.formatted) {
            EXPECT_TRUE(data.html().contains(QStringLiteral("Welcome to")));
        }
    }
}

TEST_F(SelectionCopy, EveryFlavourCarriesTheTextOfAReferenceWhoseBookmarkIsLeftOut) {
    g_lumovexConfig.bytes[0] = 1;
    g_lumovexConfig.bytes[2] = 1;
    // ", also " and the reference that shows "Target"; its bookmark lies
    // before the selection.
    const int32_t at = CpOf(doc, QStringLiteral(", also"));
    // ", also " takes 7 of the 9 positions, which leaves two for the reference and the full stop.
    // The copied text is longer, 14 characters, because the reference is replaced by the six
    // letters it shows.
    select(at, at + 9);
    QMimeData data;
    ASSERT_NE(copyFormats(data), QStringList{QStringLiteral("nothing copied")});
    const struct {
        const char* flavour;
        QString text;
    } cases[] = {
        {"text/plain", data.text()},
        {"text/rtf", QString::fromLatin1(data.data(QStringLiteral("text/rtf")))},
        {"text/html", data.html()},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.text.contains(QStringLiteral("Target"))) << c.flavour << ": " << c.text.toStdString();
        // The bookmark is not part of the copy, so the reference has to be resolved against the
        // source document; question marks would show that it was not.
        EXPECT_FALSE(c.text.contains(QStringLiteral("???"))) << c.flavour;
    }
    EXPECT_EQ(data.text(), QStringLiteral(", also Target."));
}

TEST_F(SelectionCopy, AnEmptySelectionCopiesNothingButReplacesTheClipboardDocument) {
    select(30, 30);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Kept to show that the two halves differ: the system clipboard is left alone, but the
    // clipboard document gives way to a new one.
    DocRecord* before = g_clipboardDoc;
    EXPECT_FALSE(object->copySelection());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_NE(g_clipboardDoc, before);
    EXPECT_NE(g_clipboardDoc, nullptr);
}

TEST_F(SelectionCopy, OnePictureGoesAsTiffPngAndItsGuid) {
    const int32_t picture = 149;
    KnotEntry* entry = KinkEntryAt(doc, picture);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->knotType, kKnotPicture);
    PictureEntry source{};
    doc->pictures->getEntry(&source, 0);
    ASSERT_TRUE(source.image);
    const QSizeF natural = source.image->size();
    struct Case {
        uint16_t zoom;
        QSize size;
    };
    // Zoom is in thousandths: 1000 is full size and 500 is half. 0 and 16383 also give the natural
    // size. Halves are rounded up, so a side of 5 would become 3.
    const Case cases[] = {
        {0, natural.toSize()},
        {1000, natural.toSize()},
        {16383, natural.toSize()},
        {500, QSize(int(std::ceil(natural.width() / 2)), int(std::ceil(natural.height() / 2)))},
    };
    for (const Case& c : cases) {
        entry = KinkEntryAt(doc, picture);
        entry->shortValue1 = c.zoom;
        // Exactly the picture's own position; a wider range is copied as text.
        select(picture, picture + 1);
        QMimeData data;
        QStringList formats = copyFormats(data);
        formats.sort();
        EXPECT_EQ(formats, (QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                        QString::fromLatin1(kPictureGuidClipboardType)}))
            << c.zoom;
        const QImage tiff = QImage::fromData(data.data(QStringLiteral("image/tiff")), "tiff");
        const QImage png = QImage::fromData(data.data(QStringLiteral("image/png")), "png");
        EXPECT_EQ(tiff.size(), c.size) << c.zoom;
        EXPECT_EQ(png.size(), c.size) << c.zoom;
        // The private format carries the picture's name as UTF-8, which identifies the picture
        // without its pixels.
        EXPECT_EQ(QString::fromUtf8(data.data(QString::fromLatin1(kPictureGuidClipboardType))), *source.name);
    }
}

TEST_F(SelectionCopy, APictureWithTextAroundItIsCopiedAsText) {
    // One position more on each side of the picture at 149 is enough to lose the image formats.
    select(148, 150);
    QMimeData data;
    EXPECT_EQ(copyFormats(data), QStringList{QStringLiteral("text/plain")});
}

TEST_F(SelectionCopy, ASelectionStartingInsideALinkStartsAtTheNextVisiblePosition) {
    // From the link's hidden target through its end kink.
    select(32, 50);
    QMimeData data;
    ASSERT_EQ(copyFormats(data), QStringList{QStringLiteral("text/plain")});
    // The hidden target lies within the selected cps, so taking the range as it stands would
    // expose it.
    EXPECT_FALSE(data.text().contains(QStringLiteral("target"))) << data.text().toStdString();
    EXPECT_TRUE(data.text().contains(QStringLiteral(" here."))) << data.text().toStdString();
}

TEST_F(SelectionCopy, TablesKeepTheirStructureOnlyWhenWholeRowsOrTheWholeTableAreCopied) {
    struct Case {
        int32_t start;
        int32_t end;
        int tables;
        int rows;
        QString text;
    };
    // Kept structure puts tabs between cells and newlines between rows. The last case starts at
    // the 1 of A1, so no row is whole: the table is dropped and each cell becomes a paragraph of
    // its own.
    const Case cases[] = {
        {121, 141, 1, 2, QStringLiteral("A1\tB1\nA2\tB2")},  // the whole table
        {123, 139, 1, 2, QStringLiteral("A1\tB1\nA2\tB2")},  // all but the kinks at its edges
        {132, 139, 1, 1, QStringLiteral("A2\tB2")},          // one whole row
        {124, 134, 0, 0, QStringLiteral("1\nB1\nA2")},       // from inside a cell into the next row
    };
    for (const Case& c : cases) {
        select(c.start, c.end);
        QMimeData data;
        ASSERT_EQ(copyFormats(data), QStringList{QStringLiteral("text/plain")}) << c.start;
        DocRecord* made = nullptr;
        {
            QMimeData again;
            // copyFormats has already destroyed the document it made, so a second copy is needed
            // for one to inspect. Its data goes at the end of the block, and the document has to
            // outlive it.
            made = object->copyToPasteboard(&again);
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->tableCps->count(), c.tables) << c.start;
        int rows = 0;
        for (int32_t cp = 0; cp < made->totalLength; ++cp) {
            const KnotEntry* kink = KinkEntryAt(made, cp);
            // A row is counted at its opening kink, so its closing kink does not count it twice.
            // Positions without a kink give null.
            rows += kink && kink->knotType == kKnotRow && kink->kinkType == kKinkBegin;
        }
        EXPECT_EQ(rows, c.rows) << c.start;
        EXPECT_TRUE(data.text().contains(c.text)) << c.start << " " << data.text().toStdString();
        DestroyDocument(made);
    }
}

TEST_F(SelectionCopy, ACellSelectionBecomesATableOfThoseColumns) {
    select(123, 124);
    PaneRecord* pane = CurrentPane(doc);
    pane->selection.unit = kCellSelectionUnit;
    // The range excludes lastCell, so 1 to 2 is column B alone. The selected cps lie in A1, yet A1
    // must not be copied: with this unit the cell numbers decide the columns, and both rows are
    // included.
    pane->selection.firstCell = 1;
    pane->selection.lastCell = 2;
    QMimeData data;
    DocRecord* made = object->copyToPasteboard(&data);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tableCps->count(), 1);
    EXPECT_TRUE(data.text().contains(QStringLiteral("B1"))) << data.text().toStdString();
    EXPECT_TRUE(data.text().contains(QStringLiteral("B2")));
    EXPECT_FALSE(data.text().contains(QStringLiteral("A1")));
    DestroyDocument(made);
}

TEST_F(SelectionCopy, CopyingIntoGivenDataLeavesTheClipboardDocumentInPlace) {
    DocRecord* before = g_clipboardDoc;
    select(30, 50);
    QMimeData data;
    DocRecord* made = object->copyToPasteboard(&data);
    ASSERT_NE(made, nullptr);
    // With data given, the clipboard document is neither replaced nor returned, so destroying the
    // result cannot harm it. The empty selection below leaves it alone too, unlike in
    // copySelection.
    EXPECT_EQ(g_clipboardDoc, before);
    EXPECT_NE(made, before);
    DestroyDocument(made);
    select(30, 30);
    EXPECT_EQ(object->copyToPasteboard(&data), nullptr);
    EXPECT_EQ(g_clipboardDoc, before);
}

TEST_F(SelectionCopy, FormattedTextWithAPictureHoldsItInlineAndLeavesNoFolder) {
    g_lumovexConfig.bytes[2] = 1;
    // Listed before the copy and compared after it, so folders left by other programs do not
    // matter.
    const QStringList before = QDir::temp().entryList({QStringLiteral("*.rtfd")}, QDir::Dirs);
    // The range includes the picture at 149 together with text around it.
    select(140, 165);
    QMimeData data;
    DocRecord* made = object->copyToPasteboard(&data);
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->pictures->count(), 0);
    QStringList formats = data.formats();
    formats.sort();
    EXPECT_EQ(formats, (QStringList{QStringLiteral("text/plain"), QStringLiteral("text/rtf")}));
    // The RTF keyword for PNG data shows that the picture is embedded in the text itself.
    EXPECT_TRUE(data.data(QStringLiteral("text/rtf")).contains("\\pngblip"));
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("*.rtfd")}, QDir::Dirs), before);
    DestroyDocument(made);
}

TEST_F(SelectionCopy, APictureZoomedPastTheLargestSideIsScaledDownToIt) {
    const int32_t picture = 149;
    auto* entry = static_cast<PictureEntry*>(doc->pictures->entryAtIndex(0));
    QImage wide(2000, 10, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // The entry holds a plain pointer that it owns. The old image is deleted before it is
    // replaced, and release hands the new one over to the entry.
    delete entry->image;
    entry->image = KLImage::createWithBitmap(wide, QSizeF(2000, 10)).release();
    KinkEntryAt(doc, picture)->shortValue1 = 16000;  // 32000 x 160
    select(picture, picture + 1);
    QMimeData data;
    DocRecord* made = object->copyToPasteboard(&data);
    ASSERT_NE(made, nullptr);
    const QImage png = QImage::fromData(data.data(QStringLiteral("image/png")), "png");
    // The long side is limited to 16384, a factor of 16384 / 32000 = 0.512. The height follows by
    // the same factor: 160 becomes 81.92, which rounds up to 82.
    EXPECT_EQ(png.size(), QSize(16384, 82));
    DestroyDocument(made);
}
