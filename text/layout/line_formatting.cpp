/*
 * Lays out one display line from a start cp and leaves its end cp, end reason, measurements and,
 * on request, its positioned runs in the FormatLineContext. FormatLine enters through
 * FormatLineInPane, which resets the context, fetches the paragraph, lays a marker or prefix, and
 * then gathers characters into text segments until some step sets endReason. The helpers share a
 * LineState that lives for this one line: cp and position say how far the text has got, x how far
 * across, and openSegment which run still takes text. Finishing a segment can move cp back to an
 * earlier break, so the end of the line is read only after the last segment is finished.
 * Alignment, heights, borders and overlay runs follow in that order, because each uses what the
 * one before settled.
 */
#include "text/layout/line_layout.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/environment/kernel.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/char_types.h"
#include "text/layout/header_tabs.h"
#include "text/layout/line_segments.h"
#include "text/layout/line_state.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/lists.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Stays set once a line has been logged, so a document full of such lines writes one message and
// not one per layout.
bool g_nothingFitLogged = false;

// The reference is good until the next run is added or erased, since the vector may move its
// storage; code that adds runs in between keeps the index and looks the run up again.
LineRun& RunAt(FormatLineContext* c, int32_t index) {
    return (*c->runs)[size_t(index)];
}

// The kinds that take up width on the line. Highlights, underlines, marks, selection and found
// runs lie over these and do not push anything along.
bool Advances(uint32_t kind) {
    return kind == kRunCheckbox || kind == kRunText || kind == kRunPicture || kind == kRunTab ||
           kind == kRunTagBox;
}

// Nothing of the line's text lies before the run: only a marker, a prefix
// and their tabs, which stand for no cp.
bool NoTextBefore(const FormatLineContext* c, int32_t index) {
    for (int32_t i = 0; i < index; ++i) {
        const LineRun& run = (*c->runs)[size_t(i)];
        if (Advances(run.kind) && run.startCp >= 0) {
            return false;
        }
    }
    return true;
}

// Commits the open segment. Here s->cp must already be the segment's end. The position is
// recounted from the laid-out length, which gives back the positions of characters that did not
// fit, and trimmedX leaves out trailing spaces so that alignment and the overflow test ignore
// them.
void AcceptSegment(FormatLineContext* c, LineState* s, int32_t index) {
    LineRun& run = RunAt(c, index);
    run.endCp = s->cp;
    s->x += run.width;
    s->position = run.order + run.data.text.laidOutLength;
    s->trimmedX = s->x - run.data.text.trailingWhitespace;
    s->openSegment = -1;
    UpdateLineHeight(s, run);
}

// Takes the segment off the line and rewinds cp and position to its start, so that the next line
// begins with it. A marker's or prefix's segment was opened with kNoCp, so cp is no text position
// afterwards until the caller sets it again.
void DropSegment(FormatLineContext* c, LineState* s, int32_t index) {
    LineRun& run = RunAt(c, index);
    s->cp = run.startCp;
    s->position = run.order;
    FreeLineSegment(&run);
    c->runs->erase(c->runs->begin() + index);
    s->openSegment = -1;
}

// A break inside a link, bookmark or tag moves to its end: such a knot is
// not split.
int32_t KeepKnotWhole(DocRecord* doc, int32_t breakCp) {
    for (uint32_t type : {kKnotLink, kKnotBookmark, kKnotTag}) {
        DocRange knot;
        // A break exactly at the knot's start is left alone, as the knot then opens the next line
        // whole. For a link from 10 to 20, a break at 14 moves to 20 and a break at 10 stays.
        if (CpIsWithinKnot(doc, breakCp, type, &knot) && breakCp > knot.start) {
            return knot.end;
        }
    }
    return breakCp;
}

// Only what is left when not even one unit can be typeset: the paragraph
// shows "[error]" and its layout moves on.
void ErrorLine(FormatLineContext* c, LineState* s) {
    if (!g_nothingFitLogged) {
        g_nothingFitLogged = true;
        LogString(QStringLiteral("Nothing fit at start of line (cp=%1)").arg(c->startCp));
    }
    ReleaseLineRuns(c);
    s->openSegment = -1;
    s->cp = s->lineFirstCp;
    s->position = 0;
    s->x = s->trimmedX = c->leftX;
    StartRun(c, s, s->charRecord, true);
    // FinishLineSegment now allows a width of 1,000,000, and the message stands for no cp, so it
    // does not count as text that starts the line; a second failure therefore cannot lead back
    // here.
    s->noWrap = true;
    static const char16_t kError[] = u"[error]";
    AddRunToLineSegment(CurrentLineSegment(c, s, s->position, kNoCp), kError, 7, kNoCp, kNoCp, *s->chars);
    FinishLineSegment(c, s);
    // Without this HandleLineBreak would add the paragraph's suffix to the message.
    s->para->suffix[0] = 0;
    s->skipTarget = kNoCp;
    // The rest of the paragraph is skipped: for one from 100 to 150, cp becomes 149 and
    // HandleLineBreak steps over that last character to 150. The maximum keeps the line from
    // ending before it starts.
    s->cp = std::max(s->paraRange.end - 1, s->lineFirstCp);
    c->endReason = kEndNone;
    HandleLineBreak(c, s, kEndLineFeed, u'\n');
}

// Finds the cp at which a partly fitting segment breaks and accepts the part before it. It walks
// back from the last piece that was laid out, passing over pieces that stand for no cp. False
// means there is no usable break, and the caller then drops the whole segment.
bool PartFitted(FormatLineContext* c, LineState* s, int32_t index) {
    LineRun& run = RunAt(c, index);
    LineSegment* segment = run.data.text.segment;
    const uint32_t length = run.data.text.laidOutLength;
    // Pieces that begin at or after the laid-out length have nothing on this line.
    while (!segment->pieces.empty() && segment->pieces.back().offset >= length) {
        segment->pieces.pop_back();
    }
    uint32_t next = length;
    for (size_t i = segment->pieces.size(); i-- > 0;) {
        SegmentPiece& piece = segment->pieces[i];
        if (piece.firstCp < 0) {
            next = piece.offset;
            continue;
        }
        // Offsets count units in the segment, cps count text: a piece at offset 4 with first cp
        // 104, in a segment laid out to length 10, breaks at 104 + 6 = 110.
        int32_t breakCp = std::min(piece.limitCp, piece.firstCp + int32_t(next - piece.offset));
        breakCp = KeepKnotWhole(c->doc, breakCp);
        piece.limitCp = breakCp;
        // A run further along the line is not cut between two letters or digits; it moves to the
        // next line whole. The run that starts the line is cut all the same, since moving it would
        // leave the line empty.
        if (run.startCp > s->lineFirstCp && IsLetterOrDigit(CharacterAt(c->doc, breakCp - 1)) &&
            IsLetterOrDigit(CharacterAt(c->doc, breakCp))) {
            return false;
        }
        s->cp = breakCp;
        AcceptSegment(c, s, index);
        return true;
    }
    return false;
}

