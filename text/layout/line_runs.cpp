/*
 * Prepares each stretch of text for a display line and places its tabs. StartRun fetches the
 * character properties at the current cp, adjusts them, finds how far they reach and loads that
 * text; the selection, marked ranges and the text fetch can only shorten that reach. Tabs that
 * centre, right-align or align on a decimal get no width at first: MoveToTabStop leaves them
 * pending, and AdjustTab works out the gap once the text after them has been placed. The state
 * between these steps lives in LineState.
 */
#include "foundation/collections/kl_array_cp.h"
#include "foundation/strings/char_types.h"
#include "text/layout/line_segments.h"
#include "text/layout/line_state.h"
#include "text/model/doc_record.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Kolor kFlagHighlightFill = 0x64F6EDE5;
constexpr Kolor kFlagHighlightFrame = 0x64E7C5AD;

// In quarter points, like CharProps::size. A style without usable character properties falls back
// to the default ones.
int32_t StyleCharSize(DocRecord* doc, uint32_t styleIndex) {
    StyleRecord style;
    PropsRecord record;
    if (GetStyleRecord(doc, styleIndex, &style) && style.charProp != kNoIndex &&
        PropsAtIndex(doc, style.charProp, &record) && record.kind == kCharKind) {
        return record.character.size;
    }
    SetDefaultProperties(doc, kCharKind, &record);
    return record.character.size;
}

bool IsDarkPaperBack(Kolor back) {
    return IsValidKolor(back) && back != 0x64FFFFFF;
}

void MarkDarkText(FormatLineContext* c, LineState* s) {
    CharProps& chars = *s->chars;
    const BorderProps& border = s->para->border;
    const bool paragraphBack =
        IsValidKolor(border.backColor) && !(border.backColor == 0x64FFFFFF && border.kind == 0);
    // StyleForProperties reads spare0 to swap black and link colours for system colours. That is
    // allowed only on white paper with no back colour behind the text; a paragraph back of
    // 0x64FFFFFF counts as none unless a border kind is set.
    chars.spare0 = c->whitePaper && !IsDarkPaperBack(chars.backColor) && !paragraphBack;
}

void CutAtSelection(FormatLineContext* c, LineState* s, int32_t charRunEnd) {
    const SelectionRecord& sel = c->pane->selection;
    if (!c->darkText || !s->selectionHighlighted || sel.start >= sel.end || s->cp >= sel.end ||
        charRunEnd <= sel.start) {
        return;
    }
    // Text inside the selection loses the spare0 mark, so runs must end at both selection edges. A
    // run from 10 to 50 with 20 to 30 selected becomes 10 to 20, 20 to 30 and 30 to 50.
    if (s->cp >= sel.start) {
        s->chars->spare0 = 0;
        s->runLimit = std::min(s->runLimit, sel.end);
    } else {
        s->runLimit = std::min(s->runLimit, sel.start);
    }
}

void UnderlineMarked(LineState* s) {
    // Kind 10, which StartRun sets while marks are shown, wins over the marked underline.
    if (!(s->chars->underline == 10 && s->showMarks)) {
        s->chars->underline = 8;
    }
}

// Runs end at the boundaries of the document's marked ranges; text inside
// one is underlined as marked.
void CutAtMarkRuns(FormatLineContext* c, LineState* s) {
    DocRecord* doc = c->doc;
    if (s->nextMarkCp >= doc->totalLength && s->markLimit == kNoCp) {
        return;
    }
    if (s->cp > s->nextMarkCp) {
        s->nextMarkCp = NextMarkBoundary(doc, s->cp);
    }
    uint32_t length = 0;
    const int64_t index = MarkBoundaryAt(doc, s->cp, &length);
    // Not on a boundary: the run stops at the next one. markLimit remembers a range entered
    // earlier, so with a range of 40 to 45 a run starting at 43 is still underlined and stops at
    // 45.
    if (index < 0) {
        s->runLimit = std::min(s->runLimit, s->nextMarkCp);
        if (s->markLimit != kNoCp && s->cp < s->markLimit) {
            s->runLimit = std::min(s->runLimit, s->markLimit);
            UnderlineMarked(s);
        }
        return;
    }
    UnderlineMarked(s);
    s->markLimit = s->cp + int32_t(length);
    // At least one character stays in the run even if the entry's length is 0; otherwise the line
    // could not advance.
    s->runLimit = std::min(s->runLimit, std::max(s->markLimit, s->cp + 1));
    s->nextMarkCp = NextMarkBoundary(doc, s->cp + 1);
}

