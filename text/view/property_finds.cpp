/*
 * Selects the next stretch of text whose properties equal those held in the shared find state.
 * FindProperties walks the scan range run by run; PropertiesMatch tests the run at a cp and also
 * reports where the following one starts, which drives the walk. The first match is extended over
 * matching neighbours and then selected in the current pane. When nothing matches or the stop flag
 * is set during the search, the selection stays unchanged.
 */
#include "text/view/property_finds.h"

#include "text/model/doc_record.h"
#include "text/model/find_state.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/range_replacement.h"
#include "text/view/selection_core.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the run (or paragraph) at cp matches the find state's record;
// *next becomes the end of what was tested.
bool PropertiesMatch(DocRecord* doc, int32_t cp, int32_t* next) {
    const FindState& state = FindState::shared();
    DocRange run;
    PropsRecord props;
    bool match = false;
    if (state.findType == kFindParaProps) {
        FetchParaProps(doc, nullptr, cp, &run, &props);
        match = std::memcmp(&props.para, &state.findProps.para, sizeof(ParaProps)) == 0;
    } else {
        FetchCharProps(doc, cp, &run, &props);
        match = state.findType == kFindCharStyle
                    ? props.character.style == state.findProps.character.style
                    : std::memcmp(&props.character, &state.findProps.character, sizeof(CharProps)) == 0;
    }
    *next = std::max(run.end, cp + 1);
    return match;
}

bool Stopped(const bool* stop) {
    return stop && *stop;
}

}  // namespace

bool FindProperties(DocRecord* doc, bool fromStart, const bool* stop) {
    const FindState& state = FindState::shared();
    PaneRecord* pane = CurrentPane(doc);
    DocRange scan;
    GetScanRange(doc, fromStart, &scan);
    scan.start = std::min(VisibleCpCore(doc, pane, scan.start, true, false), scan.end);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    const int32_t firstStart = scan.start;
    bool wrapped = false;
    int32_t cp = scan.start;
    int32_t next = cp;
    for (;;) {
        if (Stopped(stop)) {
            return false;
        }
        // After wrapping, the search ends where it first began, so no run before that point is
        // tested twice.
        if (wrapped && cp >= firstStart) {
            return false;
        }
        if (cp >= scan.end) {
            if (!(state.findOptions & kFindWrap) || wrapped) {
                return false;
            }
            wrapped = true;
            cp = paneRange.start;
            continue;
        }
        if (PropertiesMatch(doc, cp, &next)) {
            break;
        }
        cp = next;
    }
    DocRange found{doc, cp, next};
    // With matching runs 10 to 15 and 15 to 22 and a differing one after them, found becomes 10 to
    // 22. A failed test still changes next, but found.end moves only on a match.
    while (found.end < scan.end && PropertiesMatch(doc, found.end, &next)) {
        found.end = next;
    }
    found.end = std::min(found.end, scan.end);
    if (state.findType == kFindParaProps) {
        ExpandDocRange(&found, 1);
    }
    SelectCpsCore(doc, found.start, found.end, true);
    return true;
}