// Notes a list that begins on this line, which may start on the list's first cp or on the one
// after it. A list inside a table is noted only while its cell is being laid out, not by the line
// that holds the table.
void RecordListStart(FormatLineContext* c, LineState* s, const DocRange& list) {
    if (s->lineFirstCp > list.start + 1 || c->kinkInfoCount >= kMaxKinkInfos || s->drawAllLines) {
        return;
    }
    if (!(c->flags & kCellLayout) && CpIsWithinKnot(c->doc, list.start, kKnotTable)) {
        return;
    }
    RecordKinkInfo(c, list.start, 5);
}

// Packs the list in place, which works because the write index never passes the read index. Tabs
// whose top three bits hold 4 stay wherever they are.
void RemoveTabsBefore(ParaProps* para, int32_t position) {
    int kept = 0;
    for (int i = 0; i < para->tabCount; ++i) {
        const TabStop tab = para->tabs[i];
        if ((tab >> 29) == 4 || int32_t(tab & kTabPositionMask) >= position) {
            para->tabs[kept++] = tab;
        }
    }
    para->tabCount = uint16_t(kept);
}

// A paragraph whose level has no text marker (a checkbox level, or a list
// with picture markers) shows a checkbox followed by a tab.
void SetCheckboxPrefix(ParaProps* para) {
    // The first entry counts those that follow. The 0 after it is what makes LayMarkerOrPrefix
    // draw a checkbox in place of prefix text.
    para->prefix[0] = 2;
    para->prefix[1] = 0;
    para->prefix[2] = u'\t';
}

// Settles the first visible cps of the line and its paragraph, then applies the list to the
// paragraph's properties. It changes indents, tabs and prefix, so it has to run before
// PlaceIndentsAndBorder and LayMarkerOrPrefix read them.
void AdjustParaProps(FormatLineContext* c, LineState* s) {
    DocRecord* doc = c->doc;
    s->paraFirstCp = FirstVisibleCpInPara(doc, c->pane, s->paraRange.start);
    s->lineFirstCp = c->startCp > s->paraRange.start ? VisibleCpCore(doc, c->pane, c->startCp, true, false)
                                                     : s->paraFirstCp;
    s->hasListMarker = false;
    KnotRecord knot;
    ListProps props;
    if (!FetchList(doc, s->lineFirstCp, &knot, &props)) {
        if (s->para->headerTabs) {
            AddHeaderTabs(doc, c->pane, s->para);
        }
        SkipBarTabs(c, s);
        return;
    }
    // EndTheLine compares the line's end with this limit to take the list's closing mark into the
    // last line.
    s->listLimit = knot.range.end;
    s->listType = kKnotList;
    RecordListStart(c, s, knot.range);
    // Style levels count from 1, and 0 means the style is not a list level; such a paragraph keeps
    // its own indents and gets no marker.
    const uint32_t styleLevel = ListLevelOfStyle(doc, s->para->style);
    if (styleLevel > 0) {
        const uint32_t level = styleLevel - 1;
        if (props.indent != 0) {
            // With an indent of 360 and style level 2, the left indent is 2 * 360 + 360 = 1080 and
            // the first line hangs back to 720. With flushLeft these are 720 and 360.
            s->para->leftIndent = int32_t(level + 1) * props.indent + (props.flushLeft ? 0 : props.indent);
            s->para->firstIndent = -props.indent;
            // Stops that fall before the text's new left edge would otherwise remain between the
            // marker and the text.
            RemoveTabsBefore(s->para, s->para->leftIndent);
        }
        // Only the paragraph's first line shows a marker; for the lines after it the two cps
        // differ.
        if (s->lineFirstCp == s->paraFirstCp) {
            const std::optional<QString> marker =
                ListEntryMarker(doc, c->pane, c->listCache, s->lineFirstCp, knot.range.start, level, props);
            if (marker) {
                s->listMarker = *marker;
                s->hasListMarker = true;
            } else {
                SetCheckboxPrefix(s->para);
            }
        }
    }
    SkipBarTabs(c, s);
}

// Points s->para into paraRecord, so that record has to outlive the line's layout. The list limit
// is cleared first, as the paragraph before may have been in a list and this one may not.
void FetchParagraph(FormatLineContext* c, LineState* s, int32_t cp, PropsRecord* paraRecord) {
    FetchParaProps(c->doc, c->pane, cp, &s->paraRange, paraRecord);
    s->para = &paraRecord->para;
    s->listLimit = kNoCp;
    AdjustParaProps(c, s);
}

// A chapter-by-chapter pane shows the chapter of the line while it is laid
// out.
uint32_t ChapterIndexOf(DocRecord* doc, int32_t cp) {
    const KLArrayCP* chapters = doc->chapterCps;
    const int64_t count = chapters ? chapters->count() : 0;
    if (count == 0) {
        return kNoIndex;
    }
    // The index is held within 0 to count - 1, so a cp outside the chapters still gets the nearest
    // one.
    return uint32_t(std::max<int64_t>(std::min(chapters->indexOfCp(cp), count - 1), 0));
}

bool HasPagination(const ParaProps& para) {
    return para.keepNext || para.keep || para.topOfPage || para.bottomOfPage;
}

