// The editing operations of the document object that do something in this
// program: the Normal font, lists, selecting tables and lists, pictures and
// copying a link.

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/logging/log_entry.h"
#include "platform/base/system_beep.h"
#include "text/layout/line_layout.h"
#include "text/layout/table_geometry.h"
#include "text/model/deferred_display.h"
#include "text/model/doc_record.h"
#include "text/model/font_names.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/panes.h"
#include "text/model/pictures.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/model/style_editing.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"
#include "text/view/follow_link.h"
#include "text/view/lx_document.h"
#include "text/view/selection_core.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace {

constexpr uint32_t kBulletMarker = 1;
constexpr uint32_t kCheckboxMarker = 2;
constexpr uint32_t kNumberMarker = 3;

// Either sign counts as a cell selection: a column anchor that is set, or selection unit 1. List
// indenting refuses such a selection and isTableSelected answers false for it.
bool HasCellSelection(const PaneRecord* pane) {
    return pane->selection.cellAnchor != kNoIndex || pane->selection.unit == 1;
}

// A negative index, or one at or past the count, skips the read and returns the value-initialized
// entry, so callers need no bounds check of their own.
PictureEntry PictureAt(const DocRecord* doc, int64_t index) {
    PictureEntry entry{};
    if (index >= 0 && index < doc->pictures->count()) {
        doc->pictures->getEntry(&entry, index);
    }
    return entry;
}

}  // namespace

// --- Fonts

void LXDocument::setNormalFont(const QFont& font, bool force) {
    // Works in two passes: style 0 is rewritten with the new font and size, then the character
    // records in the property table are patched directly. If style 0 cannot be read, nothing is
    // changed at all.
    DocRecord* doc = lumovexDoc_;
    const uint16_t fontIndex = uint16_t(IndexOfFont(font.family()));
    // Sizes are stored in quarter points, so 10.5 pt becomes 42 and 12 pt becomes 48. The cast
    // drops finer fractions.
    const int16_t size = int16_t(font.pointSizeF() * 4);
    StyleRecord oldRecord;
    if (!GetStyleRecord(doc, 0, &oldRecord)) {
        return;
    }
    PropsRecord para;
    PropsRecord character;
    // A style whose property index finds no record starts from the defaults, so both records are
    // filled before they are edited.
    if (!PropsAtIndex(doc, oldRecord.prop, &para)) {
        SetDefaultProperties(doc, kParaKind, &para);
    }
    if (!PropsAtIndex(doc, oldRecord.charProp, &character)) {
        SetDefaultProperties(doc, kCharKind, &character);
    }
    // The old values have to be read before they are overwritten, because the sweep at the end
    // compares against them.
    const uint16_t oldFont = character.character.font;
    const int16_t oldSize = character.character.size;
    character.character.font = fontIndex;
    character.character.size = size;
    // The edited copies no longer match the entries they were read from, so they go to UpdateStyle
    // without an index.
    para.ownIndex = kNoIndex;
    character.ownIndex = kNoIndex;
    StyleRecord newRecord = oldRecord;
    newRecord.copyMark = kNoStyle;
    if (newRecord.next >= kNormalPropsRef) {
        newRecord.next = 0;
    }
    {
        // Display is deferred for the style update alone; the scope ends before the style list is
        // rebuilt.
        DeferDisplayScope defer;
        UpdateStyle(doc, 0, kParaKind, newRecord, oldRecord, &para, &character);
    }
    RebuildStyleList(doc);
    // Every character record of the table, whether or not the style took.
    for (int64_t i = 0; i < doc->props->count(); ++i) {
        // The pointer leads into the table, so the assignments below change the stored record and
        // no write-back follows.
        auto* record = static_cast<PropsRecord*>(doc->props->entryAtIndex(i));
        if (record->kind != kCharKind) {
            continue;
        }
        // Font and size are tested separately. If Normal goes from size 48 to 56, a record with
        // another font but size 48 keeps its font and still becomes 56. With force, both are
        // replaced whatever they were.
        if (force || record->character.font == oldFont) {
            record->character.font = fontIndex;
        }
        if (force || record->character.size == oldSize) {
            record->character.size = size;
        }
    }
}

// --- Lists

void LXDocument::insertList(PropsRecord* listProps) {
    // A null listProps means the list is to be removed. The change is reported in either case.
    if (listProps) {
        InsertList(lumovexDoc_, listProps, true, true, true);
    } else {
        DeleteList(lumovexDoc_);
    }
    documentDidChange();
}

