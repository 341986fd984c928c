// Copying a document object's selection: the selection goes into a fresh
// clipboard document first, and the flavours are written from that copy, so
// the clipboard never holds a piece of the live document.

#include "foundation/logging/log_entry.h"
#include "shell/images/kl_image.h"
#include "text/export/attributed_text_writer.h"
#include "text/export/clipboard_document.h"
#include "text/export/rtf_writer.h"
#include "text/export/table_piece_copy.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/live_ranges.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_copy.h"
#include "text/model/range_replacement.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>

#include <cmath>
#include <exception>

namespace {

// Values for the clipboard document's clipKind, by which copySelection picks the flavours to
// write.
constexpr int kClipNothing = 0;
constexpr int kClipPicture = 2;
constexpr int kClipText = 3;
// Larger bitmaps than this on a side are scaled down, keeping the shape.
constexpr double kLargestPictureSide = 16384;

bool OffersFormattedText() {
    return g_lumovexConfig.bytes[2] != 0;
}

bool OffersHtml() {
    // HTML needs both settings; with formatted text off, a text copy offers plain text alone.
    return OffersFormattedText() && g_lumovexConfig.bytes[0] != 0;
}

// Runs one flavour's writing; a failure is logged and the next flavour is
// still written.
template <class Write>
void Guarded(const char* context, Write&& write) {
    try {
        write();
    } catch (const std::exception& exception) {
        LogException(exception, QString::fromLatin1(context));
    } catch (...) {
        LogException(std::current_exception(), QString::fromLatin1(context));
    }
}

KnotEntry EntryAt(const DocRecord* doc, int64_t index) {
    KnotEntry entry{};
    doc->knots->cpGetEntry(&entry, index);
    return entry;
}

// Where the selection would start if it took in every knot whose end it
// holds: the begin kink of the outermost such knot, or start.
int32_t WidenedStart(DocRecord* doc, int32_t start, int32_t end) {
    KLArrayCP* knots = doc->knots;
    const int64_t first = knots->indexOfCpAfter(start);
    // No knot entry follows start, so there is nothing to widen over.
    if (first < 0 || first >= knots->count()) {
        return start;
    }
    int64_t limit = knots->indexOfCpAfter(end);
    if (limit < 0 || limit > knots->count()) {
        limit = knots->count();
    }
    int32_t widened = start;
    int depth = 0;
    // Begin and end kinks that pair up inside the selection cancel out through depth. Only an end
    // kink met at depth 0, whose begin lies before start, triggers the search backwards.
    for (int64_t i = first; i < limit; ++i) {
        const uint32_t kink = EntryAt(doc, i).kinkType;
        if (kink == kKinkBegin) {
            ++depth;
        } else if (kink == kKinkEnd) {
            if (depth > 0) {
                --depth;
                continue;
            }
            int count = -1;
            for (int64_t j = first - 1; j >= 0; --j) {
                const uint32_t before = EntryAt(doc, j).kinkType;
                count += before == kKinkBegin ? 1 : before == kKinkEnd ? -1 : 0;
                if (count == 0) {
                    widened = knots->cpAtIndex(j);
                    break;
                }
            }
            depth = 0;
        }
    }
    KnotRecord knot;
    FetchKnot(doc, widened, &knot);
    // An autonum knot inside another knot yields to the outer one, and knot is fetched again so
    // that the kink check below looks at the outer knot.
    if (knot.entryIndex >= 0 && knot.entry.knotType == kKnotAutonum) {
        DocRange outer;
        if (FindOuterKnot(&knot.range, &outer)) {
            widened = outer.start;
            FetchKnot(doc, widened, &knot);
        }
    }
    if (knot.entryIndex >= 0) {
        for (uint32_t k = 0; k + 1 < knot.kinkCount && k + 1 < uint32_t(kMaxKinks); ++k) {
            // True when the selection is exactly the content between two neighbouring kinks. With
            // kinks at 10 and 20, the selection 11 to 20 is widened to the knot's start.
            if (start == knot.kinkCps[k] + 1 && end == knot.kinkCps[k + 1]) {
                widened = knot.range.start;
            }
        }
    }
    return widened;
}

// Gives the clipboard document's initial chapter the name of the chapter the
// copy starts in; the clip range moves with the edit.
bool CopyChapterName(DocRecord* doc, int32_t start, DocRange* clip) {
    const int64_t chapter = doc->chapterCps->indexOfCp(start);
    const QString name = chapter >= 0 ? ChapterName(doc, uint32_t(chapter)) : QString();
    // A missing name is no failure: returning false would make CopyText give up the whole copy.
    if (name.isEmpty()) {
        return true;
    }
    LiveRangeGuard guard(clip);
    // The range is empty, so the name is inserted at cp 1 and replaces nothing.
    DocRange at{clip->doc, 1, 1};
    return ReplaceRangeSimpleWithString(&at, nullptr, name);
}

bool CopyListOrText(DocRange* clip, DocRange* range) {
    DocRecord* doc = range->doc;
    KnotRecord list;
    ListProps listProps;
    // List handling is needed only for a selection that starts after the list's own start and ends
    // no later than the list. Any other range is copied as it stands.
    if (!FetchList(doc, range->start, &list, &listProps) || list.range.start >= range->start ||
        range->end > list.range.end) {
        return ReplaceRangeCore(clip, range, false);
    }
    DocRange paragraph;
    PropsRecord ignored;
    int32_t firstParagraph = range->start;
    // The cp right after the list's start already begins the first paragraph, so the lookup is
    // needed only further in.
    if (range->start != list.range.start + 1) {
        FetchParaProps(doc, nullptr, range->start, &paragraph, &ignored);
        firstParagraph = paragraph.start;
    }
    int32_t lastParagraph;
    if (range->end == list.range.end) {
        // Leaves out the list's last cp, so that the copy does not take in the list's end without
        // its start.
        range->end = list.range.end - 1;
        lastParagraph = range->end;
    } else {
        // The end is exclusive, so the cp before it is looked up. For a paragraph from 20 to 30
        // and a range end of 30, asking at 29 finds this paragraph, while 30 would already lie
        // outside it.
        FetchParaProps(doc, nullptr, range->end - 1, &paragraph, &ignored);
        lastParagraph = paragraph.end;
    }
    if (!ReplaceRangeCore(clip, range, false)) {
        return false;
    }
    if (range->start == firstParagraph && range->end == lastParagraph) {
        // Whole paragraphs of one list are a list again in the copy.
        DocRecord* clipDoc = clip->doc;
        PropsRecord props{};
        props.kind = kListKind;
        props.ownIndex = kNoIndex;
        props.list = listProps;
        // InsertList is given no range, so the copied text is selected in the clipboard document
        // first.
        SelectCpsCore(clipDoc, KnotLimitCp(clipDoc, 0), clipDoc->userLength);
        InsertList(clipDoc, &props, true, true, false);
    }
    return true;
}

// The text selection into the clipboard document; false when nothing could
// be copied.
bool CopyText(DocRecord* doc, PaneRecord* pane, DocRange* clip) {
    const int32_t start = pane->selection.start;
    const int32_t end = pane->selection.end;
    DocRange range{doc, start, end};
    // WidenedStart serves only as a yes or no here: the new start comes from VisibleCpCore, not
    // from the widened value.
    if (start < end && WidenedStart(doc, start, end) < start) {
        range.start = VisibleCpCore(doc, pane, start, true, true);
    }
    if (range.start >= range.end) {
        return false;
    }
    if (!CopyChapterName(doc, range.start, clip)) {
        return false;
    }
    DocRange firstTable{};
    DocRange lastTable{};
    const bool startInTable = CpIsWithinKnot(doc, range.start, kKnotTable, &firstTable);
    bool endInTable = false;
    // A selection ending within the first table needs no second lookup. Otherwise the last
    // selected cp, end - 1, decides whether the selection ends in a table.
    if (startInTable && range.end <= firstTable.end) {
        lastTable = firstTable;
        endInTable = true;
    } else {
        endInTable = CpIsWithinKnot(doc, range.end - 1, kKnotTable, &lastTable);
    }
    if (!startInTable && !endInTable) {
        return CopyListOrText(clip, &range);
    }
    DocRecord* clipDoc = clip->doc;
    DocRange dest{clipDoc, KnotLimitCp(clipDoc, 0), clipDoc->totalLength - 1};
    // Tested before the span cases because a cell selection is described by its first and last
    // cell as well as by its cps.
    if (pane->selection.unit == kCellSelectionUnit) {
        return CopySelectedCells(&dest, range, pane->selection.firstCell, pane->selection.lastCell);
    }
    // An empty range at the end of what was just written makes the next piece follow it; without
    // this the next ReplaceRangeCore would overwrite the text copied before.
    const auto collapse = [&dest] { dest.start = dest.end; };
    const auto copyBetween = [&](int32_t from, int32_t to) {
        DocRange between{doc, from, to};
        if (!ReplaceRangeCore(&dest, &between, false)) {
            return false;
        }
        collapse();
        return true;
    };
    if (startInTable && endInTable) {
        if (firstTable.start == lastTable.start) {
            return CopyTablePiece(&dest, range);
        }
        // The parts are copied in document order. With tables at 100 to 200 and 260 to 350 and a
        // selection from 150 to 300, they are 150 to 200, 200 to 260 and 260 to 300. The middle
        // part is skipped when the tables adjoin.
        if (!CopyTablePiece(&dest, DocRange{doc, range.start, firstTable.end})) {
            return false;
        }
        if (lastTable.start != firstTable.end && !copyBetween(firstTable.end, lastTable.start)) {
            return false;
        }
        return CopyTablePiece(&dest, DocRange{doc, lastTable.start, range.end});
    }
    if (startInTable) {
        return CopyTablePiece(&dest, DocRange{doc, range.start, firstTable.end}) &&
               copyBetween(firstTable.end, range.end);
    }
    // The && keeps the document's order, text first and then the table piece, and stops at the
    // first part that fails.
    return copyBetween(range.start, lastTable.start) &&
           CopyTablePiece(&dest, DocRange{doc, lastTable.start, range.end});
}

// The lone picture at start into the clipboard document; its zoom in zoom.
bool CopyPicture(DocRecord* doc, int32_t start, DocRange* clip, uint16_t* zoom) {
    KnotRecord knot;
    FetchKnot(doc, start, &knot, kKnotPicture);
    DocRange picture{doc, start, start + 1};
    // The count is checked as well because WritePictureFlavours reads picture 0 of the clipboard
    // document.
    if (!ReplaceRangeCore(clip, &picture, false) || clip->doc->pictures->count() < 1) {
        return false;
    }
    *zoom = knot.entry.shortValue1;
    return true;
}

bool IsLonePicture(DocRecord* doc, const SelectionRecord& selection) {
    if (selection.end != selection.start + 1) {
        return false;
    }
    KnotRecord knot;
    FetchKnot(doc, selection.start, &knot);
    // The knot found at a cp may start earlier, so its start must equal the selection's for the
    // selection to be the picture itself.
    return knot.entryIndex >= 0 && knot.entry.knotType == kKnotPicture && knot.range.start == selection.start;
}

QByteArray Encoded(const QImage& bitmap, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // An empty array stands for a failed encoding; for TIFF the caller then offers neither bitmap
    // flavour.
    if (!writer.write(bitmap)) {
        return {};
    }
    return bytes;
}

// The picture's bitmap at its zoom (per mille; 0, 1000 and 16383 the natural
// size), no larger than the largest side.
QImage PictureBitmap(const KLImage& image, uint16_t zoom) {
    QSizeF size = image.size();
    if (zoom != 0 && zoom != 1000 && zoom != 16383) {
        // Rounded up to whole units: at zoom 500 a picture of 301 by 200 becomes 151 by 100.
        size = QSizeF(std::ceil(size.width() * zoom / 1000.0), std::ceil(size.height() * zoom / 1000.0));
    }
    const double side = std::max(size.width(), size.height());
    if (side > kLargestPictureSide) {
        // One factor for both sides keeps the shape: 32768 by 8192 is scaled by 0.5 to 16384 by
        // 4096.
        size *= kLargestPictureSide / side;
    }
    return image.rasterized(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
}

void WritePictureFlavours(QMimeData* data, DocRecord* clipDoc, uint16_t zoom) {
    PictureEntry entry{};
    clipDoc->pictures->getEntry(&entry, 0);
    bool written = false;
    Guarded("StoreImageOnClipboard failed", [&] {
        const QImage bitmap = entry.image ? PictureBitmap(*entry.image, zoom) : QImage();
        const QByteArray tiff = bitmap.isNull() ? QByteArray() : Encoded(bitmap, "tiff");
        if (!tiff.isEmpty()) {
            data->setData(QStringLiteral("image/tiff"), tiff);
            data->setData(QStringLiteral("image/png"), Encoded(bitmap, "png"));
        }
        // Reached only if nothing above threw. A picture without a bitmap still counts as written
        // and gets its name flavour, while an exception drops that flavour too.
        written = true;
    });
    if (written) {
        data->setData(QString::fromLatin1(kPictureGuidClipboardType),
                      (entry.name ? *entry.name : QString()).toUtf8());
    }
}

bool IsParagraphEnd(char16_t c) {
    return c == u'\n' || c == 0x000B || c == 0x000C;
}

// The clipboard document ends every copy with a paragraph mark of its own;
// plain text keeps it only when the selection ended a paragraph, so that a
// copied word comes back as the word alone.
DocRange PlainTextRange(const DocRange& text, bool selectionEndsParagraph) {
    DocRange copied = text;
    if (!selectionEndsParagraph && copied.end > copied.start &&
        IsParagraphEnd(CharacterAt(copied.doc, copied.end - 1))) {
        --copied.end;
    }
    return copied;
}

void WriteTextFlavours(QMimeData* data, DocRecord* clipDoc, bool selectionEndsParagraph) {
    DocRange text{clipDoc, KnotLimitCp(clipDoc, 0), clipDoc->totalLength - 1};
    if (OffersFormattedText()) {
        Guarded("StoreRTFOnClipboard failed", [&] {
            const QString rtf = ExportRtf(text, std::nullopt, 1);
            if (!rtf.isEmpty()) {
                // toLatin1 cannot carry characters outside Latin-1, so this relies on ExportRtf
                // giving them in escaped form.
                data->setData(QStringLiteral("text/rtf"), rtf.toLatin1());
            }
        });
        // No RTFD: no Linux program takes that folder form from the
        // clipboard; the RTF holds the pictures inline.
        if (OffersHtml()) {
            Guarded("StoreFormattedTextOnClipboard failed", [&] {
                const QString html = ExportHtml(clipDoc, 0, clipDoc->totalLength - 1);
                if (html.isEmpty()) {
                    LogString(QStringLiteral("HTML export failed. %1").arg(QStringLiteral("no text")));
                } else {
                    data->setHtml(html);
                }
            });
        }
    }
    // Written whatever the formatting settings are, and in its own guard, so a failed RTF or HTML
    // export still leaves plain text on the clipboard.
    Guarded("StoreStringOnClipboardCore failed", [&] {
        DocRange copied = PlainTextRange(text, selectionEndsParagraph);
        if (const std::optional<QString> plain = ExtractPlainText(&copied, true)) {
            data->setText(*plain);
        }
    });
}

// Takes ownership of data. For a caller's pasteboard the formats are copied over and data is
// deleted here; otherwise the system clipboard takes the object over.
void Publish(QMimeData* data) {
    if (g_copyPasteboard) {
        g_copyPasteboard->clear();
        for (const QString& format : data->formats()) {
            g_copyPasteboard->setData(format, data->data(format));
        }
        delete data;
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

bool LXDocument::copySelection() {
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = CurrentPane(doc);
    DocRange clip;
    if (!pane || !NewGlobalClipDocument(doc, &clip)) {
        return false;
    }
    // The document just made by NewGlobalClipDocument; the copy steps fill it through clip, and
    // the flavours are then written from it.
    DocRecord* clipDoc = g_clipboardDoc;
    CurrentPane(clipDoc)->selection.unit = pane->selection.unit;
    uint16_t zoom = 0;
    if (IsLonePicture(doc, pane->selection)) {
        if (!CopyPicture(doc, pane->selection.start, &clip, &zoom)) {
            return false;
        }
        clipDoc->clipKind = kClipPicture;
    } else {
        if (!CopyText(doc, pane, &clip)) {
            return false;
        }
        clipDoc->clipKind = kClipText;
    }
    // Allocated only after the last early return, so a failed copy leaks nothing and leaves the
    // clipboard's contents alone.
    auto* data = new QMimeData;
    if (clipDoc->clipKind == kClipText) {
        const int32_t end = pane->selection.end;
        // The live selection's last character is examined, since the copy ends with a paragraph
        // mark in any case. The check for end > 0 keeps the index from becoming -1.
        WriteTextFlavours(data, clipDoc, end > 0 && IsParagraphEnd(CharacterAt(doc, end - 1)));
    } else if (clipDoc->clipKind != kClipNothing) {
        WritePictureFlavours(data, clipDoc, zoom);
    }
    Publish(data);
    return true;
}

DocRecord* LXDocument::copyToPasteboard(QMimeData* pasteboard) {
    DocRecord* kept = g_clipboardDoc;
    // The current clipboard document is set aside first, so that copySelection builds a separate
    // one and the kept one can be put back unchanged afterwards.
    g_clipboardDoc = nullptr;
    g_copyPasteboard = pasteboard;
    const bool copied = copySelection();
    g_copyPasteboard = nullptr;
    DocRecord* made = g_clipboardDoc;
    g_clipboardDoc = kept;
    if (!copied) {
        DestroyDocument(made);
        return nullptr;
    }
    // The new document passes to the caller, as g_clipboardDoc already points to the kept one
    // again.
    return made;
}