// Clears what the previous line left in the context, which serves one line after another, and
// starts a new LineState. What belongs to the context's owner, such as its flags, pane and list
// cache, is not touched.
void SetUpLine(FormatLineContext* c, LineState* s, int32_t startCp, int32_t width) {
    DocRecord* doc = c->doc;
    PaneRecord* pane = c->pane;
    c->width = width;
    c->startCp = startCp;
    c->endCp = startCp;
    c->leftX = c->endX = c->extent = c->naturalEndX = c->height = 0;
    c->spaceAbove = c->spaceBelow = c->baseline = c->boxLeft = c->boxRight = 0;
    c->lineKind = kTextLine;
    c->endReason = kEndNone;
    c->endMarkWidth = 0;
    c->listEnd = c->pagination = c->unusedFlag = c->overflow = 0;
    c->kinkInfoCount = 0;
    c->lookAhead = 0;
    c->rowBeginCp = kNoCp;
    std::memset(&c->border, 0, sizeof c->border);
    *s = LineState{};
    s->lastChar = u' ';
    s->openSegment = -1;
    s->skipTarget = kNoCp;
    s->listLimit = kNoCp;
    s->pendingTabRun = -1;
    s->pendingTabPosition = -1;
    s->decimalCp = kNoCp;
    s->cp = startCp;
    s->noWrap = pane->displayMode == 1 && doc->docProps.noWrap && !(c->flags & kCellLayout);
    s->breakMarksAllowed = !(c->flags & kNoBreakMarks);
    s->selectionHighlighted = ShouldHighlightSelection(doc, pane) != 0;
    c->drawAllLines = pane->drawAllLines;
    s->drawAllLines = pane->drawAllLines != 0;
    // The text's length stands for no boundary ahead. A real one is looked up only when runs are
    // kept for an active document and the drawing is not a drag image.
    s->nextMarkCp = doc->totalLength;
    s->markLimit = kNoCp;
    if (!s->drawAllLines && doc->active && (c->flags & kKeepRuns) && !(c->flags & kDragImage)) {
        s->nextMarkCp = NextMarkBoundary(doc, startCp);
    }
    c->darkText = c->whitePaper = 0;
    if (!s->drawAllLines && g_darkMode && g_lumovexConfig.bytes[18]) {
        c->darkText = 1;
        c->whitePaper = c->paperColor == 0x64FFFFFF || !IsValidKolor(c->paperColor);
    }
    ReleaseLineRuns(c);
    s->keepRuns = c->flags & kKeepRuns;
    s->showMarks = s->keepRuns && pane->showMarks && !s->drawAllLines && !doc->displayFlags[1] &&
                   !(c->flags & kDragImage);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    c->paneStart = c->scanStart = range.start;
    c->paneEnd = c->scanEnd = range.end;
    DocRange table;
    // A line that opens a table, at its first cp or the next, scans to the table's end and not to
    // the pane's. In cell layout the pane's range stands.
    if (!(c->flags & kCellLayout) && CpIsWithinKnot(doc, startCp, kKnotTable, &table) &&
        startCp <= table.start + 1) {
        c->scanEnd = table.end;
    }
}

// Turns the indents into points, at 12700 units to the point, and fixes the edges between which
// the line is filled. It must come before any text is laid, because a border's insets narrow the
// line.
void PlaceIndentsAndBorder(FormatLineContext* c, LineState* s) {
    const ParaProps& para = *s->para;
    const bool first = c->startCp <= s->paraFirstCp;
    const float firstIndent = para.firstIndent / 12700.0f;
    const float leftIndent = para.leftIndent / 12700.0f;
    // A left indent of 36 points with a first indent of -18 starts the first line at 18 and the
    // others at 36. A first line that would start left of 0 starts at 0.
    c->leftX = first ? std::max(firstIndent + leftIndent, 0.0f) : leftIndent;
    if (first && HasPagination(para)) {
        c->pagination = 1;
    }
    s->rightLimit = (c->width - para.rightIndent) / 12700.0f;
    // A negative first indent widens the box on every line of the paragraph, so that a hanging
    // first line lies inside it.
    c->boxLeft = std::min(firstIndent, 0.0f) + leftIndent;
    // The box is at least 36 points wide before the insets come off, even where the indents leave
    // less room or cross.
    c->boxRight = std::max(s->rightLimit, std::max(c->boxLeft, c->leftX) + 36.0f);
    c->paragraphBox = para.border.kind != 0;
    // With noPrint set, a border of this kind shows only in a chapter that starts with a chapter
    // knot, and only on lines after that knot.
    if (c->paragraphBox && c->doc->docProps.noPrint && para.border.kind == kBorderTop) {
        DocRange chapter;
        FetchChapterProps(c->doc, c->startCp, &chapter, nullptr);
        DocRange knot;
        c->paragraphBox = CpIsWithinKnot(c->doc, chapter.start, kKnotChapter, &knot) && c->startCp > knot.end;
    }
    if (c->paragraphBox) {
        // The line's end is not known yet, so the scan's end stands in for it.
        // ParagraphBorderOfLine asks again once the line has ended.
        GetParagraphBorderEdges(c->doc, c->pane, s->paraRange, para, c->startCp, c->scanEnd, c->scanStart,
                                c->scanEnd, &c->border);
        const BorderInsets insets = BorderThickness(&para.border, c->border);
        c->leftX += insets.left;
        c->boxLeft += insets.left;
        s->leftBorder = insets.left;
        s->rightLimit -= insets.right;
        c->boxRight -= insets.right;
    }
    // A background colour alone also makes a box, but without insets, so the text keeps its full
    // width.
    if (IsValidKolor(para.border.backColor)) {
        c->paragraphBox = 1;
    }
    s->x = s->trimmedX = c->leftX;
    const int32_t interval = c->doc->docProps.defaultTab;
    // A tab interval that is not positive would move default stops backwards.
    s->defaultTabInterval = interval > 0 ? interval / 12700.0f : 36.0f;
}

// Lays what stands before the first line's text: the list marker if there is one, else a checkbox,
// else the prefix characters. All of it carries kNoCp, so it counts as no text of the document.
void LayMarkerOrPrefix(FormatLineContext* c, LineState* s, PropsRecord* charRecord) {
    ParaProps& para = *s->para;
    if (s->lineFirstCp != s->paraFirstCp || (!s->hasListMarker && para.prefix[0] == 0)) {
        return;
    }
    // The line that holds a table shows no marker; the paragraphs in its cells get theirs in cell
    // layout.
    if (!(c->flags & kCellLayout) && CpIsWithinKnot(c->doc, s->lineFirstCp, kKnotTable)) {
        return;
    }
    s->cp = s->lineFirstCp;
    StartRun(c, s, charRecord, true);
    // The marker takes the font of the text it precedes, but not its underline, strike, expansion
    // or raised position.
    s->chars->underline = 0;
    s->chars->strike = 0;
    s->chars->expand = 0;
    s->chars->subscript = 0;
    CurrentLineSegment(c, s, s->position, kNoCp)->data.text.marker = 1;
    const int32_t index = s->openSegment;
    if (s->hasListMarker) {
        const QString& marker = s->listMarker;
        AddRunToLineSegment(&RunAt(c, index), reinterpret_cast<const char16_t*>(marker.utf16()),
                            int32_t(marker.size()), kNoCp, kNoCp, *s->chars);
        FinishLineSegment(c, s);
        MoveToTabStop(c, s, false);
    } else if (para.prefix[1] == 0 && para.prefix[0] >= 1) {
        const float x = s->x;
        const float trimmed = s->trimmedX;
        if (s->keepRuns) {
            LineRun box = MakeRun(kRunCheckbox, s->position, kNoCp, kNoCp, 0, 0);
            box.data.checkbox.checked = para.checkboxOn;
            AddRun(c, box);
        }
        s->ascent = std::max(s->ascent, 0.0f);
        s->descent = std::max(s->descent, 0.0f);
        // A zero-width space brings the font's height into the line. Afterwards x and trimmedX are
        // put back, so that the tab sets out from where the checkbox began.
        static const char16_t kZeroWidth = 0x200B;
        // The run is looked up again here because AddRun may have moved the runs.
        AddRunToLineSegment(&RunAt(c, s->openSegment), &kZeroWidth, 1, kNoCp, kNoCp, *s->chars);
        FinishLineSegment(c, s);
        s->x = x;
        s->trimmedX = trimmed;
        MoveToTabStop(c, s, false);
    } else {
        // A closing tab is split off and laid as a real tab: a prefix counting 3, with two
        // characters and a tab, gives two characters of text and then a move to the next stop. A
        // prefix that is just a tab drops the segment opened for it.
        int32_t count = std::min<int32_t>(para.prefix[0], 4);
        const bool tab = count > 0 && para.prefix[count] == u'\t';
        count -= tab;
        if (count > 0) {
            AddRunToLineSegment(&RunAt(c, index), reinterpret_cast<const char16_t*>(&para.prefix[1]), count,
                                kNoCp, kNoCp, *s->chars);
            FinishLineSegment(c, s);
        } else {
            DropSegment(c, s, index);
        }
        if (tab) {
            MoveToTabStop(c, s, false);
        }
    }
    // The text begins at the line's own start whatever the marker did to cp. Clearing the end
    // reason keeps a marker that did not fit from ending the line before its text.
    s->cp = c->startCp;
    c->endReason = kEndNone;
}

