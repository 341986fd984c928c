/*
 * Turns a mouse press, drag and release into a selection. StartMouseSelection locates the press,
 * hangs a zeroed tracker on the document and picks unit and anchor; ContinueTextSelectionTracking
 * moves the free end, by columns or by text; EndMouseSelection settles the result, lets a plain
 * click act on links, pictures and references, and frees the tracker. The tracker holds the state
 * between those calls, while the selection itself lives in the current pane. A step or an end
 * without a tracker changes no selection.
 */
#include "text/view/mouse_selection.h"

#include "foundation/collections/kl_array_cp.h"
#include "text/layout/table_geometry.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/model/word_limits.h"
#include "text/view/follow_link.h"
#include "text/view/keyboard_navigation.h"
#include "text/view/selection_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

ClickFollowHooks g_clickFollowHooks;

namespace {

constexpr uint32_t kLinkPageVariable = 15;

// Returns a reference, so assigning to the call writes the document's flag. StartMouseSelection
// clears it first and sets it again on each path that returns true.
bool& SelectionStarted(DocRecord* doc) {
    return reinterpret_cast<bool&>(doc->twoFlags[1]);
}

bool OptionHeld(const SelectionTracker* t) {
    return t->modifiers & kModOption;
}

// kNoIndex stands for no line, and the caller's own cp is then used instead.
int32_t LineStartOf(const PaneRecord* pane, uint32_t index, int32_t fallback) {
    return index == kNoIndex ? fallback : pane->lines->cpAtIndex(index);
}

// The anchor unit around cp: [*start, *end).
void UnitAround(DocRecord* doc, PaneRecord* pane, const SelectionTracker* t, int32_t cp, int32_t* start,
                int32_t* end) {
    switch (t->unit) {
        case kUnitLine: {
            // The line comes from the press, not from cp, and ends where the next line starts. A
            // line click may have moved this index to the following line before the call. Without
            // a line the unit is empty.
            const uint32_t index = t->click.lineIndex;
            *start = LineStartOf(pane, index, cp);
            *end = index == kNoIndex ? cp : pane->lines->cpAtIndex(index + 1);
            break;
        }
        case kUnitParagraph: {
            DocRange para;
            FetchParaProps(doc, pane, cp, &para, nullptr);
            *start = para.start;
            *end = para.end;
            break;
        }
        case kUnitSentence:
            *start = SentenceStart(doc, cp);
            *end = SentenceLimit(doc, cp);
            break;
        case kUnitWord:
            *start = WordStart(doc, pane, cp);
            *end = WordLimit(doc, pane, cp, !OptionHeld(t));
            break;
        default:
            *start = *end = cp;
    }
    *end = std::min(*end, LastUsableCp(doc, pane));
    *start = std::min(*start, *end);
}

// The cp snapped to the unit, toward the side of the anchor it lies on.
int32_t SnapToUnit(DocRecord* doc, PaneRecord* pane, SelectionTracker* t, int32_t cp) {
    // Snapping goes away from the anchor, so the unit under the pointer is covered whole. For a
    // word from 40 to 46 and cp 43, an anchor at 50 gives 40 and an anchor at 30 gives 46.
    const bool before = cp < t->anchorCp;
    const SelectionRecord& s = pane->selection;
    switch (t->unit) {
        case kUnitLine: {
            const uint32_t index = t->current.lineIndex;
            if (index == kNoIndex) {
                return cp;
            }
            return before ? pane->lines->cpAtIndex(index) : pane->lines->cpAtIndex(index + 1);
        }
        case kUnitParagraph: {
            DocRange para;
            FetchParaProps(doc, pane, cp, &para, nullptr);
            return before ? para.start : para.end;
        }
        case kUnitSentence:
            return before ? SentenceStart(doc, cp) : SentenceLimit(doc, cp);
        case kUnitWord:
            // A cp already on an edge of the selection is kept, since looking up the word there
            // could carry the selection on into the next one.
            if (cp == s.start || cp == s.end) {
                return cp;
            }
            return before ? WordStart(doc, pane, cp) : WordLimit(doc, pane, cp, !OptionHeld(t));
        default:
            return cp;
    }
}

// The located cp kept off the inner edges of knots and onto the last cp.
int32_t AdjustDragCp(DocRecord* doc, PaneRecord* pane, SelectionTracker* t) {
    const DocRange range = PaneRangeOf(doc, pane);
    int32_t cp = t->current.cp;
    // The pane's last cp turns into the pane's end when the pointer is off the line. In a pane
    // from 0 to 200, cp 199 becomes 200, which lets a drag take in the final cp.
    if (cp == range.end - 1 && t->current.code != kPointOnLine) {
        cp = range.end;
    }
    KnotRecord knot;
    FetchKnot(doc, cp, &knot);
    // Keeps a drag from stopping just inside a knot's edge. For a knot from 60 to 80, dragging
    // forward from 50 to cp 61 gives 60, and dragging back from 100 to cp 78 gives 80.
    if (knot.entryIndex >= 0 && knot.kinkCount > 1) {
        if (cp > t->anchorCp && cp == knot.range.start + 1) {
            cp = knot.range.start;
        } else if (cp < t->anchorCp && cp == knot.range.end - 2) {
            cp = knot.range.end;
        }
    }
    return std::min(cp, range.end);
}

void AutoScrollTowards(DocRecord* doc, PaneRecord* pane, double x, double y) {
    const PointRect v = VisibleRectOf(pane);
    const double zoom = PaneZoom(pane);
    // The text inset is divided by the zoom to match the units of the visible rectangle. A pointer
    // within the inset already counts as left of the text.
    const double left = std::max(v.x, pane->textInset / zoom);
    // Sideways scrolling needs the pointer level with the visible rectangle, and vertical
    // scrolling needs it between the sides. A pointer off a corner therefore scrolls nothing.
    const bool level = y >= v.y && y < v.y + v.height;
    const bool within = x >= left && x < v.x + v.width;
    if (level && x < left) {
        AutoScrollPane(doc, pane, kKeyLeft, false);
    } else if (level && x >= v.x + v.width) {
        AutoScrollPane(doc, pane, kKeyRight, false);
    } else if (within && y < v.y) {
        AutoScrollPane(doc, pane, kKeyUp, true);
    } else if (within && y >= v.y + v.height) {
        AutoScrollPane(doc, pane, kKeyDown, true);
    }
}

// Moves the free end of a text selection. The first step after a press by word, line or paragraph,
// or after an extending click, does not locate the pointer: located is still zero, and the cp
// already stored in the tracker is used. Later steps locate the point, adjust it and snap it to
// the unit.
void StepLinear(DocRecord* doc, PaneRecord* pane, SelectionTracker* t, double x, double y) {
    int32_t cp = t->current.cp;
    if (t->located) {
        LocatePointInDoc(&t->current, kLocateForMouse, x, y);
        if (t->current.cp < 0) {
            return;
        }
        cp = AdjustDragCp(doc, pane, t);
        if (t->current.code != kPointOnLine) {
            const bool margin = t->current.code == kPointLeftOfLine || t->current.code == kPointRightOfLine;
            // In the margin, line and paragraph drags go by the line beside the pointer and do not
            // scroll.
            if ((t->unit == kUnitLine || t->unit == kUnitParagraph) && margin) {
                cp = LineStartOf(pane, t->current.lineIndex, cp);
            } else {
                pane->selection.lineEnd = t->current.lineEnd;
                AutoScrollTowards(doc, pane, x, y);
                // Scrolling can bring other text to the point, so it is located again before its
                // cp is used.
                LocatePointInDoc(&t->current, kLocateForMouse, x, y);
                if (t->current.lineIndex == kNoIndex || t->current.cp < 0) {
                    return;
                }
                cp = AdjustDragCp(doc, pane, t);
            }
        }
    }
    if (t->located || t->snapping) {
        pane->paraCacheStart = pane->paraCacheEnd = kNoCp;
        cp = SnapToUnit(doc, pane, t, cp);
    }
    t->located = 1;
    t->snapping = 1;
    // Pointer moves that end on the same cp after snapping leave the selection and its display
    // alone.
    if (cp == t->lastCp) {
        return;
    }
    t->lastCp = cp;
    SelectionRecord& s = pane->selection;
    // The anchor is passed by address with the edges of the first unit, so this call can change it
    // as well as the start and end.
    s.shown = ChangeLinearSelection(cp, &t->anchorCp, &s.start, &s.end, t->anchorStart, t->anchorEnd,
                                    MarkRange, doc);
}

// Changes only the column span; the range of cps chosen by the column click stays as it is.
void StepCells(DocRecord* doc, PaneRecord* pane, SelectionTracker* t, double x, double y) {
    LocatePointInDoc(&t->current, kLocateForMouse, x, y);
    if (t->current.cp < 0) {
        return;
    }
    SelectionRecord& s = pane->selection;
    // Away from a column header, a point outside the selected range is ignored and the last span
    // stays.
    if (t->current.headerColumn == kNoIndex && (t->current.cp < s.start || t->current.cp >= s.end)) {
        return;
    }
    KnotRecord row;
    if (!FetchTable(doc, t->current.cp, nullptr, &row, nullptr)) {
        return;
    }
    uint32_t cell = 0;
    // Counts the cell borders that lie before cp. With kinks at 10, 20, 30 and 40, cp 25 passes
    // only the border at 20 and gives cell 1; the kinkCount test stops the count at cell 2.
    while (cell + 2 < row.kinkCount && row.kinkCps[cell + 1] < t->current.cp) {
        ++cell;
    }
    const uint32_t anchor = t->click.headerColumn;
    const uint32_t first = std::min(anchor, cell);
    // lastCell is exclusive. Dragging from column 3 back to cell 1 gives first 1 and last 4, so
    // the anchor column stays selected.
    const uint32_t last = std::max(anchor, cell) + 1;
    if (first != s.firstCell || last != s.lastCell) {
        s.firstCell = first;
        s.lastCell = last;
        MarkCps(doc, pane, s.start, s.end);
    }
}

// Returns false when the press is on no column header or outside a table, and the caller then
// treats it as a plain click.
bool StartColumnClick(DocRecord* doc, SelectionTracker* t) {
    DocRange table;
    if (t->click.headerColumn == kNoIndex || !CpIsWithinKnot(doc, t->click.cp, kKnotTable, &table)) {
        return false;
    }
    SelectCpsCore(doc, table.start, table.end, false, false);
    // The cell fields are filled in after SelectCpsCore, on the selection it has just made.
    SelectionRecord& s = CurrentPane(doc)->selection;
    s.cellAnchor = t->click.headerColumn;
    s.firstCell = t->click.headerColumn;
    s.lastCell = t->click.headerColumn + 1;
    s.unit = kUnitCells;
    t->unit = kUnitCells;
    return true;
}

void StartExtension(DocRecord* doc, PaneRecord* pane, SelectionTracker* t) {
    SelectionRecord& s = pane->selection;
    // An existing column selection is extended by columns: its first column becomes the anchor and
    // the click turns into a column click. Nothing moves until the next drag step.
    if (s.firstCell != kNoIndex) {
        t->click.headerColumn = s.firstCell;
        t->type = kColumnClick;
        t->unit = kUnitCells;
        return;
    }
    if (s.start == s.end) {
        TurnOffSel(doc);
    }
    // The edge that stays is the one on the far side of the click. With 20 to 40 selected, a click
    // at 10 anchors at 40, while one at 60 or at 30 anchors at 20.
    const bool atOrBefore = t->click.cp <= s.start;
    t->anchorCp = atOrBefore ? s.end : s.start;
    // A selection made by a larger unit keeps both its edges as the first unit. One made by
    // characters has only the anchor.
    if (s.unit != kUnitCharacter) {
        t->anchorStart = s.start;
        t->anchorEnd = s.end;
    } else {
        t->anchorStart = t->anchorEnd = t->anchorCp;
    }
    t->unit = s.unit;
    // With snapping set and located still zero, the step below takes the cp of the click as it is
    // but still snaps it to the unit.
    t->snapping = 1;
    ContinueTextSelectionTracking(doc, t->clickX, t->clickY);
}

int32_t DefaultUnit(const CpLocator& click) {
    // Tested before the margins, so generated text gives a paragraph wherever on the line the
    // press is reported.
    if (click.onGeneratedText) {
        return kUnitParagraph;
    }
    if (click.code == kPointLeftOfLine || click.code == kPointRightOfLine) {
        return kUnitLine;
    }
    return kUnitCharacter;
}

// Whether the point lies on the knot's own text.
bool PointOnKnot(DocRecord* doc, const KnotRecord& knot, double x, double y) {
    return PointInCpsRect(doc, CurrentPane(doc), knot.range.start, knot.range.end, x, y);
}

void ActOnLink(DocRecord* doc, SelectionTracker* t, const KnotRecord& knot) {
    // With Option held the link is selected whole instead of followed.
    if (OptionHeld(t)) {
        SelectCpsCore(doc, knot.range.start, knot.range.end, false, false);
        return;
    }
    // A press at or before the link's start that does not touch its text puts the caret in front
    // of the link.
    if (t->click.cp <= knot.range.start && !PointOnKnot(doc, knot, t->clickX, t->clickY)) {
        SelectCpsCore(doc, knot.range.start, knot.range.start, true, false);
        return;
    }
    // The target is read between the first two kinks, so both have to be there.
    if (knot.kinkCount < 2) {
        return;
    }
    const std::optional<QString> target = RawTextString(doc, knot.kinkCps[0] + 1, knot.kinkCps[1]);
    FollowHyperLink(target.value_or(QString()), g_lumovexConfig.bytes[14] != 0);
}

void ActOnVariable(DocRecord* doc, PaneRecord* pane, SelectionTracker* t, const KnotRecord& knot) {
    const uint32_t type = knot.entry.value;
    if (type == kLinkVariable || type == kLinkPageVariable) {
        const uint32_t bookmark = BookmarkIndexForGuidIndex(doc, knot.entry.value2);
        // The index is checked against the bookmark positions before use. A reference without a
        // usable bookmark falls through and is selected like other variables.
        if (bookmark != kNoIndex && bookmark < uint32_t(doc->bookmarkCps->count())) {
            const int32_t target = doc->bookmarkCps->cpAtIndex(bookmark);
            if (doc->kind == kHelpDoc) {
                // In a help document the jump is left to the hook, and without a hook or a view
                // the click does nothing.
                if (g_clickFollowHooks.followBookmark && pane->view) {
                    g_clickFollowHooks.followBookmark(pane->view, target);
                }
            } else if (!OptionHeld(t)) {
                DocRange mark;
                // If the target position lies in no bookmark, the selection is left alone and the
                // click still counts as handled.
                if (CpIsWithinKnot(doc, target, kKnotBookmark, &mark)) {
                    SelectCpsCore(doc, mark.start, mark.end, true, false);
                    ShowSelection(doc, false, true);
                }
            } else {
                SelectCpsCore(doc, knot.range.start, knot.range.end, false, false);
            }
            return;
        }
    }
    // An activating click has just had its earlier selection restored, and selecting the variable
    // would replace it.
    if (t->type != kActivatingClick) {
        SelectCpsCore(doc, knot.range.start, knot.range.start + 1, true, false);
    }
}

// A click that did not drag: links, pictures, dividers and references act.
void ActOnClick(DocRecord* doc, PaneRecord* pane, SelectionTracker* t) {
    // The press that activates the window must not lose the earlier selection. The present one is
    // turned off before the saved one is assigned, and the display is turned on again after that.
    if (t->type == kActivatingClick) {
        TurnOffSel(doc);
        pane->selection = t->saved;
        TurnOnSel(doc);
    }
    // Works on a copy, so the locator stored at the press keeps its values while the point is
    // located again inside the character.
    CpLocator l = t->click;
    l.insideCharacter = 1;
    const bool located = LocatePointInDoc(&l, kLocateForMouse, t->clickX, t->clickY) || l.cp >= 0;
    if (l.onCheckbox) {
        return;
    }
    KnotRecord knot;
    // Falls back to the cp of the press when the second lookup gives none.
    FetchKnot(doc, located && l.cp >= 0 ? l.cp : t->click.cp, &knot);
    if (knot.entryIndex < 0) {
        return;
    }
    switch (knot.entry.knotType) {
        case kKnotDivider:
            if (t->type != kActivatingClick) {
                SelectCpsCore(doc, knot.range.start, knot.range.start + 1, true, false);
            }
            break;
        case kKnotLink:
            ActOnLink(doc, t, knot);
            break;
        case kKnotPicture:
        case kKnotTag:
            // A hit on the object selects it whole; a press beside it puts the caret in front of
            // it.
            if (PointOnKnot(doc, knot, t->clickX, t->clickY)) {
                SelectCpsCore(doc, knot.range.start, knot.range.end, true, false);
            } else {
                SelectCpsCore(doc, knot.range.start, knot.range.start, true, false);
            }
            break;
        case kKnotVariable:
            ActOnVariable(doc, pane, t, knot);
            break;
        default:
            break;
    }
}

// A range widened to whole bookmarks and tags and kept off a chapter's end.
void SettleRange(DocRecord* doc, PaneRecord* pane) {
    SelectionRecord& s = pane->selection;
    int32_t start = s.start;
    int32_t end = s.end;
    FixBookmarkSelection(doc, &start, &end, kKnotBookmark);
    FixBookmarkSelection(doc, &start, &end, kKnotTag);
    start = VisibleCpCore(doc, pane, start, true, false);
    end = VisibleSelectionEnd(doc, end, start);
    // Except in display mode 3, an end that falls exactly on a chapter's end moves back by one.
    // For a chapter ending at 500, a selection of 450 to 500 becomes 450 to 499. The max keeps the
    // end from passing the start.
    if (pane->displayMode != 3 && end > 0) {
        DocRange chapter;
        if (CpIsWithinKnot(doc, end - 1, kKnotChapter, &chapter) && end > start && end == chapter.end) {
            end = std::max(start, chapter.end - 1);
        }
    }
    if (start != s.start || end != s.end) {
        // The shown flag is carried across SelectCpsCore, so settling the range leaves it as it
        // was.
        const uint8_t shown = s.shown;
        SelectCpsCore(doc, start, end, false, false);
        pane->selection.shown = shown;
    }
}

void WidenOverList(DocRecord* doc, PaneRecord* pane) {
    SelectionRecord& s = pane->selection;
    KnotRecord list;
    if (s.start != s.end && SelectStreamEdge(doc, s, &list)) {
        // The range only grows: each edge takes the outer one of selection and list. The fields
        // are changed in place, so unit and column values stay.
        s.start = std::min(s.start, list.range.start);
        s.end = std::max(s.end, list.range.end);
        MarkCps(doc, pane, s.start, s.end);
    }
}

}  // namespace