// Closes the open segment when text needs one of its own. segmentBreak carries over to the next
// run, so plain text after such a run starts a fresh segment as well.
bool BreakSegment(FormatLineContext* c, LineState* s) {
    const CharProps& chars = *s->chars;
    if (chars.subscript != 0 || chars.shadow) {
        s->segmentBreak = true;
        return FinishLineSegment(c, s);
    }
    if (chars.noLeading || s->segmentBreak) {
        s->segmentBreak = chars.noLeading != 0;
        return FinishLineSegment(c, s);
    }
    s->segmentBreak = false;
    return true;
}

void AddDecorationRuns(FormatLineContext* c, LineState* s) {
    const CharProps& chars = *s->chars;
    if (chars.linkFlag || IsValidKolor(chars.backColor)) {
        LineRun run = MakeRun(kRunHighlight, s->position, s->cp, s->runLimit, 0, 0);
        run.data.highlight.fill = chars.linkFlag ? kFlagHighlightFill : chars.backColor;
        run.data.highlight.frame = chars.linkFlag ? kFlagHighlightFrame : kNoKolor;
        AddRun(c, run);
    }
    if (chars.underline != 0 || chars.strike) {
        LineRun run = MakeRun(kRunUnderline, s->position, s->cp, s->runLimit, 0, 0);
        run.data.underline.kind = chars.underline;
        run.data.underline.strike = chars.strike;
        AddRun(c, run);
    }
}

uint32_t TabAlign(TabStop tab) {
    // The top three bits hold the alignment: 0 left, 1 centre, 2 right, 3 decimal, 4 bar.
    return tab >> 29;
}

float TabPoints(TabStop tab) {
    return float(tab & kTabPositionMask) / 12700.0f;
}

}  // namespace

int32_t NextMarkBoundary(DocRecord* doc, int32_t cp) {
    const KLArrayCP* marks = doc->markRuns2;
    const int64_t count = marks ? marks->count() : 0;
    // indexOfCp only gives the starting point; it is clamped into the array, and the loop steps on
    // to the first boundary at or after cp.
    for (int64_t i = count > 0 ? std::max<int64_t>(std::min(marks->indexOfCp(cp), count - 1), 0) : 0;
         i < count; ++i) {
        const int32_t at = marks->cpAtIndex(i);
        if (at >= cp) {
            return at;
        }
    }
    return doc->totalLength;
}

int64_t MarkBoundaryAt(DocRecord* doc, int32_t cp, uint32_t* length) {
    const KLArrayCP* marks = doc->markRuns2;
    const int64_t count = marks ? marks->count() : 0;
    if (count == 0) {
        return -1;
    }
    const int64_t i = std::max<int64_t>(std::min(marks->indexOfCp(cp), count - 1), 0);
    if (marks->cpAtIndex(i) != cp) {
        return -1;
    }
    marks->cpGetEntry(length, i);
    return i;
}