// Moves the characters counted since pendingCp into the open segment, and resets pendingCp through
// the reference. It has to run before anything that ends the segment or moves cp, or those
// characters would be missing from the line.
void AddPendingText(FormatLineContext* c, LineState* s, int32_t& pendingCp, uint32_t pendingOrder) {
    if (pendingCp == kNoCp || s->cp <= pendingCp) {
        pendingCp = kNoCp;
        return;
    }
    LineRun* run = CurrentLineSegment(c, s, pendingOrder, pendingCp);
    AddRunToLineSegment(run, &s->text[pendingCp - s->runStart], s->cp - pendingCp, pendingCp, s->cp,
                        *s->chars);
    pendingCp = kNoCp;
}

// CharacterLoop uses the answer as a condition, so kEndNone has to be 0 for an ordinary character
// to go on as text.
uint32_t BreakReason(char16_t ch) {
    switch (ch) {
        case u'\n':
            return kEndLineFeed;
        case u'\v':
            return kEndVerticalTab;
        case u'\f':
            return kEndFormFeed;
        case 0x2028:
            return kEndLineSeparator;
        default:
            return kEndNone;
    }
}

// Takes the characters of one character run, from cp to runLimit. Plain characters are only
// counted and then added in one piece; marks, tabs and breaks first flush what is pending. It
// returns after a knot mark even if the line goes on, so that RunsAndCharacters starts a run
// afresh at the new cp.
void CharacterLoop(FormatLineContext* c, LineState* s) {
    int32_t pendingCp = kNoCp;
    uint32_t pendingOrder = 0;
    s->stop = false;
    while (s->cp < s->runLimit && s->position < kMaxLinePositions && !s->stop && c->endReason == kEndNone) {
        const char16_t ch = s->text[s->cp - s->runStart];
        if (ch == u'.' || ch == u':') {
            // Holds the latest full stop or colon seen, as later ones overwrite it.
            s->decimalCp = s->cp;
        } else if (ch == u' ' || ch == 0x00A0 || ch == 0x2011) {
            // The mark lies over the space, which still goes into the text below. It is appended
            // behind the open segment, whose index therefore stays right.
            if (s->showMarks) {
                LineRun mark = MakeRun(kRunMark, s->position, s->cp, s->cp + 1, 0, kEndMarkWidth);
                mark.data.mark.subtype = 5;
                mark.data.mark.code = ch;
                AddRun(c, mark);
            }
        } else if (ch == 0x2192) {
            // The arrow itself still joins the pending text; the loop ends after it, and the
            // segment is finished there, so what follows goes into a new one.
            s->stop = true;
        } else if (ch == kBeginMark || ch == kParaMark) {
            AddPendingText(c, s, pendingCp, pendingOrder);
            HandleKink(c, s);
            if (c->lineKind == kTableRowLine) {
                c->endReason = kEndTableRow;
            } else if (c->lineKind == kDividerLine) {
                c->endReason = kEndLineFeed;
            }
            return;
        } else if (ch == u'\t') {
            AddPendingText(c, s, pendingCp, pendingOrder);
            // The tab's start depends on x, so the text before it must be on the line first. If
            // that text does not fit, the tab is left for the next line along with it.
            if (FinishLineSegment(c, s)) {
                MoveToTabStop(c, s, true);
            }
            // A tab brings no height of its own, and a line that starts with one would otherwise
            // have none so far.
            if (s->ascent == 0) {
                EnsureLineHeightSet(c, s);
            }
            if (c->endReason != kEndNone) {
                return;
            }
            continue;
        } else if (const uint32_t reason = BreakReason(ch)) {
            if (pendingCp != kNoCp) {
                AddPendingText(c, s, pendingCp, pendingOrder);
                // Finishing the segment shows whether the text before the break fits. If cp moved
                // back or an end reason was set, the line ends as full and the break character is
                // left to a later line.
                const int32_t at = s->cp;
                FinishLineSegment(c, s);
                if (s->cp != at || c->endReason != kEndNone) {
                    c->endReason = kEndFull;
                    return;
                }
            }
            HandleLineBreak(c, s, reason, ch);
            return;
        }
        if (pendingCp == kNoCp) {
            pendingCp = s->cp;
            pendingOrder = s->position;
        }
        s->lastChar = ch;
        ++s->position;
        ++s->cp;
    }
    AddPendingText(c, s, pendingCp, pendingOrder);
    if (s->stop) {
        FinishLineSegment(c, s);
    }
}

// Goes round once per character run, or more often where a knot or an arrow interrupts one, until
// the line ends or holds kMaxLinePositions positions.
void RunsAndCharacters(FormatLineContext* c, LineState* s, PropsRecord* paraRecord, PropsRecord* charRecord) {
    while (c->endReason == kEndNone && s->position < kMaxLinePositions) {
        // Without an end reason a line can run on past its paragraph's end; the next paragraph's
        // properties then take over in mid-line.
        if (s->cp >= s->paraRange.end && s->cp < c->doc->totalLength) {
            FetchParagraph(c, s, s->cp, paraRecord);
            if (s->para->headerTabs) {
                AddHeaderTabs(c->doc, c->pane, s->para);
            }
            if (c->startCp <= s->paraFirstCp) {
                c->pagination = HasPagination(*s->para);
            }
        }
        StartRun(c, s, charRecord, false);
        if (c->endReason != kEndNone) {
            break;
        }
        // StartRun found nothing more to lay out. Ending the line here keeps the loop from turning
        // forever on the same cp.
        if (s->cp >= s->runLimit) {
            c->endReason = kEndLineFeed;
            break;
        }
        CharacterLoop(c, s);
    }
}