SelectionTracker* CurrentTracker(DocRecord* doc) {
    return static_cast<SelectionTracker*>(doc->selectionTracking);
}

void FreeTracker(DocRecord* doc) {
    // Pairs with the calloc in StartMouseSelection. Clearing the pointer makes a late drag step
    // return early, and freeing twice does no harm.
    std::free(doc->selectionTracking);
    doc->selectionTracking = nullptr;
}

// Returns false when there is nothing to drag: the point gives no cp, memory runs out, or a double
// click beside a table has already selected the table. An extending or column click finishes its
// setup early; the rest choose a unit and an anchor below.
bool StartMouseSelection(DocRecord* doc, double x, double y, int32_t type, uint8_t modifiers) {
    SelectionStarted(doc) = false;
    PaneRecord* pane = CurrentPane(doc);
    CpLocator click = MakeLocator(doc, kNoCp);
    LocatePointInDoc(&click, kLocateForMouse, x, y);
    if (click.cp < 0) {
        return false;
    }
    // Releases the tracker of a drag that was never ended.
    FreeTracker(doc);
    // The zeroed memory matters: StepLinear reads located and snapping as zero on its first step.
    auto* t = static_cast<SelectionTracker*>(std::calloc(1, sizeof(SelectionTracker)));
    if (!t) {
        return false;
    }
    doc->selectionTracking = t;
    t->current = click;
    t->click = click;
    t->type = type;
    t->lastCp = kNoCp;
    t->clickX = x;
    t->clickY = y;
    t->modifiers = modifiers;
    // Has to be taken before any selecting starts, because ActOnClick puts it back for an
    // activating click.
    t->saved = pane->selection;
    if (type == kColumnClick) {
        if (StartColumnClick(doc, t)) {
            SelectionStarted(doc) = true;
            return true;
        }
        // The local type and the tracker's change together, so the tests below and the later steps
        // agree on a plain click.
        t->type = type = kPlainClick;
    }
    if (type == kExtendClick) {
        StartExtension(doc, pane, t);
        SelectionStarted(doc) = true;
        return true;
    }
    const int32_t defaultUnit = DefaultUnit(click);
    int32_t unit = defaultUnit;
    int32_t anchor = click.cp;
    if (type == kSentenceClick) {
        unit = kUnitSentence;
    } else if (type == kLineClick) {
        unit = kUnitLine;
        if (click.lineIndex != kNoIndex) {
            LineCacheEntry entry;
            pane->lines->getEntry(&entry, click.lineIndex);
            // A press past the middle of the line picks the next line, if there is one. For a line
            // at x 50 with width 200 the middle is 150, so a press at 180 moves on.
            const bool right = x > entry.x + entry.width / 2;
            t->click.lineIndex =
                right && click.lineIndex + 1 < pane->lines->count() ? click.lineIndex + 1 : click.lineIndex;
            anchor = pane->lines->cpAtIndex(t->click.lineIndex);
        }
    } else if (type == kDoubleClick) {
        // In the margin a double click takes the paragraph; elsewhere it takes the word.
        unit = defaultUnit == kUnitLine ? kUnitParagraph : kUnitWord;
    }
    t->unit = unit;
    StartSelection(doc, anchor, anchor);
    if (unit == kUnitCharacter) {
        pane->selection.lineEnd = click.lineEnd;
    }
    pane->selection.unit = unit;
    if (unit == kUnitCharacter) {
        // Selecting by character has no first unit to cover, so anchor and both anchor edges
        // coincide and setup ends here.
        t->anchorCp = t->anchorStart = t->anchorEnd = pane->selection.start;
        t->lastCp = pane->selection.start;
        // The first drag event already moves the selection.
        t->located = 1;
        TurnOnSel(doc);
        SelectionStarted(doc) = true;
        return true;
    }
    // A press at a line's end is looked up one cp earlier, so that the unit before it is taken:
    // anchor 120 is looked up at 119. Paragraphs are exempt, and the max keeps cp from going below
    // 0.
    const bool earlier = click.lineEnd && unit != kUnitParagraph;
    const int32_t cp = earlier ? std::max(anchor - 1, 0) : anchor;
    int32_t unitStart = cp;
    int32_t unitEnd = cp;
    UnitAround(doc, pane, t, cp, &unitStart, &unitEnd);
    DocRange table;
    // The table is selected whole, so no drag follows and the tracker is freed at once.
    if (type == kDoubleClick && defaultUnit == kUnitLine && CpIsWithinKnot(doc, cp, kKnotTable, &table)) {
        SelectCpsCore(doc, table.start, table.end, false, false);
        FreeTracker(doc);
        return false;
    }
    int32_t moving;
    // The edge nearer to the press becomes the moving one. For a word from 10 to 20, a press at 17
    // anchors at 10 and moves 20; a press at 12 anchors at 20 and moves 10. On a tie the start
    // moves.
    if (unitEnd - cp < cp - unitStart) {
        t->anchorCp = unitStart;
        moving = unitEnd;
    } else {
        t->anchorCp = unitEnd;
        moving = unitStart;
    }
    t->anchorStart = unitStart;
    t->anchorEnd = unitEnd;
    StartSelection(doc, t->anchorCp, t->anchorCp);
    pane->selection.unit = unit;
    // Since located is still zero, the step below takes this cp as it stands and selects the whole
    // first unit without any pointer movement.
    t->current.cp = moving;
    ContinueTextSelectionTracking(doc, x, y);
    if (pane->displayMode >= 4) {
        pane->paraCacheStart = pane->paraCacheEnd = kNoCp;
    }
    SelectionStarted(doc) = true;
    return true;
}