void StartRun(FormatLineContext* c, LineState* s, PropsRecord* record, bool noAdvance) {
    DocRecord* doc = c->doc;
    s->runStart = s->cp;
    DocRange charRun{doc, s->cp, s->cp};
    FetchCharProps(doc, s->cp, noAdvance ? nullptr : &charRun, record);
    // Points into the caller's record, which has to outlive the use of s->chars; the changes below
    // are made there.
    s->chars = &record->character;
    CharProps& chars = *s->chars;
    if (chars.relativeSize != 0) {
        // Sizes are in quarter points, while the step function is given whole points: 48 goes in
        // as 12, and the result is multiplied back.
        const int32_t base = StyleCharSize(doc, s->para->style) / 4;
        chars.size = int16_t(StepOffsetFontSize(base, chars.relativeSize) * 4);
    }
    if (chars.caps == 3) {
        // Three quarters of the size, but at least 16, which is 4 points: 48 becomes 36, and 20
        // becomes 16 rather than 15.
        chars.size = int16_t(std::max(int(chars.size * 0.75), 16));
    }
    if (s->showMarks && !(c->flags & kDragImage) && chars.noLink) {
        chars.underline = 10;
    }
    MarkDarkText(c, s);
    if (noAdvance) {
        s->runLimit = s->cp;
    } else {
        // The max keeps a character run that ends at or before cp from yielding an empty run.
        s->runLimit = std::min({s->cp + kRunTextLimit, s->paraRange.end, std::max(charRun.end, s->cp + 1)});
        CutAtSelection(c, s, charRun.end);
        CutAtMarkRuns(c, s);
    }
    if (!BreakSegment(c, s)) {
        return;
    }
    if (chars.underline == 3 || chars.underline == 6) {
        s->underlineRecord = chars;
        s->hasUnderlineRecord = true;
    }
    if (s->runLimit > s->cp) {
        int32_t count = kRunTextLimit;
        FetchText(doc, nullptr, s->cp, s->runLimit, s->text, &count);
        // The fetch may return fewer characters, so the limit follows before the decoration runs
        // take it as their end.
        s->runLimit = s->cp + count;
        if (chars.caps != 0) {
            const CharType last = TypeOfChar(s->lastChar);
            EnforceCase(s->text, count, chars.caps, last == CharType::Space || last == CharType::Punctuation);
        }
    }
    if (s->keepRuns && !noAdvance) {
        AddDecorationRuns(c, s);
    }
}

void EnforceCase(char16_t* text, int32_t count, int32_t mode, bool atWordStart) {
    for (int32_t i = 0; i < count; ++i) {
        // Types 4 and 5 fall together here: they are left as they are and make the next character
        // a word start. In mode 4, "new york" becomes "New York", but a run that begins inside a
        // word keeps its first letter small.
        const int type = int(TypeOfChar(text[i])) & ~1;
        if (type != 4) {
            if (mode == 1 || mode == 3) {
                text[i] = UpperCaseChar(text[i]);
            } else if (mode == 4) {
                text[i] = atWordStart ? UpperCaseChar(text[i]) : LowerCaseChar(text[i]);
            } else {
                text[i] = LowerCaseChar(text[i]);
            }
        }
        atWordStart = type == 4;
    }
}

void SkipBarTabs(FormatLineContext* c, LineState* s) {
    ParaProps& para = *s->para;
    int kept = 0;
    for (int i = 0; i < std::min<int>(para.tabCount, kMaxTabs); ++i) {
        const TabStop tab = para.tabs[i];
        if (TabAlign(tab) != 4) {
            // kept never passes i, so packing in place overwrites only stops already read. Bar
            // stops leave the list because text does not move to them.
            para.tabs[kept++] = tab;
            continue;
        }
        s->lastBarPosition = TabPoints(tab);
        if (s->keepRuns) {
            AddRun(c, MakeRun(kRunBarRule, 0, kNoCp, kNoCp, s->lastBarPosition, 0));
        }
    }
    para.tabCount = uint16_t(kept);
}

