#pragma once

#include "foundation/graphics/kolor.h"
#include "tests/text/support/mini_document.h"

#include <QHash>
#include <QString>

#include <cstdint>

// The drawing fixture: a package made by the tests with one of everything a
// line can draw. Every border line style on paragraphs, cells and pictures;
// a 3 x 3 table of each border kind; a striped borderless table with a
// title row; every divider; every underline and strike-through; every tab
// leader; the characters that marks show; a half-transparent picture and a
// 300-point one; and a second topic of fixed-height lines. Text in DejaVu
// Sans 12 pt, the document's text area 500 points wide.

namespace draw_testing {

inline constexpr double kFixtureWidth = 500;
inline constexpr double kFixedLineHeight = 20;  // the second topic's exact line height
inline constexpr double kCellWidth = 100;       // every fixture table's columns
inline constexpr Kolor kFixtureLineKolor = 0x64000000;
inline constexpr Kolor kStripeKolor = 0x64FAF6F3;
inline constexpr Kolor kPictureKolor = 0x640000FF;  // the pictures' pixels: opaque red
inline constexpr double kSmallPicture = 40;
inline constexpr double kLargePicture = 300;
inline constexpr double kBorderWidth = 2;          // points, every fixture border
inline constexpr Kolor kMarkedKolor = 0x6400FFFF;  // yellow, the highlighted word's back colour
inline constexpr Kolor kOrangeKolor = 0x64C0E0FF;  // cell (1, 1) of the striped table

struct DrawFixture {
    QString path;  // the package
    // Where each element starts, by name: "para Double", "cell Dots" (the
    // table), "picture Scallops", "table Box+between", "striped", "divider
    // pyramid", "underline Word" (24 pt), "strike" (24 pt), "leader Dots",
    // "highlight" ("marked" on yellow), "white back", "bar tab" (at 150
    // points), "link" ("See " and a link to "#target"), "marks",
    // "picture half", "picture 300", "fixed".
    QHash<QString, int32_t> places;
};

// Written once per process into a temporary folder.
const DrawFixture& TheDrawFixture();
text_testing::DocPtr ReadDrawFixture();

// The border kind and line style words of the document format, in order.
const QStringList& BorderKindWords();
const QStringList& BorderLineWords();
const QStringList& DividerWordList();
const QStringList& UnderlineWords();
const QStringList& LeaderWords();

}  // namespace draw_testing