void ContinueTextSelectionTracking(DocRecord* doc, double x, double y) {
    SelectionTracker* t = CurrentTracker(doc);
    PaneRecord* pane = CurrentPane(doc);
    if (!t || !pane) {
        return;
    }
    // StartExtension may have changed the type, so extending a column selection comes here as
    // well.
    if (t->type == kColumnClick) {
        StepCells(doc, pane, t, x, y);
    } else {
        StepLinear(doc, pane, t, x, y);
    }
}

void EndMouseSelection(DocRecord* doc) {
    SelectionTracker* t = CurrentTracker(doc);
    PaneRecord* pane = CurrentPane(doc);
    if (!t || !pane) {
        FreeTracker(doc);
        return;
    }
    pane->paraCacheStart = pane->paraCacheEnd = kNoCp;
    SelectionRecord& s = pane->selection;
    // Column selections skip the settling and keep the exact table range.
    if (t->type != kColumnClick && t->type != kColumnResize) {
        if (s.start != s.end) {
            SettleRange(doc, pane);
        } else {
            s.lineEnd = t->current.lineEnd;
        }
    }
    // Counts as a click only if no range and no cells are selected, the press was on a line, and
    // the caret still stands where the press alone would put it.
    const bool clickOnly = s.start == s.end && s.cellAnchor == kNoIndex && t->click.code == kPointOnLine &&
                           s.start == VisibleCpCore(doc, pane, t->click.cp, true, false);
    if (t->type != kColumnResize && clickOnly) {
        ActOnClick(doc, pane, t);
    } else if (t->type == kSentenceClick &&
               (t->click.code == kPointLeftOfLine || t->click.code == kPointRightOfLine)) {
        DocRange knot;
        // The table is tried first, so the list is chosen only when the press lies in no table.
        if (CpIsWithinKnot(doc, t->click.cp, kKnotTable, &knot) ||
            CpIsWithinKnot(doc, t->click.cp, kKnotList, &knot)) {
            SelectCpsCore(doc, knot.start, knot.end, true, false);
        }
    } else {
        WidenOverList(doc, pane);
    }
    // Comes last because ActOnClick and the tests above still read the tracker.
    FreeTracker(doc);
}
