/*
 * Turns a navigation key and its modifiers into a caret move, a longer or shorter selection, or a
 * scroll of the current pane. SelectKeyDraft makes sure there are cached lines, builds a Nav and
 * passes it to the handler for the key. Without Shift a handler places a caret through PutCaret
 * or, for page keys, just scrolls; with Shift it usually moves one end through MoveEnd. The
 * handlers share the pane's selection record and its line cache, and AutoScrollPane refills that
 * cache after scrolling because line and page moves read it straight away.
 */
#include "text/view/keyboard_navigation.h"

#include "foundation/collections/kl_array_cp.h"
#include "foundation/strings/char_types.h"
#include "text/draw/point_location.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/model/word_limits.h"
#include "text/view/found_text.h"
#include "text/view/selection_core.h"
#include "text/view/table_navigation.h"

#include <algorithm>

// When set, and the pane has a view, this does the scrolling for AutoScrollPane in place of
// ScrollVertDraft.
AutoScrollHook g_autoScrollHook = nullptr;

namespace {

// Loops over the text end at a bounded count: a damaged document must not
// hang a key press.
constexpr int kMaxSteps = 4096;

// What one key press needs, built once by MakeNav. The sel pointer refers to the pane's own
// record, so a handler's writes change the live selection at once, while range, last and
// firstVisible keep their values from the start of the press.
struct Nav {
    DocRecord* doc;
    PaneRecord* pane;
    SelectionRecord* sel;
    DocRange range;
    int32_t last;          // the last cp a caret may take
    int32_t firstVisible;  // the first one
    bool extend;
};

Nav MakeNav(DocRecord* doc, PaneRecord* pane, uint32_t modifiers) {
    Nav n{doc, pane, &pane->selection, {}, 0, 0, (modifiers & kModShift) != 0};
    GetPaneRange(doc, pane, &n.range);
    n.last = LastUsableCp(doc, pane);
    // The search begins at the start of the pane's range, so the range has to be fetched first.
    n.firstVisible = VisibleCpCore(doc, pane, n.range.start, true, true);
    return n;
}

// Equal ends alone are not enough: with a cellAnchor set, the selection is not treated as a caret.
bool IsCaret(const SelectionRecord& s) {
    return s.cellAnchor == kNoIndex && s.start == s.end;
}

bool IsCells(const SelectionRecord& s) {
    return s.firstCell != kNoIndex;
}

// With this setting on, an extension goes on moving the end recorded in activeEnd; with it off,
// the key's direction picks the end.
bool RecordsActiveEnd() {
    return g_lumovexConfig.bytes[15] != 0;
}

void PutCaret(Nav& n, int32_t cp, bool scroll, bool lineEnd) {
    SelectCpsCore(n.doc, cp, cp, scroll, lineEnd);
}

// Moves the start (or the end) of the selection to p, re-marking only the
// cps between the old and the new position.
void MoveEnd(Nav& n, bool movingStart, int32_t p) {
    SelectionRecord& s = *n.sel;
    // The caret is turned off before start or end changes, while the record still tells where it
    // stands.
    if (IsCaret(s)) {
        TurnOffSel(n.doc);
    }
    if (movingStart) {
        // The ends cannot cross: with 10 to 14 selected, moving the start to 20 stops at 14 and
        // leaves a caret. Moving it to 8 re-marks only 8 to 10.
        p = std::min(p, s.end);
        if (p != s.start) {
            MarkCps(n.doc, n.pane, std::min(p, s.start), std::max(p, s.start));
        }
        s.start = p;
    } else {
        p = std::max(p, s.start);
        if (p != s.end) {
            MarkCps(n.doc, n.pane, std::min(p, s.end), std::max(p, s.end));
        }
        s.end = p;
    }
    s.shown = s.end > s.start;
    if (s.start == s.end) {
        s.shown = 0;
        TurnOnSel(n.doc);
    }
}

// Runs after the move and compares the new ends with the old ones. If the end that was not
// recorded has changed, it becomes the active one. With none recorded, the key's direction
// decides, and a page key leaves it unset. An empty selection has no active end.
void UpdateActiveEnd(Nav& n, uint32_t key, int32_t oldStart, int32_t oldEnd) {
    SelectionRecord& s = *n.sel;
    if (s.start == s.end) {
        s.activeEnd = kNoActiveEnd;
        return;
    }
    if (s.activeEnd == 0) {
        if (s.end != oldEnd) {
            s.activeEnd = 1;
        }
    } else if (s.activeEnd == 1) {
        if (s.start != oldStart) {
            s.activeEnd = 0;
        }
    } else if (key == kKeyDown || key == kKeyRight || key == kKeyEnd) {
        s.activeEnd = 1;
    } else if (key == kKeyLeft || key == kKeyUp || key == kKeyStart) {
        s.activeEnd = 0;
    }
}

void BringMovingEndIntoView(Nav& n, uint32_t key) {
    const SelectionRecord& s = *n.sel;
    int32_t cp = s.activeEnd == 1 ? s.end : s.start;
    const bool backwardKey = key == kKeyLeft || key == kKeyUp || key == kKeyPageUp || key == kKeyStart;
    // With lineEnd set, the caret belongs to the line before its cp, so the cp one back is the one
    // to show. At the start of the range there is none.
    if (backwardKey && s.lineEnd && s.start != n.range.start) {
        cp = s.start - 1;
    }
    CpLocator locator = MakeLocator(n.doc, cp);
    locator.pane = n.pane;
    IsLocationVisible(&locator, nullptr, true);
}

// Whether the moving end of an extension is the start.
bool MovingStart(const Nav& n, bool leftward) {
    // With 10 to 14 selected and the end recorded as active, a plain Shift+Left aims the end at
    // 13; without the record it aims the start at 9.
    if (RecordsActiveEnd() && (n.sel->activeEnd == 0 || n.sel->activeEnd == 1)) {
        return n.sel->activeEnd == 0;
    }
    return leftward;
}

bool StartsRealWord(DocRecord* doc, int32_t cp) {
    const char16_t c = CharacterAt(doc, cp);
    // At either mark the knot found there decides: links, pictures, tags and variables count as
    // words, and other knots are passed over like punctuation.
    if (c == kBeginMark || c == kParaMark) {
        KnotRecord knot;
        FetchKnot(doc, cp, &knot);
        const uint32_t type = knot.entryIndex >= 0 ? knot.entry.knotType : kKnotNone;
        return type == kKnotLink || type == kKnotPicture || type == kKnotTag || type == kKnotVariable;
    }
    const CharType t = TypeOfChar(c);
    return t == CharType::UpperCase || t == CharType::LowerCase || t == CharType::Digit || c == u'_';
}

// Steps back from word start to word start until one begins with a letter, a digit, an underscore
// or a knot that counts as a word, so blanks and punctuation are passed over. Gives floor when
// there is none.
int32_t StartOfRealText(Nav& n, int32_t cp, int32_t floor) {
    for (int i = 0; i < kMaxSteps; ++i) {
        if (cp <= floor) {
            return floor;
        }
        const int32_t start = WordStart(n.doc, n.pane, cp);
        if (start <= floor) {
            return floor;
        }
        if (StartsRealWord(n.doc, start)) {
            return start;
        }
        // Going one below the smaller value makes cp fall on every round, whatever WordStart
        // answers.
        cp = std::min(start, cp) - 1;
    }
    return floor;
}

// Tries the word around cp first, then those that follow. An end at or before cp is rejected, so a
// caret already at the end of a word goes on to the next one. Gives ceiling when no word is found.
int32_t EndOfRealText(Nav& n, int32_t cp, int32_t ceiling) {
    int32_t from = WordStart(n.doc, n.pane, cp);
    for (int i = 0; i < kMaxSteps && from < ceiling; ++i) {
        const int32_t end = WordLimit(n.doc, n.pane, std::max(from, cp), false);
        if (end > cp && StartsRealWord(n.doc, from)) {
            return std::min(end, ceiling);
        }
        const int32_t next = WordLimit(n.doc, n.pane, std::max(from, cp), true);
        // Without progress the same word would be tried until kMaxSteps ran out, so the search
        // ends at ceiling.
        if (next <= from) {
            break;
        }
        from = next;
    }
    return ceiling;
}

// ---- Left and right

void GrowToWords(Nav& n, bool right) {
    SelectionRecord& s = *n.sel;
    int32_t start = s.start;
    int32_t end = s.end;
    // Both ends go outward to word limits: the one on the key's side reaches for a further word,
    // the other just completes the word it is in.
    if (right) {
        start = WordStart(n.doc, n.pane, start);
        end = EndOfRealText(n, end, n.last);
    } else {
        start = StartOfRealText(n, start, n.firstVisible);
        // Asking from end - 1 lets an end already on a word limit stay there; asking from end
        // itself could take in the next word.
        const int32_t limit = WordLimit(n.doc, n.pane, std::max(end - 1, n.firstVisible), true);
        end = limit >= end ? limit : WordLimit(n.doc, n.pane, end, true);
    }
    end = std::min(end, n.last);
    s.unit = kUnitWord;
    if (start == s.start && end == s.end) {
        return;
    }
    SelectCpsCore(n.doc, start, end, true, false);
    // Set again so that the word unit holds whatever SelectCpsCore leaves in the record;
    // ExtendHorizontal reads it on the next press.
    n.sel->unit = kUnitWord;
    if (right) {
        n.sel->activeEnd = 1;
    }
}

int32_t SentenceMove(Nav& n, bool right, bool* nothing) {
    const SelectionRecord& s = *n.sel;
    *nothing = false;
    if (right) {
        return SentenceLimit(n.doc, s.end);
    }
    if (s.start <= n.firstVisible) {
        *nothing = true;
        return s.start;
    }
    const int32_t p = SentenceStart(n.doc, s.start);
    // A start already at the head of its sentence goes to the sentence before, found from the cp
    // just ahead of it.
    return p < s.start ? p : SentenceStart(n.doc, s.start - 1);
}

int32_t LineEndMove(Nav& n, bool right) {
    const SelectionRecord& s = *n.sel;
    DocRange table;
    const int32_t cp = right ? s.end : s.start;
    if (CpIsWithinKnot(n.doc, cp, kKnotTable, &table)) {
        int32_t edge = kNoCp;
        const int32_t p = LineEdgeInTable(n.doc, n.pane, cp, table, &edge, right ? 2 : 0);
        // When the table gives no edge, or the cp is already on it, the move goes to the table's
        // own end or start.
        if (p == cp || p < 0) {
            return right ? table.end : table.start;
        }
        return p;
    }
    if (right) {
        int32_t p = DraftLineStart(n.doc, n.pane, cp, kLineTextEnd);
        // A cp already at the end of its line's text goes on to the end of the next line.
        if (p <= cp && cp < n.last) {
            p = DraftLineStart(n.doc, n.pane, cp + 1, kLineTextEnd);
        }
        return p < 0 ? cp : std::min(p, n.last);
    }
    int32_t p = DraftLineStart(n.doc, n.pane, cp, kLineStartOfCp);
    // A cp already at a line start goes to the line before. With lines starting at 20 and 40, a cp
    // of 40 gives 40, so the second call asks for 39 and gets 20.
    if (p == cp && cp > n.range.start) {
        p = DraftLineStart(n.doc, n.pane, cp - 1, kLineStartOfCp);
    }
    return p < 0 ? cp : std::max(p, n.range.start);
}

bool IsParagraphStart(Nav& n, int32_t cp) {
    DocRange para;
    FetchParaProps(n.doc, n.pane, cp, &para, nullptr);
    return FirstVisibleCpInPara(n.doc, n.pane, para.start) == cp;
}

void PlainHorizontal(Nav& n, bool right, uint32_t modifiers) {
    SelectionRecord& s = *n.sel;
    const bool word = modifiers & kModCommand;
    if (!right) {
        if (IsCaret(s) && s.start <= n.firstVisible) {
            return;
        }
        if (IsCells(s)) {
            CollapseColumnSelection(n.doc, true);
            return;
        }
        // Only a caret steps; a selection collapses to its near edge. With 10 to 14 selected, Left
        // aims at 10, while a caret at 10 aims at 9.
        int32_t cp = IsCaret(s) ? s.start - 1 : s.start;
        if (word) {
            cp = StartOfRealText(n, cp, n.firstVisible);
            // SafeMoveCp may shift the cp off the word start just found, so the word start is
            // looked up once more.
            cp = SafeMoveCp(n.doc, cp, kNoCp, kMoveBackward);
            cp = StartOfRealText(n, cp, n.firstVisible);
        }
        PutCaret(n, SafeMoveCp(n.doc, cp, kNoCp, kMoveBackward | kMoveKeepParaMarks), true, false);
        return;
    }
    if (IsCaret(s) && s.start >= n.last) {
        return;
    }
    if (!IsCaret(s) && !IsCells(s) && s.end >= n.last) {
        PutCaret(n, n.last, true, false);
        return;
    }
    if (IsCells(s)) {
        CollapseColumnSelection(n.doc, false);
        return;
    }
    int32_t cp = IsCaret(s) ? s.end + 1 : s.end;
    if (word) {
        cp = EndOfRealText(n, s.end, n.last);
    }
    PutCaret(n, SafeMoveCp(n.doc, cp, kNoCp, kMoveKeepParaMarks), true, false);
}

void ExtendHorizontal(Nav& n, bool right, uint32_t modifiers) {
    SelectionRecord& s = *n.sel;
    // The first Command press rounds both ends to words. If that changes nothing, GrowToWords has
    // still set the word unit, so the code below moves one end by a word in the same press.
    if ((modifiers & kModCommand) && s.unit != kUnitWord) {
        const int32_t oldStart = s.start;
        const int32_t oldEnd = s.end;
        GrowToWords(n, right);
        if (s.start != oldStart || s.end != oldEnd) {
            return;
        }
    }
    const bool movingStart = MovingStart(n, !right);
    const int32_t moving = movingStart ? s.start : s.end;
    if (!right && movingStart && moving <= n.firstVisible) {
        return;
    }
    if (right && s.end > n.last) {
        return;
    }
    int32_t p = right ? moving + 1 : moving - 1;
    // The unit comes from the record, not from the modifiers, so a selection begun by words goes
    // on by words after Command is released. Leftward moves start one cp back, or a moving end
    // already at a word start would stay there.
    if (s.unit == kUnitWord) {
        p = right ? EndOfRealText(n, moving, n.last) : StartOfRealText(n, p, n.firstVisible);
    } else if (s.unit == kUnitSentence) {
        if (right) {
            p = SentenceLimit(n.doc, moving);
        } else {
            p = SentenceStart(n.doc, p);
        }
    }
    p = right ? SafeMoveCp(n.doc, std::min(p, n.last), kNoCp, kMoveToEnd | kMoveKeepParaMarks)
              : SafeMoveCp(n.doc, p, kNoCp, kMoveBackward);
    MoveEnd(n, movingStart, p);
}

void HorizontalKey(Nav& n, bool right, uint32_t modifiers) {
    const bool option = modifiers & kModOption;
    const bool control = modifiers & kModControl;
    if (!option && !control) {
        if (n.extend) {
            ExtendHorizontal(n, right, modifiers);
        } else {
            PlainHorizontal(n, right, modifiers);
        }
        return;
    }
    int32_t p;
    // Control goes by sentences and Option to the edge of the line; Control wins when both are
    // down.
    if (control) {
        bool nothing = false;
        p = SentenceMove(n, right, &nothing);
        if (nothing) {
            return;
        }
        n.sel->unit = kUnitSentence;
    } else {
        p = LineEndMove(n, right);
    }
    if (n.extend) {
        // The key's direction alone picks the end here, without asking activeEnd. The unit is put
        // back so that it comes through the move unchanged.
        const int32_t unit = n.sel->unit;
        MoveEnd(n, !right, right ? std::min(p, n.last) : p);
        n.sel->unit = unit;
        return;
    }
    if (!right) {
        PutCaret(n, SafeMoveCp(n.doc, p, n.sel->start, kMoveBackward | kMoveKeepParaMarks), true, false);
        return;
    }
    const int32_t caret =
        SafeMoveCp(n.doc, std::min(p, n.last), kNoCp, option ? uint32_t{kMoveKeepParaMarks} : 0u);
    // A cp where a line wraps is both the end of one line and the start of the next. The flag
    // keeps the caret on the line just finished, except at a paragraph's first visible cp or the
    // last usable cp.
    PutCaret(n, caret, true, !IsParagraphStart(n, caret) && caret < n.last);
}

// ---- Down and up

// The locator for the display line of the selection's moving end, scrolled
// into view; false when it cannot be shown.
bool FindSelectionLine(Nav& n, bool ofStart, CpLocator* locator) {
    const SelectionRecord& s = *n.sel;
    int32_t cp;
    int32_t back;
    if (ofStart) {
        // The line is looked up by the cp before the caret when lineEnd is set; the caret's own cp
        // is put back into the locator once the line is known.
        cp = IsCaret(s) && s.lineEnd ? s.start - 1 : s.start;
        back = s.start;
    } else if (IsCaret(s)) {
        cp = s.lineEnd ? s.start - 1 : s.start;
        back = s.start;
    } else {
        // The end is exclusive. With 10 to 20 selected and a line starting at 20, asking for 20
        // would find the line below the selection, so 19 is asked for.
        cp = std::max(s.end - 1, s.start);
        back = cp;
    }
    *locator = MakeLocator(n.doc, std::max(cp, n.range.start));
    locator->pane = n.pane;
    IsLocationVisible(locator, nullptr, true);
    if (locator->lineIndex == kNoIndex) {
        return false;
    }
    locator->cp = back;
    return true;
}

LineCacheEntry LineAt(const PaneRecord* pane, int64_t index) {
    LineCacheEntry entry{};
    pane->lines->getEntry(&entry, index);
    return entry;
}

int32_t ParagraphMove(Nav& n, bool down, int32_t moving) {
    DocRange para;
    if (down) {
        int32_t cp = moving;
        for (int i = 0; i < kMaxSteps; ++i) {
            FetchParaProps(n.doc, n.pane, cp, &para, nullptr);
            // Stops at the first paragraph whose last cp lies past the selection's end. With
            // paragraphs 0 to 20 and 20 to 35, a caret at 5 goes to 19, and from 19 the next press
            // goes to 34.
            if (para.end - 1 > n.sel->end || para.end >= n.range.end) {
                break;
            }
            cp = para.end;
        }
        return std::min(para.end - 1, n.last);
    }
    FetchParaProps(n.doc, n.pane, moving, &para, nullptr);
    int32_t start = FirstVisibleCpInPara(n.doc, n.pane, para.start);
    // Already at the paragraph's first visible cp, so the move goes to the paragraph before, if
    // the range has one.
    if (start >= moving && para.start > n.range.start) {
        FetchParaProps(n.doc, n.pane, para.start - 1, &para, nullptr);
        start = FirstVisibleCpInPara(n.doc, n.pane, para.start);
    }
    return std::max(start, n.range.start);
}

// The cp at x on the next (previous) cached line that passes the moving
// end, scrolling by lines where the cache ends.
bool LineMove(Nav& n, bool down, CpLocator* locator, double x, int32_t moving, int32_t* p) {
    KLArrayCP* lines = n.pane->lines;
    for (int i = 0; i < kMaxSteps; ++i) {
        int64_t index = locator->lineIndex;
        // Kept because a scroll can change the cached lines and their indices; the line is found
        // again by this cp.
        const int32_t lineCp = lines->cpAtIndex(index);
        if (down && index + 1 >= lines->count()) {
            // The position one past the last line tells where the cached text ends. If that is the
            // end of the range there is nothing to scroll to, and the move ends at the last usable
            // cp.
            if (lines->cpAtIndex(lines->count()) >= n.range.end) {
                *p = n.last;
                locator->lineEnd = 0;
                return true;
            }
            AutoScrollPane(n.doc, n.pane, kKeyDown, true);
            index = lines->indexOfCpSafe(lineCp);
            if (index < 0 || index >= lines->count() || index + 1 >= lines->count()) {
                return false;
            }
        } else if (!down && index == 0) {
            if (lineCp <= n.firstVisible || lineCp <= n.range.start) {
                *p = n.firstVisible;
                locator->lineEnd = 0;
                return true;
            }
            AutoScrollPane(n.doc, n.pane, kKeyUp, true);
            index = lines->indexOfCpSafe(lineCp);
            if (index <= 0 || index >= lines->count()) {
                return false;
            }
        }
        const int64_t next = down ? index + 1 : index - 1;
        const LineCacheEntry entry = LineAt(n.pane, next);
        // The index advances on every round, so a line that gives no cp beyond the moving end is
        // passed and the next one tried. The line's own x is taken off, since the lookup works
        // from the start of the line.
        locator->lineIndex = uint32_t(next);
        *p = CpFromLineX(locator, lines, false, x - entry.x, entry.height / 2);
        if (*p < 0) {
            return false;
        }
        if (down ? *p > moving : *p < moving) {
            return true;
        }
    }
    return false;
}

void VerticalKey(Nav& n, bool down, uint32_t modifiers, bool noTable) {
    SelectionRecord& s = *n.sel;
    const bool word = modifiers & kModCommand;
    const bool recorded = RecordsActiveEnd() && n.extend && !word && !IsCaret(s);
    // Without a recorded end, Down leaves from the end of the selection and Up from its start. A
    // recorded end overrides this only while a non-empty selection is extended without Command.
    const bool ofStart = down ? recorded && s.activeEnd == 0 : !(recorded && s.activeEnd == 1);
    CpLocator locator;
    if (!FindSelectionLine(n, ofStart, &locator)) {
        return;
    }
    const int32_t moving = ofStart || IsCaret(s) ? s.start : s.end;
    if (IsCaret(s)) {
        TurnOffSel(n.doc);
    }
    int32_t p;
    if (word) {
        p = ParagraphMove(n, down, moving);
        locator.lineEnd = 0;
    } else {
        const double lineX = LineAt(n.pane, locator.lineIndex).x;
        PointRect rect{lineX, 0, 0, 0};
        locator.cp = moving;
        // Measured from the moving end on each press; no column is stored here between presses.
        const double x = XAndWidthForCp(&locator, moving, &rect);
        DocRange table;
        if (!noTable && CpIsWithinKnot(n.doc, moving, kKnotTable, &table)) {
            locator.cp = moving;
            p = FindUpOrDownInTable(&locator, table, down ? kKeyDown : kKeyUp, modifiers, x - lineX);
            if (p < 0) {
                return;
            }
        } else if (!LineMove(n, down, &locator, x, moving, &p)) {
            // No line was found, so the caret turned off above is shown again where it was.
            if (IsCaret(s)) {
                TurnOnSel(n.doc);
            }
            return;
        }
    }
    if (!n.extend) {
        // No scrolling is asked for here, because SelectKeyDraft brings the caret into view after
        // this handler returns.
        PutCaret(n, SafeMoveCp(n.doc, p, kNoCp, kMoveKeepParaMarks), false, locator.lineEnd);
        TurnOnSel(n.doc);
        return;
    }
    if (s.unit == kUnitWord) {
        // Going down, the limit is asked from p - 1, so a p that already ends a word does not take
        // in the next one.
        p = down ? WordLimit(n.doc, n.pane, std::max(p - 1, n.range.start), true)
                 : WordStart(n.doc, n.pane, p);
    }
    p = SafeMoveCp(n.doc, p, kNoCp, down ? kMoveToEnd : kMoveBackward);
    MoveEnd(n, ofStart, std::min(p, n.last));
}

// ---- Pages and ends

void PageKey(Nav& n, bool down) {
    SelectionRecord& s = *n.sel;
    // Without Shift the page scrolls and the selection stays as it is.
    if (!n.extend) {
        n.doc->scrollHint = down ? 2 : 1;
        AutoScrollPane(n.doc, n.pane, down ? kKeyPageDown : kKeyPageUp, true);
        return;
    }
    KLArrayCP* lines = n.pane->lines;
    if (lines->count() == 0) {
        CalculateLines(n.doc, n.pane, nullptr);
    }
    if (down) {
        int32_t p = SafeMoveCp(n.doc, std::min(lines->maxCp(), n.last), kNoCp, kMoveToEnd);
        // The end first goes to the bottom of the lines shown. If it is already there, the pane
        // scrolls a page; if it lies further down, the pane first scrolls to it. The loop stops
        // once the shown text reaches past the end, or after 64 rounds.
        for (int i = 0; i < 64 && p <= s.end && lines->maxCp() < n.range.end; ++i) {
            const int32_t shownEnd = lines->maxCp();
            if (p == s.end) {
                AutoScrollPane(n.doc, n.pane, kKeyPageDown, true);
            } else {
                ScrollVertDraft(n.doc, n.pane, s.end, kScrollToCp);
                CalculateLines(n.doc, n.pane, nullptr);
            }
            p = SafeMoveCp(n.doc, std::min(lines->maxCp(), n.last), kNoCp, kMoveToEnd);
            if (lines->maxCp() == shownEnd) {
                break;  // the view did not move
            }
        }
        MoveEnd(n, false, std::min(p, n.last));
        return;
    }
    const int32_t first = lines->count() > 0 ? lines->cpAtIndex(0) : n.pane->firstVisibleCp;
    // Taken before the scroll, so the start goes to the first line that was shown when the key was
    // pressed, not to the top of the new page.
    const int32_t p = SafeMoveCp(n.doc, first, kNoCp, kMoveBackward | kMoveKeepParaMarks);
    if (p != s.start) {
        AutoScrollPane(n.doc, n.pane, kKeyPageUp, true);
        MoveEnd(n, true, p);
    }
}

void EndKey(Nav& n, bool toEnd) {
    // The offset is cleared and the draft trashed before the jump, so that it does not start from
    // a layout made with the old offset.
    if (n.pane->partialOffset != 0) {
        n.pane->partialOffset = 0;
        TrashDraft(n.doc, n.pane, false);
    }
    SelectionRecord& s = *n.sel;
    if (!n.extend) {
        PutCaret(n, toEnd ? n.last : n.range.start, true, false);
        return;
    }
    if (toEnd) {
        const int32_t p = SafeMoveCp(n.doc, n.range.end, kNoCp, kMoveToEnd);
        if (p != s.end) {
            MoveEnd(n, false, std::min(p, n.last));
        }
        // Set even when the end did not move, so the next extension carries on from here.
        // UpdateActiveEnd clears it again if the selection is empty.
        s.activeEnd = 1;
    } else {
        const int32_t p = SafeMoveCp(n.doc, n.range.start, kNoCp, kMoveBackward | kMoveKeepParaMarks);
        if (p != s.start) {
            MoveEnd(n, true, p);
        }
        s.activeEnd = 0;
    }
}

// A scroll that kept the lines still shown leaves the lines it uncovered to
// the next drawing; the moves that scrolled need them now.
void FillLinesToViewBottom(DocRecord* doc, PaneRecord* pane) {
    KLArrayCP* lines = pane->lines;
    const int64_t count = lines->count();
    if (count == 0) {
        CalculateLines(doc, pane, nullptr);
        return;
    }
    LineCacheEntry last{};
    lines->getEntry(&last, count - 1);
    const PointRect view = VisibleRectOf(pane);
    const double bottom = view.y + view.height;
    double top = last.top + last.height;
    int32_t cp = lines->cpAtIndex(count);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    // Nothing to add when the cached lines already reach the bottom of the view or the end of the
    // text.
    if (top >= bottom || cp >= range.end) {
        return;
    }
    FormatLineContext context;
    if (!InitFormatLine(doc, pane, &context, kLayoutForCache | kKeepRuns)) {
        return;
    }
    // New lines begin at cp and top, just after and just below the last cached line, so the lines
    // already there are kept.
    DrawNewLines(bottom, doc, pane, &context, &cp, &top, false);
    ReleaseRunArray(&context);
}

}  // namespace