void MoveToTabStop(FormatLineContext* c, LineState* s, bool consume) {
    // A pending tab has to be settled first, since that can move x, and the search below starts
    // from x.
    AdjustTab(c, s);
    const ParaProps& para = *s->para;
    int32_t next = -1;
    while (s->nextTabIndex < para.tabCount) {
        if (TabPoints(para.tabs[s->nextTabIndex]) >= s->x + 2.0f) {
            next = int32_t(s->nextTabIndex);
            break;
        }
        ++s->nextTabIndex;
    }
    const float leftEdge = para.leftIndent / 12700.0f + s->leftBorder;
    LineRun run =
        MakeRun(kRunTab, s->position, consume ? s->cp : kNoCp, consume ? s->cp + 1 : kNoCp, s->x, 0);
    float width = 0;
    // The left indent acts as a stop of its own when it is more than 2 points ahead and nearer
    // than the next real stop. With x at 0, an indent of 36 and a stop at 72, the tab ends at 36
    // and the stop is kept for the next tab.
    if ((next < 0 || TabPoints(para.tabs[next]) > leftEdge) && leftEdge - 2.0f > s->x) {
        width = leftEdge - s->x;
    } else if (next >= 0) {
        const TabStop tab = para.tabs[next];
        run.data.tab.word = tab;
        s->nextTabIndex = uint32_t(next + 1);
        switch (TabAlign(tab)) {
            case 0:
                width = TabPoints(tab) - s->x;
                break;
            case 1:
            case 2:
            case 3:
                s->pendingTabPosition = int32_t(s->position);
                s->pendingTabWord = tab;
                s->pendingTabX = s->x;
                s->decimalCp = kNoCp;
                break;
            default:
                break;
        }
    } else {
        const float interval = s->defaultTabInterval;
        const float offset = std::max(s->lastBarPosition - s->x, 0.0f);
        // Without stops left, x goes to the next multiple of the interval. At 36, x 50 moves to
        // 72; x 71 would move just 1 point, so it goes on to 108.
        const float gap = interval - std::fmod(s->x + offset, interval);
        width = gap > 2.0f ? offset + gap : offset + gap + interval;
    }
    s->x += width;
    s->trimmedX = s->x;
    run.width = width;
    AddRun(c, run);
    // An index, not a pointer, because the vector may reallocate as more runs are added.
    s->pendingTabRun = s->pendingTabPosition >= 0 ? int32_t(c->runs->size() - 1) : -1;
    ++s->position;
    if (consume) {
        ++s->cp;
    }
}

void AdjustTab(FormatLineContext* c, LineState* s) {
    if (s->pendingTabPosition < 0 || s->pendingTabRun < 0) {
        s->pendingTabPosition = s->pendingTabRun = -1;
        s->decimalCp = kNoCp;
        return;
    }
    const float p = TabPoints(s->pendingTabWord);
    float gap = 0;
    switch (TabAlign(s->pendingTabWord)) {
        case 1:
            // Puts the middle of the text on the stop: text from 100 to 140 with a stop at 200
            // gets a gap of 80 and then spans 180 to 220.
            gap = p - (s->x + s->pendingTabX) / 2.0f;
            break;
        case 3: {
            gap = p - s->x;
            const LineRun& tab = (*c->runs)[size_t(s->pendingTabRun)];
            // The pending tab's width is still 0, so this measures where the decimal stands before
            // the shift. Without one after the tab, the text is right-aligned.
            if (s->decimalCp != kNoCp && s->decimalCp > tab.startCp && s->decimalCp < s->cp) {
                gap = p - (c->leftX + LineXFromCpCore(c, s->decimalCp, nullptr));
            }
            break;
        }
        case 2:
            gap = p - s->x;
            break;
        default:
            break;
    }
    if (gap > 0) {
        s->x += gap;
        s->trimmedX += gap;
        // The shift can push the text past the right limit; a break already found on the line
        // keeps its reason.
        if (!s->noWrap && s->x >= s->rightLimit && !IsBreakReason(c->endReason)) {
            c->endReason = kEndFull;
        }
        (*c->runs)[size_t(s->pendingTabRun)].width = gap;
    }
    s->pendingTabRun = -1;
    s->pendingTabPosition = -1;
    s->decimalCp = kNoCp;
}