// Counts the cps after the line up to where its next word ends, plus one. If the line ends at 50
// and the next word fills 50 to 53 with a space at 54, the answer is 5. At the end of the user's
// text it is 1.
int32_t ScanLookAhead(FormatLineContext* c, int32_t endCp) {
    DocRecord* doc = c->doc;
    if (endCp >= doc->userLength) {
        return 1;
    }
    int32_t cp = endCp;
    int counted = 0;
    bool inWord = false;
    bool afterSpace = true;
    // Gives up after 100 counted characters, so one endless word does not make every line scan the
    // document. Marks that are stepped over singly are not counted.
    while (counted < 100 && cp < doc->userLength) {
        const char16_t ch = CharacterAt(doc, cp);
        if (ch == u'\n' || ch == u'\v' || ch == u'\f' || ch == 0x2028) {
            break;
        }
        if (ch == kBeginMark || ch == kParaMark) {
            KnotRecord knot;
            FetchKnot(doc, cp, &knot);
            const uint32_t type = knot.entryIndex >= 0 ? knot.entry.knotType : kKnotNone;
            // These knots start a block of their own, so no word runs on past their mark.
            if (type == kKnotDivider || type == kKnotChapter || type == kKnotTable || type == kKnotRow) {
                ++cp;
                break;
            }
            // Such a knot counts as one character and is passed as a whole, whatever it holds.
            if ((type == kKnotBookmark || type == kKnotLink || type == kKnotNote || type == kKnotTag) &&
                knot.range.start == cp) {
                cp = knot.range.end;
                ++counted;
                continue;
            }
            ++cp;
            continue;
        }
        if (TypeOfChar(ch) == CharType::Space) {
            break;
        }
        const bool breaker =
            ch == u'-' || ch == u'/' || ch == u'=' || ch == u'|' || ch == 0x2013 || ch == 0x2014;
        ++cp;
        ++counted;
        // A breaker ends the scan only after a word character, and is itself included: "ab-cd"
        // stops behind the hyphen and gives 4. A hyphen that comes first is passed over.
        if (breaker && inWord && afterSpace) {
            break;
        }
        if (breaker) {
            afterSpace = true;
            inWord = false;
        } else {
            inWord = true;
        }
    }
    return cp - endCp + 1;
}

// Closes the last segment before reading cp, because text that does not fit moves cp back. The
// line's end, end mark and look-ahead all follow from that final cp.
void EndTheLine(FormatLineContext* c, LineState* s) {
    FinishLineSegment(c, s);
    AdjustTab(c, s);
    c->itemCount = s->position;
    c->endCp = s->cp;
    // The list's closing mark goes with its last line: for a list from 10 to 30, a line that ends
    // at 29 is extended to 30.
    if (s->listLimit != kNoCp && c->endCp == s->listLimit - 1) {
        if (c->pane->allTextVisible && s->showMarks) {
            LineRun mark = MakeRun(kRunMark, s->position, c->endCp, c->endCp + 1, 0, kEndMarkWidth);
            mark.data.mark.subtype = 3;
            mark.data.mark.code = kKnotList;
            AddRun(c, mark);
        }
        ++c->endCp;
        c->listEnd = 1;
    }
    const bool endsParagraph = IsBreakReason(c->endReason) && c->endReason != kEndLineSeparator &&
                               (c->endCp >= s->paraRange.end || c->listEnd);
    if (endsParagraph || c->endReason == kEndLineSeparator) {
        c->endMarkWidth = kEndMarkWidth;
    }
    if (c->endReason == kEndNone && s->position >= kMaxLinePositions) {
        c->endReason = kEndItemLimit;
    }
    uint32_t count = 0;
    // Drops the infos noted for text that was then pushed to the next line. The loop stops at the
    // first one past the end, so it counts on their being in cp order.
    while (count < c->kinkInfoCount && c->kinkInfos[count].cp < c->endCp) {
        ++count;
    }
    c->kinkInfoCount = count;
    // Where the paragraph ends, or the line is not text, its end does not depend on the word that
    // follows.
    c->lookAhead = endsParagraph || c->lineKind != kTextLine ? 0 : uint32_t(ScanLookAhead(c, c->endCp));
}

// Shares the free space among the text runs after the last tab, in proportion to their widths: 20
// points free over runs of 60 and 40 makes them 72 and 48. Text up to that tab keeps its place, as
// stretching it would move it off its stop.
void Justify(FormatLineContext* c, LineState* s) {
    size_t from = 0;
    for (size_t i = 0; i < c->runs->size(); ++i) {
        if ((*c->runs)[i].kind == kRunTab) {
            from = i + 1;
        }
    }
    float total = 0;
    int32_t last = -1;
    for (size_t i = from; i < c->runs->size(); ++i) {
        const LineRun& run = (*c->runs)[i];
        if (run.kind == kRunText) {
            total += run.width;
            last = int32_t(i);
        }
    }
    if (last >= 0) {
        total -= (*c->runs)[size_t(last)].data.text.trailingWhitespace;
    }
    // With no text, or spaces alone, there is nothing to stretch, and the division below would
    // have a total of 0.
    if (last < 0 || total <= 0) {
        return;
    }
    const float free = s->rightLimit - s->trimmedX;
    for (size_t i = from; i < c->runs->size(); ++i) {
        LineRun& run = (*c->runs)[i];
        if (run.kind != kRunText || !run.data.text.segment || !run.data.text.segment->line) {
            continue;
        }
        const float trailing = run.data.text.trailingWhitespace;
        const float w = run.width - trailing;
        const float stretched = w + free * w / total;
        // A run that cannot be stretched keeps its old line and width.
        if (auto line = CreateJustifiedLine(*run.data.text.segment->line, stretched)) {
            run.data.text.segment->line = std::move(line);
            run.width = stretched + trailing;
        }
    }
    s->trimmedX = s->x = s->rightLimit;
}

// Shifts or stretches the finished line by the paragraph's alignment. With the right limit at 400
// and the text ending at 300, alignment 1 moves it by 50 and alignment 3 by 100. Trailing spaces
// are left out of the reckoning, so they may hang past the edge.
void PlaceHorizontally(FormatLineContext* c, LineState* s) {
    c->naturalEndX = s->x;
    // An unwrapped line has no right edge to align to, so it is treated as left aligned.
    if (c->lineKind != kTextLine || s->noWrap) {
        s->para->align = 0;
        return;
    }
    switch (s->para->align) {
        case 1: {
            const float shift = (s->rightLimit - s->trimmedX) * 0.5f;
            c->leftX += shift;
            s->x += shift;
            break;
        }
        case 3:
            c->leftX += s->rightLimit - s->trimmedX;
            s->x = s->rightLimit;
            break;
        case 2:
            // A line that ends in a break, such as the last of a paragraph, keeps its natural
            // width.
            if (!IsBreakReason(c->endReason)) {
                Justify(c, s);
            }
            break;
        default:
            break;
    }
}

