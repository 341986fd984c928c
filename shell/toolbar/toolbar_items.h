#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>

class KLImage;
class QWidget;

// Identifiers with a meaning of their own in every item table.
inline constexpr char kToolbarFlexibleSpaceItem[] = "NSToolbarFlexibleSpaceItem";
inline constexpr char kToolbarSpaceItem[] = "NSToolbarSpaceItem";
inline constexpr char kToolbarPrintItem[] = "NSToolbarPrintItem";

// The drag type of toolbar items and the value that stands for the default set.
inline constexpr char kToolbarDragType[] = "KLToolbar.drag";
inline constexpr char kToolbarDefaultSetDrag[] = "-default-";

// Class names of the view items the toolbar makes itself.
inline constexpr char kSegmentsItemClass[] = "KLToolbarSegments";
inline constexpr char kSearchFieldItemClass[] = "NSSearchField";
inline constexpr char kPopUpButtonItemClass[] = "NSPopUpButton";

struct ToolbarItemSize {
    double width = 0;
    double height = 0;
};

// One constant entry of a delegate's item table. The table is static data
// that outlives every toolbar; strings are UTF-8 literals or null.
struct ToolbarItemRecord {
    const char* guid;
    const char* imageOrClass;  // icon item: image name; view item: class name
    const char* label;
    const char* paletteLabel;
    const char* actionName;
    const char* toolTip;
    int64_t tag;
    ToolbarItemSize size;  // width 0: icon item or space; else a view item
    int64_t option;        // segmented control: 0 momentary, 1 radio, 2 toggles
    uint8_t flag1;         // segments: round caps; pop-up: pulls down; search: sends each keystroke
    uint8_t flag2;         // search: sends only the whole string
};

// Text fields of a record as strings; null for a missing field.
inline QString ItemText(const char* field) {
    return field ? QString::fromUtf8(field) : QString();
}
bool ItemGuidEquals(const ToolbarItemRecord* item, const QString& guid);
// The fixed or the flexible space, which may stand in a toolbar many times.
bool IsSpaceGuid(const QString& guid);

enum ToolType : int32_t {
    kToolEmpty = 0,
    kToolFlexibleSpace = 1,
    kToolIcon = 2,
    kToolSpace = 3,
    kToolView = 4,
};

// One live tool: a plain record copied whole between lists. An icon or space
// tool points at its image in the process-wide cache; a view tool holds a
// counted reference to its view (and to its customising picture).
struct ToolbarToolRecord {
    const ToolbarItemRecord* item;
    void* toolObject;  // KLImage* for icons and spaces, QWidget* for view tools
    KLImage* alternateImage;
    KLImage* customizingImage;
    QRectF rect;  // toolbar coordinates, y downwards
    double labelWidth;
    double paletteLabelWidth;
    double x;            // left edge of the tool's cell
    const char* action;  // the item's action name; null when none
    int32_t toolType;
    uint64_t sequenceID;
    uint8_t isEnabled;
    uint8_t useAlternate;

    KLImage* image() const { return toolType == kToolView ? nullptr : static_cast<KLImage*>(toolObject); }
    QWidget* view() const { return toolType == kToolView ? static_cast<QWidget*>(toolObject) : nullptr; }
    bool isSpace() const { return toolType == kToolFlexibleSpace || toolType == kToolSpace; }
};

// Geometry of one display mode; row 0 is unused.
struct ToolbarModeSpec {
    double height;
    double spacing;
    double iconTop;
    const char* title;
};

enum ToolbarDisplayMode : uint64_t {
    kToolbarIconAndText = 1,
    kToolbarIconOnly = 2,
    kToolbarTextOnly = 3,
};

extern const ToolbarModeSpec g_modeSpecs[4];

// The mode to use for a stored or requested value: 1 to 3, else 1.
uint64_t ValidDisplayMode(int64_t mode);