// Has three outcomes. Outside a list, a deeper step creates one from the default properties and a
// shallower step does nothing. A shallower step over the whole content of a list can delete it.
// Otherwise ChangeIndent shifts the levels of the selected part.
void LXDocument::changeListIndent(bool deeper) {
    DocRecord* doc = lumovexDoc_;
    PaneRecord* pane = CurrentPane(doc);
    if (HasCellSelection(pane)) {
        SystemBeep();
        return;
    }
    KnotRecord list;
    if (!FetchList(doc, pane->selection.start, &list, nullptr)) {
        if (deeper) {
            PropsRecord props;
            SetDefaultProperties(doc, kListKind, &props);
            InsertList(doc, &props, true, true, true);
            documentDidChange();
        }
        return;
    }
    DocRange range{doc, pane->selection.start, pane->selection.end};
    // The expanded range also becomes the selection, and the steps below work from it rather than
    // from the original start and end.
    ExpandDocRange(&range, 1);
    SelectCpsCore(doc, range.start, range.end);
    // The list's first and last cp are left out of the comparison. For a list from 100 to 150 the
    // content is 101 to 149, so a range of 101 to 149 already covers all of it.
    const int32_t contentStart = list.range.start + 1;
    const int32_t contentEnd = list.range.end - 1;
    if (!deeper && range.start <= contentStart && range.end >= contentEnd) {
        bool styled = false;
        for (int32_t cp = contentStart; cp < contentEnd && !styled;) {
            DocRange paragraph;
            PropsRecord props;
            FetchParaProps(doc, pane, cp, &paragraph, &props);
            styled = ListLevelOfStyle(doc, props.para.style) != 0;
            // The step is at least one cp, so the loop advances even if a paragraph's end does not
            // lie past cp.
            cp = std::max(paragraph.end, cp + 1);
        }
        // One paragraph whose style has its own list level is enough to keep the list; its levels
        // are then shifted instead.
        if (!styled) {
            DeleteList(doc);
            documentDidChange();
            return;
        }
    }
    InvalidateSel(doc);
    {
        DeferDisplayScope defer;
        // ChangeIndent takes the position by address and may move it, so it gets a copy;
        // range.start is still needed for the changed range.
        int32_t position = range.start;
        ChangeIndent(doc, &position, list.range.end, range.end, deeper, 255);
        // Runs to the end of the list, not of the selection, so that the items after the selection
        // are refreshed too.
        const DocRange changed{doc, range.start, list.range.end};
        InvalListCache(&changed);
        AccumulateDefer(&changed);
    }
    documentDidChange();
}

// Starts from the list defaults and adjusts only the first marker. A character that starts no list
// resets the whole record to kNoKind, so a caller must check the kind before using the result.
void LXDocument::getDefaultProps(PropsRecord* outProps, char16_t typeCharacter) {
    SetDefaultProperties(lumovexDoc_, kListKind, outProps);
    ListMarker& first = outProps->list.markers[0];
    switch (typeCharacter) {
        case u'#':
            first.type = kCheckboxMarker;
            break;
        case u'*':
        case u'-':
            first.type = kBulletMarker;
            first.prefix = typeCharacter == u'*' ? u'\u2022' : u'-';
            break;
        case u'1':
            first.type = kNumberMarker;
            first.prefix = 0;
            first.suffix = u'.';
            break;
        default:
            *outProps = PropsRecord{};
            outProps->kind = kNoKind;
            outProps->ownIndex = kNoIndex;
            break;
    }
}

// --- Tables and lists

bool LXDocument::isTableSelected(PaneRecord* pane, DocRange* outRange) {
    pane = pane ? pane : CurrentPane(lumovexDoc_);
    if (HasCellSelection(pane)) {
        return false;
    }
    // Only the start of the selection is tested; a range that begins in a table and runs past it
    // still gives true.
    return CpIsWithinKnot(lumovexDoc_, pane->selection.start, kKnotTable, outRange);
}

void LXDocument::selectTable() {
    KnotRecord table;
    if (FetchTable(lumovexDoc_, CurrentPane(lumovexDoc_)->selection.start, &table, nullptr, nullptr)) {
        SelectCpsCore(lumovexDoc_, table.range.start, table.range.end);
    }
}

void LXDocument::selectTableRows() {
    DocRecord* doc = lumovexDoc_;
    const SelectionRecord& selection = CurrentPane(doc)->selection;
    KnotRecord table;
    KnotRecord firstRow;
    if (!FetchTable(doc, selection.start, &table, &firstRow, nullptr)) {
        SystemBeep();
        return;
    }
    // Serves as the answer for a caret, where the first row is also the last.
    KnotRecord lastRow = firstRow;
    if (selection.end > selection.start) {
        // The selection end is exclusive, hence the minus one, and the cap keeps the lookup inside
        // the table. With a table ending at 200 and a selection of 120 to 260, last is min(259,
        // 197) = 197. The max below keeps it from falling before the selection start.
        const int32_t last = std::min(selection.end - 1, table.range.end - 3);
        FetchTable(doc, std::max(last, selection.start), nullptr, &lastRow, nullptr);
    }
    SelectCpsCore(doc, firstRow.range.start, lastRow.range.end);
}