void VerticalMetrics(FormatLineContext* c, LineState* s) {
    const ParaProps& para = *s->para;
    // A negative height is exact and a positive one a minimum. Take an ascent of 10 and a descent
    // of 4: exactly 12 points cuts the descent to 2, while at least 20 raises it to 10.
    if (para.height < 0) {
        const float h = -para.height / 12700.0f;
        s->ascent = std::min(s->ascent, h);
        s->descent = h - s->ascent;
    } else if (para.height > 0) {
        const float h = para.height / 12700.0f;
        s->descent = std::max(s->descent, h - s->ascent);
    }
    if (para.multiple != 0 && para.multiple != 12700 && !(c->flags & kNoMultiple)) {
        const float m = para.multiple / 12700.0f;
        const float height = s->ascent + s->descent;
        if (m > 1.0f) {
            // The extra goes above the text: 1.5 times a height of 20 adds 10 points of space
            // there.
            c->spaceAbove += (m - 1.0f) * height;
        } else {
            float take = m * height;
            const float fromDescent = std::min(take, s->descent);
            s->descent -= fromDescent;
            take -= fromDescent;
            s->ascent = std::max(s->ascent - take, 0.0f);
        }
    }
    // The end mark's width is set at a paragraph's or list's end and at a line separator; ruling
    // out the last leaves the lines that take the space after.
    if (c->endMarkWidth > 0 && c->endReason != kEndLineSeparator) {
        c->spaceBelow += para.spaceAfter / 12700.0f;
    }
    if (c->startCp <= s->paraFirstCp) {
        c->spaceAbove += para.spaceBefore / 12700.0f;
    }
}

// Works out the border again now that the line's end is known, and adds its thickness to the space
// above and below. PlaceIndentsAndBorder has already taken the sides into account.
void ParagraphBorderOfLine(FormatLineContext* c, LineState* s) {
    const ParaProps& para = *s->para;
    if (!c->paragraphBox || para.border.kind == 0 || c->lineKind != kTextLine) {
        return;
    }
    GetParagraphBorderEdges(c->doc, c->pane, s->paraRange, para, c->startCp, c->endCp, c->scanStart,
                            c->scanEnd, &c->border);
    // The top edge belongs to the paragraph's first line, or to the first line of the scan if that
    // starts inside the paragraph; the bottom edge belongs to the line that reaches the
    // paragraph's end.
    if (c->startCp > s->paraFirstCp && c->startCp > c->scanStart) {
        c->border.top = 0;
    }
    if (c->endCp < s->paraRange.end) {
        c->border.bottom = 0;
    }
    const BorderInsets insets = BorderThickness(&para.border, c->border);
    c->spaceAbove += insets.top;
    c->spaceBelow += insets.bottom;
    s->x = std::max(s->x, c->boxRight + insets.right);
}

void AddSelectionRun(FormatLineContext* c, LineState* s) {
    const SelectionRecord& sel = c->pane->selection;
    if (sel.cellAnchor != kNoIndex || sel.start >= sel.end || c->endCp <= sel.start ||
        c->startCp >= sel.end || sel.unit == 1 || c->drawAllLines || !s->breakMarksAllowed ||
        c->lineKind == kDividerLine) {
        return;
    }
    const int32_t start = std::max(sel.start, c->startCp);
    const float x = LineXFromCpCore(c, start, nullptr);
    float width = LineXFromCpCore(c, sel.end, nullptr) - x;
    // A selection that covers nothing of any width still shows, as a bar 4 points wide.
    if (width == 0) {
        width = 4.0f;
    }
    const bool toBreak = sel.end >= c->endCp && IsBreakReason(c->endReason);
    // EndTheLine took the list's closing mark into this line, so a selection that stops just
    // before that mark has reached the end of the text and covers the end mark too.
    const bool listTail = s->listLimit == c->endCp && sel.end == c->endCp - 1;
    if (toBreak || listTail) {
        width += kEndMarkWidth;
    }
    LineRun run = MakeRun(kRunSelection, 0, start, std::min(sel.end, c->endCp), x, width);
    DocRange table;
    // On a cell's line that ends within two cps of the table's end, the run is carried on to that
    // end.
    if ((c->flags & kCellLayout) && CpIsWithinKnot(c->doc, c->startCp, kKnotTable, &table) &&
        c->endCp >= table.end - 2) {
        run.endCp = table.end;
    }
    AddRun(c, run);
}

// Each entry of the document's found ranges is a cp with its length.
void AddFoundRuns(FormatLineContext* c) {
    const KLArrayCP* found = c->doc->foundRanges;
    if (!found || found->count() == 0) {
        return;
    }
    // Begins at the entry for the line's start and not after it, since a range that starts on an
    // earlier line may reach into this one. Ranges that end before the line are skipped below.
    int64_t i = std::max<int64_t>(std::min(found->indexOfCp(c->startCp), found->count() - 1), 0);
    for (; i < found->count(); ++i) {
        uint32_t length = 0;
        const int32_t cp = found->cpGetEntry(&length, i);
        if (cp >= c->endCp) {
            break;
        }
        const int32_t end = cp + int32_t(length);
        if (end <= c->startCp) {
            continue;
        }
        const int32_t start = std::max(cp, c->startCp);
        const float x = LineXFromCpCore(c, start, nullptr);
        float width = LineXFromCpCore(c, end, nullptr) - x;
        if (end >= c->endCp && IsBreakReason(c->endReason)) {
            width += kEndMarkWidth;
        }
        if (width > 0) {
            AddRun(c, MakeRun(kRunFound, 0, start, std::min(end, c->endCp), x, width));
        }
    }
}

// Comparing raw bytes works because MakeRun clears the whole run, so bytes that a kind does not
// use are equal.
bool SameKindData(const LineRun& a, const LineRun& b) {
    return std::memcmp(a.data.bytes, b.data.bytes, sizeof a.data.bytes) == 0;
}