void AutoScrollPane(DocRecord* doc, PaneRecord* pane, int32_t direction, bool vertical) {
    // The hook handles both axes; without it only vertical scrolling is done. The handlers above
    // pass their key codes as the direction.
    if (g_autoScrollHook && pane->view) {
        g_autoScrollHook(pane->view, direction, vertical);
    } else if (vertical) {
        switch (direction) {
            case 0:
            case 2:
                ScrollVertDraft(doc, pane, 1, kScrollByLine);
                break;
            case 1:
            case 3:
                ScrollVertDraft(doc, pane, -1, kScrollByLine);
                break;
            case 4:
                ScrollVertDraft(doc, pane, 1, kScrollByPage);
                break;
            case 5:
                ScrollVertDraft(doc, pane, -1, kScrollByPage);
                break;
            default:
                // An unlisted direction has scrolled nothing, so the line cache is left alone.
                return;
        }
    }
    FillLinesToViewBottom(doc, pane);
}

void SelectKeyDraft(DocRecord* doc, uint32_t key, uint32_t modifiers, bool noTable) {
    PaneRecord* pane = doc ? CurrentPane(doc) : nullptr;
    if (!pane || key > kKeyStart) {
        return;
    }
    // The handlers look lines up by index and by cp, so an empty cache is filled before any of
    // them runs.
    if (pane->lines->count() == 0) {
        CalculateLines(doc, pane, nullptr);
    }
    // Page keys keep the find highlights; the other keys clear them, even when the caret then does
    // not move.
    if (key != kKeyPageDown && key != kKeyPageUp) {
        InvalidateFindResults(doc);
    }
    Nav n = MakeNav(doc, pane, modifiers);
    // Copied before the dispatch, because the handlers write to this same record and
    // UpdateActiveEnd needs the ends as they were.
    const int32_t oldStart = n.sel->start;
    const int32_t oldEnd = n.sel->end;
    switch (key) {
        case kKeyLeft:
        case kKeyRight:
            HorizontalKey(n, key == kKeyRight, modifiers);
            break;
        case kKeyDown:
        case kKeyUp:
            if (modifiers & kModOption) {
                EndKey(n, key == kKeyDown);
            } else {
                VerticalKey(n, key == kKeyDown, modifiers, noTable);
            }
            break;
        case kKeyPageDown:
        case kKeyPageUp:
            PageKey(n, key == kKeyPageDown);
            break;
        default:
            EndKey(n, key == kKeyEnd);
            break;
    }
    if (n.extend) {
        UpdateActiveEnd(n, key, oldStart, oldEnd);
    }
    // A page key without Shift has only scrolled, and the caret may now be out of view; bringing
    // it back would undo the scroll.
    if (!n.extend && (key == kKeyPageDown || key == kKeyPageUp)) {
        return;
    }
    BringMovingEndIntoView(n, key);
}
