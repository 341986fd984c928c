/*
 * Sets up and tears down the context for one display line and turns a character position into an x
 * on it. InitFormatLine gives the context its run array, ReleaseLineRuns empties the array for
 * reuse, and ReleaseRunArray frees it. LineXFromCpCore walks the runs in array order, adds up the
 * widths of those that take up room and asks XInSegment for the spot inside a text run.
 */
#include "text/layout/line_layout.h"

#include "text/layout/line_segments.h"
#include "text/model/doc_record.h"
#include "text/model/pane_record.h"

#include <cstring>

namespace {

// Indexed by LineRunKind, lower classes first: highlights, then found text, the selection, the
// content that takes up width, and last the rules, underlines and marks.
constexpr uint32_t kRunClasses[kRunKindCount] = {0, 4, 3, 4, 1, 4, 3, 3, 2, 3, 3};

// These are exactly the kinds of class 3 in kRunClasses, so sorting by class and order keeps them
// in sequence and their widths still add up from left to right.
bool Advances(uint32_t kind) {
    return kind == kRunCheckbox || kind == kRunText || kind == kRunPicture || kind == kRunTab ||
           kind == kRunTagBox;
}

float EndMark(const FormatLineContext* c) {
    return IsBreakReason(c->endReason) ? kEndMarkWidth : 0.0f;
}

// x of cp inside a text segment, or false when cp lies beyond it.
bool XInSegment(const LineRun& run, int32_t cp, float x, float* result, float* rightEdge) {
    const LineSegment* segment = run.data.text.segment;
    if (!segment) {
        return false;
    }
    const int length = int(run.data.text.laidOutLength);
    int next = length;
    // Going backwards keeps next at the start of the piece after this one. With a piece at offset
    // 4 covering cps 100 to 110, cp 103 gives index 7.
    for (size_t i = segment->pieces.size(); i-- > 0;) {
        const SegmentPiece& piece = segment->pieces[i];
        if (int(piece.offset) >= length) {
            continue;
        }
        if (piece.firstCp < 0 || piece.firstCp > cp) {
            next = int(piece.offset);
            continue;
        }
        if (piece.limitCp < cp && i > 0) {
            return false;
        }
        const int index = piece.limitCp > cp ? int(piece.offset) + (cp - piece.firstCp) : next;
        *result = x + PositionOfLineSegmentIndex(&run, index);
        if (rightEdge) {
            // A piece of a single cp can hold several characters, so its right edge is where the
            // next piece starts.
            const int after = piece.limitCp - piece.firstCp == 1 ? next : index + 1;
            *rightEdge = index >= length - 1 ? x + run.width : x + PositionOfLineSegmentIndex(&run, after);
        }
        return true;
    }
    return false;
}

}  // namespace

uint32_t LineRunClass(uint32_t kind) {
    return kind < kRunKindCount ? kRunClasses[kind] : 5;
}

bool CompareLineRuns(const LineRun& a, const LineRun& b) {
    const uint32_t ca = LineRunClass(a.kind);
    const uint32_t cb = LineRunClass(b.kind);
    return ca > cb || (ca == cb && a.order > b.order);
}

bool InitFormatLine(DocRecord* doc, PaneRecord* pane, FormatLineContext* context, uint32_t flags) {
    std::vector<LineRun>* runs = new (std::nothrow) std::vector<LineRun>;
    if (!runs) {
        return false;
    }
    // This overwrites the runs pointer too, so an array the context still holds has to go through
    // ReleaseRunArray first.
    std::memset(static_cast<void*>(context), 0, sizeof *context);
    context->doc = doc;
    context->pane = pane;
    context->listCache = doc ? doc->listNumberCache : nullptr;
    context->flags = flags | (pane && pane->displayMode < 2 ? uint32_t(kDraftMode) : 0u);
    runs->reserve(10);
    context->runs = runs;
    return true;
}

void ReleaseLineRuns(FormatLineContext* context) {
    if (!context->runs) {
        return;
    }
    // Clearing the vector alone would leak the segments, which the runs hold as plain pointers.
    for (LineRun& run : *context->runs) {
        FreeLineSegment(&run);
    }
    context->runs->clear();
}

void ReleaseRunArray(FormatLineContext* context) {
    ReleaseLineRuns(context);
    delete context->runs;
    context->runs = nullptr;
}

float LineXFromCpCore(const FormatLineContext* c, int32_t cp, float* rightEdge) {
    if (!c->runs || c->runs->empty()) {
        if (rightEdge) {
            *rightEdge = EndMark(c);
        }
        return 0.0f;
    }
    float x = 0.0f;
    int32_t firstCp = kNoCp;
    bool firstSeen = false;
    for (const LineRun& run : *c->runs) {
        if (!Advances(run.kind)) {
            continue;
        }
        if (run.kind == kRunText) {
            if (!firstSeen) {
                firstCp = run.startCp < 0 ? kNoCp : run.startCp;
                firstSeen = true;
            }
            if (run.endCp > cp || run.endCp == cp) {
                float result = 0.0f;
                if (run.endCp != cp && XInSegment(run, cp, x, &result, rightEdge)) {
                    return result;
                }
            }
        } else {
            if (!firstSeen) {
                firstCp = run.startCp;
                firstSeen = true;
            }
            if (run.startCp == cp) {
                if (rightEdge) {
                    *rightEdge = x + run.width;
                }
                return x;
            }
        }
        // cp is not past this run's start, so x stays at its left edge. Runs with a negative start
        // still add their width.
        if (run.startCp >= cp && run.startCp >= 0) {
            break;
        }
        x += run.width;
    }
    if (firstSeen && firstCp > cp) {
        if (rightEdge) {
            *rightEdge = 0.0f;
        }
        return 0.0f;
    }
    if (rightEdge) {
        *rightEdge = x + EndMark(c);
    }
    return x;
}

uint8_t ShouldHighlightSelection(DocRecord*, PaneRecord*) {
    // The active highlight needs a pane flag and a document state that
    // nothing in this system sets: the selection shows inactive.
    return 23;
}
