/*
 * Chooses the cursor in two steps: the point is located in the document, then the knot at the
 * located cp is looked up. Points off the lines are settled before any knot is fetched, and the
 * locator's own flags count last.
 */
#include "text/view/cursor_shape.h"

#include "text/draw/point_location.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"

Qt::CursorShape CursorShapeAt(DocRecord* doc, PaneRecord* pane, double x, double y, bool locked,
                              CpLocator* out) {
    CpLocator l = MakeLocator(doc, kNoCp);
    l.pane = pane;
    l.insideCharacter = 1;
    LocatePointInDoc(&l, kLocateForMouse, x, y);
    // Copied before the early returns, so the caller gets the location whichever shape is chosen.
    if (out) {
        *out = l;
    }
    if (l.code == kPointBelowLines) {
        return Qt::IBeamCursor;
    }
    if (l.code != kPointOnLine || l.cp < 0) {
        return Qt::ArrowCursor;
    }
    KnotRecord knot;
    FetchKnot(doc, l.cp, &knot);
    const uint32_t type = knot.entryIndex >= 0 ? knot.entry.knotType : kKnotNone;
    switch (type) {
        case kKnotCheckbox:
            return Qt::ArrowCursor;
        case kKnotLink:
            // A cp past the link's start is enough; at the start itself the point is also tested
            // against the link's rectangle.
            if (l.cp > knot.range.start ||
                PointInCpsRect(doc, pane, knot.range.start, knot.range.end, x, y)) {
                return Qt::PointingHandCursor;
            }
            return Qt::IBeamCursor;
        case kKnotPicture:
        case kKnotTag:
            return PointInCpsRect(doc, pane, knot.range.start, knot.range.end, x, y) ? Qt::ArrowCursor
                                                                                     : Qt::IBeamCursor;
        case kKnotRow:
            return !locked && l.resizeColumn != kNoIndex && l.resizeColumn != uint32_t(-2) ? Qt::SplitHCursor
                                                                                           : Qt::IBeamCursor;
        case kKnotVariable:
            // The mask drops the bit of value 8, so a link variable matches with or without it.
            if ((knot.entry.value & ~uint32_t(8)) == kLinkVariable) {
                return Qt::PointingHandCursor;
            }
            break;
        default:
            break;
    }
    if (l.onCheckbox || l.onGeneratedText) {
        return Qt::ArrowCursor;
    }
    return Qt::IBeamCursor;
}