// Sorts the runs, then turns their widths into positions counted from the line's left edge. Runs
// that lie past the line's end are removed, and overlays take their places from the text they
// cover.
void PositionRuns(FormatLineContext* c, LineState* s, float leftXBeforeAlign, float xBeforeBorder) {
    std::vector<LineRun>& runs = *c->runs;
    std::stable_sort(runs.begin(), runs.end(),
                     [](const LineRun& a, const LineRun& b) { return CompareLineRuns(b, a); });
    float x = 0;
    for (size_t i = 0; i < runs.size();) {
        LineRun& run = runs[i];
        if (run.startCp >= c->endCp) {
            // The run holds a bare pointer to its segment, so erasing the run alone would leak it.
            // The index is not advanced, as the next run has moved into this place.
            FreeLineSegment(&run);
            runs.erase(runs.begin() + i);
            continue;
        }
        switch (run.kind) {
            case kRunCheckbox:
            case kRunText:
            case kRunPicture:
            case kRunTagBox:
                run.x = x;
                x += run.width;
                break;
            case kRunTab:
                // A tab's x was set before alignment moved the line, so the old left edge is the
                // one to subtract.
                run.x -= leftXBeforeAlign;
                x += run.width;
                break;
            case kRunHighlight:
            case kRunUnderline: {
                // Joins neighbours that look the same, so that 10 to 14 and 14 to 20 are drawn as
                // one run from 10 to 20 without a seam.
                while (i + 1 < runs.size() && runs[i + 1].kind == run.kind &&
                       runs[i + 1].startCp == run.endCp && SameKindData(run, runs[i + 1])) {
                    run.endCp = runs[i + 1].endCp;
                    runs.erase(runs.begin() + i + 1);
                }
                run.x = LineXFromCpCore(c, run.startCp, nullptr);
                run.endCp = std::min(run.endCp, c->endCp);
                int32_t end = run.endCp;
                // Spaces at the end are not highlighted or underlined, but at least one cp is
                // kept, so a run of spaces alone does not vanish.
                while (end > run.startCp + 1 && TypeOfChar(CharacterAt(c->doc, end - 1)) == CharType::Space) {
                    --end;
                }
                run.endCp = end;
                run.width = LineXFromCpCore(c, run.endCp, nullptr) - run.x;
                break;
            }
            case kRunMark:
                // The break character that ends the line has no width of its own, so its mark goes
                // behind the text. The test counts on the user's break reasons having the highest
                // values.
                if (run.startCp == c->endCp - 1 && c->endReason >= kEndLastUserBreak) {
                    run.x = xBeforeBorder - c->leftX;
                    run.width = kEndMarkWidth;
                } else {
                    float right = 0;
                    run.x = LineXFromCpCore(c, run.startCp, &right);
                    run.width = right - run.x;
                }
                break;
            default:
                break;
        }
        ++i;
    }
}

}  // namespace

LineRun MakeRun(uint32_t kind, uint32_t order, int32_t startCp, int32_t endCp, float x, float width) {
    LineRun run;
    // Clears the padding and the unused part of the data too; SameKindData compares all the data
    // bytes.
    std::memset(&run, 0, sizeof run);
    run.kind = kind;
    run.order = order;
    run.startCp = startCp;
    run.endCp = endCp;
    run.x = x;
    run.width = width;
    return run;
}

LineRun* AddRun(FormatLineContext* c, const LineRun& run) {
    c->runs->push_back(run);
    return &c->runs->back();
}

// Infos beyond kMaxKinkInfos are dropped without notice.
void RecordKinkInfo(FormatLineContext* c, int32_t cp, int32_t code) {
    if (c->kinkInfoCount < kMaxKinkInfos) {
        c->kinkInfos[c->kinkInfoCount++] = KinkInfo{cp, 0, code};
    }
}

bool LineIsFull(const FormatLineContext* c) {
    return c->endReason == kEndFull;
}

// Returns the open text segment or opens one. The order, the start cp and the character settings
// are used only on opening; later text joins the segment as it stands. The run owns the new
// segment until FreeLineSegment, and the returned pointer lasts until the next AddRun.
LineRun* CurrentLineSegment(FormatLineContext* c, LineState* s, uint32_t order, int32_t startCp) {
    if (s->openSegment >= 0) {
        return &RunAt(c, s->openSegment);
    }
    LineRun run = MakeRun(kRunText, order, startCp, startCp, 0, 0);
    run.data.text.baselineShift = s->chars->subscript / 12700.0f;
    run.data.text.shadow = s->chars->shadow;
    run.data.text.noLeading = s->chars->noLeading;
    run.data.text.underline = uint32_t(s->chars->underline);
    run.data.text.segment = new LineSegment;
    run.data.text.segment->pieces.reserve(3);
    AddRun(c, run);
    s->openSegment = int32_t(c->runs->size() - 1);
    return &c->runs->back();
}

// Lays out the open segment in the width that is left. True means all of it went on the line, or
// that none was open. False means the line has ended: cp is back at the break, or ErrorLine has
// moved it past the paragraph.
bool FinishLineSegment(FormatLineContext* c, LineState* s) {
    if (s->openSegment < 0) {
        return true;
    }
    const int32_t index = s->openSegment;
    LineRun& run = RunAt(c, index);
    const float width = s->noWrap ? 1000000.0f : s->rightLimit - s->x;
    // Content that starts the line goes on it even when nothing of it fits,
    // so that a marker and its tab never hide the paragraph.
    const bool startsLine = run.startCp >= 0 && NoTextBefore(c, index);
    if (EndLineSegment(&run, s->lineFirstCp, width, startsLine)) {
        AcceptSegment(c, s, index);
        return true;
    }
    c->endReason = kEndFull;
    if (run.data.text.laidOutLength == 0) {
        if (startsLine) {
            DropSegment(c, s, index);
            ErrorLine(c, s);
            return false;
        }
        DropSegment(c, s, index);
        return false;
    }
    // Part of the text fits but offers no place to break, so the whole segment goes to the next
    // line.
    if (!PartFitted(c, s, index)) {
        DropSegment(c, s, index);
    }
    return false;
}

namespace {

// With the engine option, a selected line break gets its mark even when
// marks are not shown, so that the selection visibly takes it.
bool MarksSelectedBreak(const FormatLineContext* c, const LineState* s) {
    const PaneRecord* pane = c->pane;
    const SelectionRecord& sel = pane->selection;
    return g_lumovexConfig.bytes[22] && s->keepRuns && !c->drawAllLines && sel.cellAnchor == kNoIndex &&
           !c->doc->displayFlags[1] && !pane->flashDrawing && !(c->flags & kDragImage) &&
           sel.start <= s->cp && s->cp < sel.end && s->selectionHighlighted;
}

}  // namespace

