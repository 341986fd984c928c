/*
 * Works out the marker text of a list paragraph from the list's marker definitions and the
 * paragraphs before it. The paragraph's style gives the level, the knot around it gives the list,
 * and the counters come from walking the list from its start to the paragraph. Nothing is kept
 * between calls, so the cost of a numbered marker grows with the paragraph's place in the list.
 */
#include "text/export/list_marker_text.h"

#include "foundation/format_string.h"
#include "text/export/style_parts.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/properties.h"
#include "text/model/styles.h"

#include <vector>

namespace {

constexpr uint32_t kBulletMarker = 1;
constexpr uint32_t kCheckMarker = 2;
constexpr uint32_t kNumberMarker = 3;
constexpr uint32_t kPictureMarker = 4;
constexpr uint32_t kFirstListStyleId = 21;
constexpr uint32_t kLastListStyleId = 29;

constexpr const char16_t* kNumberFormats[] = {u"%,d", u"%R",  u"%r", u"%L", u"%l", u"%i",
                                              u"%>I", u"%>a", u"%z", u"%x", u"%o", u"%b"};

QString CounterText(int32_t counter, uint32_t format) {
    // A negative counter or an unlisted format gives an empty piece; the prefix and suffix around
    // it still appear.
    if (counter < 0 || format >= std::size(kNumberFormats)) {
        return QString();
    }
    return FormatString(QStringView(kNumberFormats[format]), {counter});
}

// The levels of the list's paragraphs before paraStart, in order.
std::vector<int> EarlierLevels(DocRecord* doc, PaneRecord* pane, const DocRange& list, int32_t paraStart) {
    std::vector<int> levels;
    int32_t cp = list.start + 1;
    while (cp < paraStart && cp < list.end) {
        DocRange range;
        PropsRecord props;
        FetchParaProps(doc, pane, cp, &range, &props);
        if (range.start >= paraStart) {
            break;
        }
        // A paragraph without a list style goes in as -1, which Counters passes over.
        levels.push_back(ListLevelOfStyle(doc, props.para.style));
        // Moves on by at least one, so an empty range cannot hold the loop.
        cp = std::max(range.end, cp + 1);
    }
    return levels;
}

// 1 plus the earlier siblings on the path from the paragraph up to level 1.
std::array<int32_t, 9> Counters(const std::vector<int>& earlier, int level) {
    // Goes backwards from the paragraph. With earlier levels 0, 1, 0, 1 and level 1, the last 1
    // makes counters[1] 2, the 0 before it becomes the tracked level without being counted, and
    // the first 0 makes counters[0] 2: the marker is 2.2.
    std::array<int32_t, 9> counters;
    counters.fill(1);
    int tracked = level;
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        if (*it < 0) {
            continue;
        }
        if (*it == tracked) {
            ++counters[size_t(tracked)];
        } else if (*it < tracked) {
            tracked = *it;
        }
    }
    return counters;
}

}  // namespace

std::array<ListMarker, 9> CompletedListMarkers(const ListProps& list) {
    std::array<ListMarker, 9> markers;
    for (size_t i = 0; i < markers.size(); ++i) {
        markers[i] = list.markers[i];
        if (markers[i].type == 0) {
            // The level before is already completed, so a run of undefined levels all take the
            // same marker.
            markers[i] = i == 0 ? ListMarker{kNumberMarker, 0, 0, u'.'} : markers[i - 1];
        }
    }
    return markers;
}

int ListLevelOfStyle(const DocRecord* doc, uint32_t styleIndex) {
    StyleRecord style;
    if (!GetStyleRecord(doc, styleIndex, &style) || style.bin < kFirstListStyleId ||
        style.bin > kLastListStyleId) {
        return -1;
    }
    // Style id 23 gives level 2.
    return int(style.bin - kFirstListStyleId);
}

std::optional<QString> ListMarkerTextAt(DocRecord* doc, PaneRecord* pane, int32_t paraStart,
                                        const ParaProps& para) {
    const int level = ListLevelOfStyle(doc, para.style);
    DocRange listRange;
    if (level < 0 || !CpIsWithinKnot(doc, paraStart, kKnotList, &listRange)) {
        return std::nullopt;
    }
    KnotRecord knot;
    FetchKnot(doc, listRange.start, &knot, kKnotList);
    const PropsRecord props = ListPropsOf(doc, knot);
    const std::array<ListMarker, 9> markers = CompletedListMarkers(props.list);
    bool showAll = props.list.showAllLevels;
    bool anyNumbered = false;
    for (const ListMarker& marker : markers) {
        if (marker.type == kPictureMarker) {
            // A picture at any level leaves the whole list without text.
            return std::nullopt;
        }
        // A checkbox at any level turns off the joined form for the others.
        showAll = showAll && marker.type != kCheckMarker;
        anyNumbered = anyNumbered || marker.type == kNumberMarker;
    }
    const ListMarker& own = markers[size_t(level)];
    if (own.type == kCheckMarker) {
        return std::nullopt;
    }
    if (!showAll && (own.type == kBulletMarker || !anyNumbered)) {
        return QString(QChar(own.type == kBulletMarker && own.prefix ? own.prefix : char16_t(0x2022)));
    }
    const std::array<int32_t, 9> counters = Counters(EarlierLevels(doc, pane, listRange, paraStart), level);
    QString text;
    // Goes outwards and prepends, so level 0 ends up first; without showAll it runs once.
    for (int l = level; l >= (showAll ? 0 : level); --l) {
        const ListMarker& marker = markers[size_t(l)];
        QString piece;
        if (marker.type == kNumberMarker) {
            if (marker.prefix) {
                piece += QChar(marker.prefix);
            }
            piece += CounterText(counters[size_t(l)], marker.numberFormat);
            if (marker.suffix) {
                piece += QChar(marker.suffix);
            } else if (l < level && markers[size_t(l + 1)].type == kNumberMarker) {
                // Keeps two bare numbers apart: 1 and 2 read 1.2 rather than 12.
                piece += u'.';
            }
        } else {
            piece += QChar(marker.type == kBulletMarker && marker.prefix ? marker.prefix : char16_t(0x2022));
        }
        text.prepend(piece);
    }
    return text;
}