void LXDocument::selectList() {
    KnotRecord list;
    if (FetchList(lumovexDoc_, CurrentPane(lumovexDoc_)->selection.start, &list, nullptr)) {
        SelectCpsCore(lumovexDoc_, list.range.start, list.range.end);
    }
}

// --- Pictures

int64_t LXDocument::pictureCount() const {
    return lumovexDoc_->pictures->count();
}

// An entry with a null image is still added, so a position in the vector equals the picture's
// index.
std::vector<KLImage*> LXDocument::pictures() const {
    std::vector<KLImage*> images;
    for (int64_t i = 0; i < pictureCount(); ++i) {
        images.push_back(PictureAt(lumovexDoc_, i).image);
    }
    return images;
}

KLImage* LXDocument::pictureForIndex(int64_t index) const {
    return PictureAt(lumovexDoc_, index).image;
}

uint32_t LXDocument::addPicture(KLImage* image) {
    return StorePicture(lumovexDoc_, image, std::nullopt);
}

void LXDocument::addAndInsertPicture(KLImage* image) {
    if (!image) {
        return;
    }
    const uint32_t index = addPicture(image);
    // kNoIndex means the picture was not stored; then nothing is inserted and no change is
    // reported.
    if (index != kNoIndex) {
        InsertPictureWithIndex(lumovexDoc_, index);
        documentDidChange();
    }
}

void LXDocument::insertPictureWithIndex(uint32_t index) {
    InsertPictureWithIndex(lumovexDoc_, index);
    documentDidChange();
}

// --- Links

void LXDocument::saveKinkInfo(const FormatLineContext& line) {
    // The count is capped at kMaxKinkInfos before the copy. Each call replaces the entries of the
    // line before, and the tags given to openLinkFile and copyLink are positions in this vector.
    const uint32_t count = std::min<uint32_t>(line.kinkInfoCount, kMaxKinkInfos);
    kinkInfos_.assign(line.kinkInfos, line.kinkInfos + count);
}

namespace {

// The link knot of a context menu item's kink entry.
bool LinkOfTag(DocRecord* doc, const std::vector<KinkInfo>& kinks, int64_t tag, KnotRecord* link) {
    if (tag < 0 || tag >= int64_t(kinks.size())) {
        return false;
    }
    FetchKnot(doc, kinks[size_t(tag)].cp, link, kKnotLink);
    // A negative entryIndex means no link was found. Three kinks are required because copyLink
    // reads the first three to cut out target and name.
    return link->entryIndex >= 0 && link->kinkCount >= 3;
}

}  // namespace

void LXDocument::openLinkFile(int64_t tag) {
    KnotRecord link;
    if (LinkOfTag(lumovexDoc_, kinkInfos_, tag, &link)) {
        const QString target =
            RawTextString(lumovexDoc_, link.kinkCps[0] + 1, link.kinkCps[1]).value_or(QString());
        // The flag is the inverse of the one ActOnLink passes for the same config byte, so the
        // menu command and a click on the link take opposite choices.
        FollowHyperLink(target, g_lumovexConfig.bytes[14] == 0);
    }
}

void LXDocument::copyLink(int64_t tag) {
    DocRecord* doc = lumovexDoc_;
    KnotRecord link;
    if (!LinkOfTag(doc, kinkInfos_, tag, &link)) {
        return;
    }
    // The target lies between the first two kinks and the name between the second and third. With
    // kinks at 40, 60 and 68, the target is 41 to 60 and the name 61 to 68, ends exclusive.
    const QString target = RawTextString(doc, link.kinkCps[0] + 1, link.kinkCps[1]).value_or(QString());
    const QString name = RawTextString(doc, link.kinkCps[1] + 1, link.kinkCps[2]).value_or(QString());
    try {
        auto* data = new QMimeData;
        data->setText(target);
        // A "file:/..." target is a URL like any other, not a path relative
        // to the working folder.
        data->setUrls({QUrl(target)});
        if (!name.isEmpty()) {
            data->setData(QStringLiteral("public.url-name"), name.toUtf8());
        }
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    } catch (const std::exception& exception) {
        LogException(exception, QStringLiteral("Copy link failed"));
    }
}