// Ends the line at a break character and steps past it. The suffix, the line's height and the mark
// come first, since they still refer to the cp of the break.
void HandleLineBreak(FormatLineContext* c, LineState* s, uint32_t reason, char16_t character) {
    const ParaProps& para = *s->para;
    // The suffix goes on the line that holds the paragraph's last character, and carries kNoCp
    // because it is no part of the text.
    if (s->cp >= s->paraRange.end - 1 && para.suffix[0] > 0) {
        AddRunToLineSegment(CurrentLineSegment(c, s, s->position, s->cp),
                            reinterpret_cast<const char16_t*>(&para.suffix[1]),
                            std::min<int32_t>(para.suffix[0], 4), kNoCp, kNoCp, *s->chars);
    }
    // An empty line still needs a height. If a segment is open it is not measured yet, and
    // finishing it will supply one.
    if (s->position == 0 || (s->ascent == 0 && s->openSegment < 0)) {
        EnsureLineHeightSet(c, s);
    }
    if (s->breakMarksAllowed && !c->doc->stateFlags[0] && (s->showMarks || MarksSelectedBreak(c, s))) {
        LineRun mark = MakeRun(kRunMark, s->position, s->cp, s->cp + 1, 0, kEndMarkWidth);
        mark.data.mark.subtype = 5;
        mark.data.mark.code = character;
        AddRun(c, mark);
    }
    c->endReason = s->cp == c->doc->userLength - 1 ? kEndLastUserBreak : reason;
    ++s->position;
    // A skip target two cps ahead takes the cp after the break into this line as well: from 40 the
    // next line starts at 42 and not at 41.
    s->cp = s->skipTarget == s->cp + 2 ? s->skipTarget : s->cp + 1;
}

// Measures a single space in the current font in a scratch run that is not added to the line, and
// frees it afterwards. The line gains the font's height and no width.
void EnsureLineHeightSet(FormatLineContext* c, LineState* s) {
    LineRun scratch = MakeRun(kRunText, 0, s->cp, s->cp, 0, 0);
    scratch.data.text.segment = new LineSegment;
    scratch.data.text.baselineShift = s->chars->subscript / 12700.0f;
    scratch.data.text.noLeading = s->chars->noLeading;
    scratch.data.text.underline = uint32_t(s->chars->underline);
    static const char16_t kSpace = u' ';
    AddRunToLineSegment(&scratch, &kSpace, 1, s->cp, s->cp + 1, *s->chars);
    EndLineSegment(&scratch, s->cp, 1000.0f);
    UpdateLineHeight(s, scratch);
    FreeLineSegment(&scratch);
    (void)c;
}

// Only raises the line's ascent and descent, so the tallest segment decides. A negative baseline
// shift lifts the text: -3 turns an ascent of 10 into 13. A positive one adds to the descent.
void UpdateLineHeight(LineState* s, const LineRun& segment) {
    const TextRunData& d = segment.data.text;
    const float ascent = d.baselineShift < 0 ? d.ascent - d.baselineShift : d.ascent;
    s->ascent = std::max(s->ascent, ascent);
    float descent = d.baselineShift > 0 ? d.descent + d.baselineShift : d.descent;
    if (s->hasUnderlineRecord && (d.underline == 3 || d.underline == 6)) {
        float offset = 0;
        const float t = FontUnderlineMetrics(s->underlineRecord, &offset);
        // These two underlines may reach below the descent, and the line grows by what sticks out.
        // For underline 3 with thickness 1, offset 2 and descent 3, that is ceil(2) + 1 + 2 - 3 =
        // 2 points.
        float extra = d.underline == 6 ? std::ceil(t) * t : std::ceil(2 * t) + t;
        extra = std::max(extra + offset - d.descent, 0.0f);
        descent += extra;
    }
    s->descent = std::max(s->descent, descent);
}

void FormatLineInPane(int32_t startCp, int32_t width, FormatLineContext* c);

void FormatLine(int32_t startCp, int32_t width, FormatLineContext* c) {
    PaneRecord* pane = c->pane;
    if (pane->displayMode != 3) {
        FormatLineInPane(startCp, width, c);
        return;
    }
    // The index is changed out here because FormatLineInPane returns from several places; this way
    // it is put back after each of them.
    const uint32_t saved = pane->chapterIndex;
    pane->chapterIndex = ChapterIndexOf(c->doc, startCp);
    FormatLineInPane(startCp, width, c);
    pane->chapterIndex = saved;
}

void FormatLineInPane(int32_t startCp, int32_t width, FormatLineContext* c) {
    LineState state;
    LineState* s = &state;
    PropsRecord paraRecord;
    PropsRecord charRecord;
    SetBaseProperties(kCharKind, &charRecord);
    s->chars = &charRecord.character;
    SetUpLine(c, s, startCp, width);
    // SetUpLine has replaced the whole state, this pointer included.
    s->chars = &charRecord.character;
    s->charRecord = &charRecord;
    DocRecord* doc = c->doc;
    // A start at or past the text, or outside the scan range, lays out
    // nothing: callers stop there.
    if (startCp < 0 || startCp >= doc->totalLength || startCp < c->scanStart || startCp >= c->scanEnd) {
        // SetUpLine left endCp at startCp and the height at 0, so the caller sees a line that does
        // not move forward.
        c->endReason = kEndLineFeed;
        return;
    }
    FetchParagraph(c, s, startCp, &paraRecord);
    FetchCharProps(doc, startCp, nullptr, &charRecord);
    PlaceIndentsAndBorder(c, s);
    LayMarkerOrPrefix(c, s, &charRecord);
    RunsAndCharacters(c, s, &paraRecord, &charRecord);
    EndTheLine(c, s);
    // Kept because PlaceHorizontally moves leftX, while the tab runs still hold positions from
    // before.
    const float leftXBeforeAlign = c->leftX;
    PlaceHorizontally(c, s);
    // Where the text ends without the border's right side, which ParagraphBorderOfLine may add to
    // x. The end mark is placed from here.
    const float xBeforeBorder = s->x;
    if (c->lineKind == kTextLine || c->lineKind == kDividerLine) {
        VerticalMetrics(c, s);
        ParagraphBorderOfLine(c, s);
        c->height = s->ascent + s->descent + c->spaceAbove + c->spaceBelow;
        c->baseline = s->ascent + c->spaceAbove;
        c->endX = s->x;
        c->extent =
            doc->stateFlags[0] ? c->endX : std::max(width / 12700.0f, xBeforeBorder + c->endMarkWidth);
    } else {
        c->pagination = 0;
    }
    // Measured without trailing spaces, so spaces that hang over the edge are no overflow.
    c->overflow = s->trimmedX > s->rightLimit && c->lineKind == kTextLine;
    // Heights are whole points, rounded up so that nothing is cut: 13.2 becomes 14.
    c->height = std::ceil(c->height);
    // Text has to be laid out in runs even to be measured; a caller that did not ask for them gets
    // the measurements alone.
    if (!s->keepRuns) {
        ReleaseLineRuns(c);
        return;
    }
    AddFoundRuns(c);
    AddSelectionRun(c, s);
    PositionRuns(c, s, leftXBeforeAlign, xBeforeBorder);
}
