/*
 * Describes the properties of the text records as constant rows, each with an id, a byte size, a
 * kind of value, an offset into its record and the words that name it. The rows form one table per
 * property kind, and a compile-time check keeps each id equal to its row's position. kTables joins
 * the tables in the order of the kind numbers, and AtomTable hands them out. AtomForDocumentKey
 * goes the other way, from a numeric key to a row, through hash maps made at its first call from
 * the rows' words and the engine vocabulary. The order of rows, words and tables is therefore
 * data.
 */
#include "shell/app/text_engine_vocabulary.h"
#include "text/model/atoms.h"

#include <QHash>

#include <array>
#include <cstddef>
#include <cstring>

// The constant atom descriptor tables, one per property kind.

namespace {

// In this and the lists below, a word's position is the value EnumAtomValueForString returns for
// it, so a word put in the middle renumbers those after it. Text that matches nothing gives 0,
// here None.
constexpr const char* kUnderlineWords[] = {"None", "Single", "Word", "Double", "Dotted", "Dashed", "Thick"};
constexpr const char* kCapsWords[] = {"none", "upper", "lower", "small", "first"};
// Paragraph and table alignment share this list, so a change to it reaches both.
constexpr const char* kAlignWords[] = {"left", "center", "justify", "right"};
constexpr const char* kChapterStartWords[] = {"page", "column", "even", "odd", "same"};
constexpr const char* kPagePositionWords[] = {"none", "tl", "tc", "tr", "ti", "to",
                                              "bl",   "bc", "br", "bi", "bo"};
// These words are labels, and some look like numbers without being their own value: "1" is value
// 0, "16" is value 9 and "2" is value 11.
constexpr const char* kNumberFormatWords[] = {"1",  "ru", "rl", "au", "al", "o",
                                              "ot", "c",  "s",  "16", "8",  "2"};
constexpr const char* kWrapWords[] = {"overlap", "underlay", "avoid",  "wider",
                                      "left",    "right",    "inside", "outside"};
constexpr const char* kAnchorWords[] = {"Margin", "Page"};
// Absolute is 3 here and in kVerticalWords too. Inside and Outside come after it, so the two lists
// give different words for value 2 (Right, Bottom) but agree on 0, 1 and 3.
constexpr const char* kHorizontalWords[] = {"Left", "Center", "Right", "Absolute", "Inside", "Outside"};
constexpr const char* kVerticalWords[] = {"Top", "Center", "Bottom", "Absolute"};
// The value is a position in this list, not a set of bits. Left (1) and Right (2) do add up to
// Left+right (3), but Left (1) and Top (4) would give 5, which is Bottom.
constexpr const char* kBorderKindWords[] = {"None",
                                            "Left",
                                            "Right",
                                            "Left+right",
                                            "Top",
                                            "Bottom",
                                            "Top+bottom",
                                            "Box",
                                            "Between",
                                            "Box+between",
                                            "Box+row1",
                                            "Box+column1",
                                            "Box+row1+column1",
                                            "Row1",
                                            "Row1box+between",
                                            "Row1+columns"};
// There is no word for "no line" here: value 0 is Single. The absence of a border is expressed by
// the kind, whose value 0 is None.
constexpr const char* kBorderLineWords[] = {"Single",   "Double",   "Dots",    "Dashes",
                                            "Serrated", "Scallops", "Gradient"};
// The order differs from kAlignWords: center is 2 here and 1 there, right is 1 here and 3 there. A
// tab's alignment value must not be looked up in the other list, or the reverse.
constexpr const char* kTabAlignWords[] = {"left", "right", "center", "decimal", "bar"};
constexpr const char* kTabLeaderWords[] = {"None", "Dots", "Hyphens", "Equals", "Line", "Thick line"};
constexpr const char* kMarkerTypeWords[] = {"undef", "bullet", "check", "#", "pic"};
constexpr const char* kVertAlignWords[] = {"vatop", "vabottom", "vacenter", "vafull"};
// The order is that of kTables, so a word's position is also the index of its table: "border" is 7
// in both, "doc" is 8. The entry at 6 holds the place of the kind that has an empty table.
constexpr const char* kPropertyKindWords[] = {"char", "para", "chap",   "frame", "table",
                                              "list", "",     "border", "doc"};

// Fills an id that names no property, so that the rows after it stay at their own positions. It
// has no word, so KeyMaps skips it, and its size of 0 and offset of 0 refer to no field.
constexpr AtomDesc None(uint8_t id) {
    return AtomDesc{id, 0, kCommandAtom, 0, nullptr, nullptr, 0, nullptr, 0, {}};
}

// Takes the word before the description, while AtomDesc stores the description, both RTF members
// and then the word. The order is switched in this one place. Swapping the two strings in a row
// would still compile, as both are plain character pointers. A null word keeps the atom out of the
// lookup by document key; the row can still be reached by its id.
constexpr AtomDesc Atom(uint8_t id, uint8_t size, uint32_t kind, uint32_t position, const char* word,
                        const char* description, const char* rtf, uint32_t rtfFormat, WordList words = {},
                        uint32_t element = 0) {
    return AtomDesc{id, size, kind, position, description, rtf, rtfFormat, word, element, words};
}

// The offsets follow the structs when a field moves, but the sizes in the rows are written by
// hand. Whoever changes a field's type must change the size, and perhaps the kind, in its row as
// well, since nothing here compares them. The cast is needed because offsetof yields a size_t and
// a row holds 32 bits.
#define CHAR_AT(field) uint32_t(offsetof(CharProps, field))
#define PARA_AT(field) uint32_t(offsetof(ParaProps, field))
#define CHAP_AT(field) uint32_t(offsetof(ChapterProps, field))
#define FRAME_AT(field) uint32_t(offsetof(FrameProps, field))
#define TABLE_AT(field) uint32_t(offsetof(TableProps, field))
#define LIST_AT(field) uint32_t(offsetof(ListProps, field))
#define BORDER_AT(field) uint32_t(offsetof(BorderProps, field))
#define DOC_AT(field) uint32_t(offsetof(DocProps, field))

// Rows 2 and 19 are commands without a field, so their offset of 0 does not mean the first member
// of CharProps. Rows 6 and 22 do have a field but no word, and therefore cannot be found by
// document key.
constexpr std::array<AtomDesc, 23> kCharAtoms = {
    None(0),
    Atom(1, 2, kIntegerAtom, CHAR_AT(style), "style", nullptr, "cs", 16),
    Atom(2, 0, kCommandAtom, 0, nullptr, nullptr, "plain", 0),
    Atom(3, 1, kFlagAtom, CHAR_AT(bold), "bold", "bold", "b", 2),
    Atom(4, 1, kFlagAtom, CHAR_AT(italic), "italic", "italic", "i", 2),
    Atom(5, 4, kEnumAtom, CHAR_AT(underline), "underline", "underline=%@", "ul", 22, kUnderlineWords),
    Atom(6, 1, kFlagAtom, CHAR_AT(linkFlag), nullptr, nullptr, nullptr, 0),
    Atom(7, 4, kEnumAtom, CHAR_AT(caps), "caps", "caps=%@", nullptr, 22, kCapsWords),
    Atom(8, 1, kFlagAtom, CHAR_AT(outline), "outline", "outline", "outl", 2),
    Atom(9, 1, kFlagAtom, CHAR_AT(strike), "strike", "strike-through", "strike", 2),
    Atom(10, 2, kSizeStepsAtom, CHAR_AT(relativeSize), "relsize", "rel. size=%@", nullptr, 22),
    Atom(11, 2, kFontIndexAtom, CHAR_AT(font), "font", "font=%@", "f", 16),
    Atom(12, 2, kQuarterPointAtom, CHAR_AT(size), "size", "size=%@ point", "fs", 22),
    Atom(13, 4, kEmuAtom, CHAR_AT(expand), "expand", "expand=%@", nullptr, 22),
    Atom(14, 4, kEmuAtom, CHAR_AT(subscript), "sub", "subscript=%@", nullptr, 22),
    Atom(15, 4, kKolorAtom, CHAR_AT(color), "color", "color=%@", "cf", 9),
    Atom(16, 4, kKolorAtom, CHAR_AT(backColor), "back", "back color=%@", "cb", 9),
    Atom(17, 1, kFlagAtom, CHAR_AT(shadow), "shadow", "shadow", "shad", 2),
    Atom(18, 1, kFlagAtom, CHAR_AT(noLink), "nolink", "no link", "lmvxnolink", 2),
    Atom(19, 2, kCommandAtom, 0, nullptr, nullptr, nullptr, 0),
    None(20),
    Atom(21, 1, kFlagAtom, CHAR_AT(noLeading), "unleaded", "no leading", "lmvxunleaded", 2),
    Atom(22, 1, kFlagAtom, CHAR_AT(shadowFlag), nullptr, nullptr, nullptr, 0),
};

// The border atoms of a record whose BorderProps sits at the offset.
constexpr AtomDesc BorderKind(uint8_t id, uint32_t at) {
    // The two offsets are added: that of the BorderProps in its record and that of the field in
    // BorderProps. This works only while the record holds its border by value. The same helper
    // serves paragraphs, frames and tables, and, with an offset of 0, a BorderProps on its own.
    return Atom(id, 4, kEnumAtom, at + BORDER_AT(kind), "btype", "%@", nullptr, 6, kBorderKindWords);
}
constexpr AtomDesc BorderLine(uint8_t id, uint32_t at) {
    return Atom(id, 4, kEnumAtom, at + BORDER_AT(line), "bline", "line=%@", nullptr, 5, kBorderLineWords);
}
// The width has an atom kind of its own, while the offset and the thickness are kEmuAtom, so code
// that switches on the kind must treat the width separately.
constexpr AtomDesc BorderWidth(uint8_t id, uint32_t at) {
    return Atom(id, 4, kBorderWidthAtom, at + BORDER_AT(width), "bwidth", "width=%@", nullptr, 7);
}
constexpr AtomDesc BorderOffset(uint8_t id, uint32_t at) {
    return Atom(id, 4, kEmuAtom, at + BORDER_AT(offset), "boff", "offset=%@", "brsp", 15);
}
// "color" and "back" are also words of character atoms, and so share a document key with them. The
// lookup stays unambiguous because there is one key map per property kind.
constexpr AtomDesc BorderColor(uint8_t id, uint32_t at) {
    return Atom(id, 4, kKolorAtom, at + BORDER_AT(lineColor), "color", "line color=%@", "brdrcf", 9);
}
constexpr AtomDesc BorderBack(uint8_t id, uint32_t at) {
    return Atom(id, 4, kKolorAtom, at + BORDER_AT(backColor), "back", "back color=%@", "cfpat", 9);
}
constexpr AtomDesc BorderThick(uint8_t id, uint32_t at) {
    return Atom(id, 4, kEmuAtom, at + BORDER_AT(thickness), "bthick", "thickness=%@", "lmvxbdrthick", 15);
}
constexpr AtomDesc BorderInner(uint8_t id, uint32_t at) {
    return Atom(id, 4, kKolorAtom, at + BORDER_AT(innerColor), "incolor", "inner color=%@", "lmvxbdrinner",
                9);
}

constexpr uint32_t kParaBorder = PARA_AT(border);

// Rows 23 and 24 point at the same tabs field, so the offset alone does not tell "no tab" from
// "tab"; the id does. The border rows are not in one block either: 25 to 30 hold the first six,
// while the thickness and the inner colour are 35 and 36. A border id can therefore not be worked
// out by adding to 25.
constexpr std::array<AtomDesc, 39> kParaAtoms = {
    None(0),
    Atom(1, 2, kIntegerAtom, PARA_AT(style), "style", nullptr, "s", 16),
    Atom(2, 0, kCommandAtom, 0, nullptr, nullptr, "pard", 0),
    Atom(3, 4, kEnumAtom, PARA_AT(align), "align", "align=%@", nullptr, 22, kAlignWords),
    Atom(4, 1, kIntegerAtom, PARA_AT(dropCap), "drop", "drop cap=%d", "dropcapli", 16),
    None(5),
    Atom(6, 1, kFlagAtom, PARA_AT(topOfPage), "pagetop", "top of page", "pagebb", 2),
    Atom(7, 1, kFlagAtom, PARA_AT(bottomOfPage), "pagebot", "bottom of page", "lmvxbotpg", 2),
    Atom(8, 1, kFlagAtom, PARA_AT(keep), "keep", "keep", "keep", 2),
    Atom(9, 1, kFlagAtom, PARA_AT(keepNext), "keepnext", "keep next", "keepn", 2),
    Atom(10, 1, kFlagAtom, PARA_AT(bigFirst), "big1", "big 1st char", "lmvxbig", 2),
    Atom(11, 1, kCharAtomChoice, PARA_AT(firstLineFormat), "format1", "1st line format=%@", nullptr, 22),
    Atom(12, 1, kFlagAtom, PARA_AT(headerTabs), "hdrtab", "header tabs", "lmvxlcrt", 2),
    None(13),
    None(14),
    Atom(15, 10, kAffixAtom, PARA_AT(prefix), "prefix", "prefix=\"%@\"", "lmvxprefix", 23),
    Atom(16, 10, kAffixAtom, PARA_AT(suffix), "suffix", "suffix=\"%@\"", "lmvxsuffix", 23),
    Atom(17, 4, kEmuAtom, PARA_AT(firstIndent), "indent1", "1st indent=%@", "fi", 15),
    Atom(18, 4, kEmuAtom, PARA_AT(leftIndent), "indentl", "left indent=%@", "li", 15),
    Atom(19, 4, kEmuAtom, PARA_AT(rightIndent), "indentr", "right indent=%@", "ri", 15),
    Atom(20, 4, kEmuAtom, PARA_AT(spaceBefore), "before", "space before=%@", "sb", 15),
    Atom(21, 4, kEmuAtom, PARA_AT(spaceAfter), "after", "space after=%@", "sa", 15),
    Atom(22, 4, kLineHeightAtom, PARA_AT(height), "height", "height=%@", "sl", 15),
    Atom(23, 4, kTabStopAtom, PARA_AT(tabs), "tabdel", "no tab [%@ %@%@]", nullptr, 22),
    Atom(24, 4, kTabStopAtom, PARA_AT(tabs), "tab", "tab [%@ %@%@]", nullptr, 22),
    BorderKind(25, kParaBorder),
    BorderLine(26, kParaBorder),
    BorderWidth(27, kParaBorder),
    BorderOffset(28, kParaBorder),
    BorderColor(29, kParaBorder),
    BorderBack(30, kParaBorder),
    None(31),
    Atom(32, 4, kCommandAtom, 0, nullptr, nullptr, nullptr, 22),
    None(33),
    Atom(34, 1, kFlagAtom, PARA_AT(noSpelling), "nospell", "no spelling", "noproof", 2),
    BorderThick(35, kParaBorder),
    BorderInner(36, kParaBorder),
    Atom(37, 4, kMultipleAtom, PARA_AT(multiple), "multiple", "multiple=%@", nullptr, 22),
    Atom(38, 1, kFlagAtom, PARA_AT(checkboxOn), "check", "checkbox on", "lmvxchecked", 2),
};

// Counted from 1, while the column number given to Column() counts from 0. This list and the
// descriptions below need an entry for each column used in a table; an index past the end would
// not compile, since the tables are constant expressions.
constexpr const char* kColumnWords[] = {"c1",  "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",  "c9",
                                        "c10", "c11", "c12", "c13", "c14", "c15", "c16", "c17", "c18",
                                        "c19", "c20", "c21", "c22", "c23", "c24", "c25"};
constexpr const char* kColumnDescriptions[] = {
    "column 1=%@",  "column 2=%@",  "column 3=%@",  "column 4=%@",  "column 5=%@",
    "column 6=%@",  "column 7=%@",  "column 8=%@",  "column 9=%@",  "column 10=%@",
    "column 11=%@", "column 12=%@", "column 13=%@", "column 14=%@", "column 15=%@",
    "column 16=%@", "column 17=%@", "column 18=%@", "column 19=%@", "column 20=%@",
    "column 21=%@", "column 22=%@", "column 23=%@", "column 24=%@", "column 25=%@"};

// Each width takes 4 bytes, so column 12 lies 48 bytes after the first, with the word "c13" and
// the description "column 13=%@". The RTF word is the same for all columns; the element, which
// holds the zero-based column, tells them apart.
constexpr AtomDesc Column(uint8_t id, uint32_t firstColumn, uint32_t column) {
    return Atom(id, 4, kEmuAtom, firstColumn + 4 * column, kColumnWords[column], kColumnDescriptions[column],
                "colw", 22, {}, column);
}

constexpr uint32_t kChapColumns = CHAP_AT(columnWidths);

// Row 5 has an RTF word of the opposite sense: the field says that columns are balanced,
// "nocolbal" that they are not. It is also the one row in these tables with RTF format 3, so it
// must not be brought into line with the other flags. Only the first ten column widths have an
// atom here, at ids 13 to 22; tables have all 25.
constexpr std::array<AtomDesc, 35> kChapterAtoms = {
    None(0),
    Atom(1, 2, kIntegerAtom, CHAP_AT(style), "style", nullptr, "ds", 16),
    Atom(2, 4, kEnumAtom, CHAP_AT(start), "chapstart", "start=%@", nullptr, 22, kChapterStartWords),
    Atom(3, 1, kFlagAtom, CHAP_AT(titlePage), "title", "title page", "titlepg", 2),
    None(4),
    Atom(5, 1, kFlagAtom, CHAP_AT(balanceColumns), "balance", "balance columns", "nocolbal", 3),
    Atom(6, 4, kEnumAtom, CHAP_AT(pageNumberPosition), "pagepos", "auto page #", nullptr, 22,
         kPagePositionWords),
    Atom(7, 4, kEnumAtom, CHAP_AT(pageNumberFormat), "nof", "page # format=%@", nullptr, 17,
         kNumberFormatWords),
    Atom(8, 2, kIntegerAtom, CHAP_AT(firstPageNumber), "pagenum", "page # start=%d", "pgnstarts", 16),
    Atom(9, 1, kIntegerAtom, CHAP_AT(columns), "cols", "columns=%d", "cols", 16),
    Atom(10, 1, kFlagAtom, CHAP_AT(lineBetweenColumns), "colline", "line between columns", "linebetcol", 2),
    Atom(11, 1, kFlagAtom, CHAP_AT(customColumnWidths), "custom", "custom column widths", nullptr, 0),
    Atom(12, 4, kEmuAtom, CHAP_AT(spaceBetweenColumns), "between", "space between columns=%@", "colsx", 15),
    Column(13, kChapColumns, 0),
    Column(14, kChapColumns, 1),
    Column(15, kChapColumns, 2),
    Column(16, kChapColumns, 3),
    Column(17, kChapColumns, 4),
    Column(18, kChapColumns, 5),
    Column(19, kChapColumns, 6),
    Column(20, kChapColumns, 7),
    Column(21, kChapColumns, 8),
    Column(22, kChapColumns, 9),
    Atom(23, 4, kEmuAtom, CHAP_AT(headerOffset), "hoff", "header offset=%@", "headery", 15),
    Atom(24, 4, kEmuAtom, CHAP_AT(footerOffset), "foff", "footer offset=%@", "footery", 15),
    None(25),
    None(26),
    Atom(27, 1, kFlagAtom, CHAP_AT(singleSpacedHeader), "header1", "single-space header/footer",
         "lmvxnodblhdr", 2),
    None(28),
    None(29),
    None(30),
    None(31),
    Atom(32, 1, kFlagAtom, CHAP_AT(mirrorPageNumbers), "mirrorp", "mirror pg #=%@", nullptr, 2),
    Atom(33, 1, kFlagAtom, CHAP_AT(framesAffectTextBoxes), "framesTB", "frames affect text boxes", "lmvxfrtb",
         2),
    Atom(34, 80, kTextBoxesAtom, CHAP_AT(textBoxes), "tb", "text boxes=%d", nullptr, 22),
};

constexpr uint32_t kFrameBorder = FRAME_AT(border);

// Position 1, the style in the character, paragraph, chapter, table and list tables, is empty
// here. The words for the two axes do not run parallel: "y" is the vertical offset and "ypos" the
// vertical position, but "x" is the horizontal position and "xoff" the horizontal offset.
constexpr std::array<AtomDesc, 26> kFrameAtoms = {
    None(0),
    None(1),
    Atom(2, 4, kIntegerAtom, FRAME_AT(picture), "image", "picture=%d", nullptr, 0),
    Atom(3, 4, kEnumAtom, FRAME_AT(wrap), "wrap", "text %@", nullptr, 22, kWrapWords),
    Atom(4, 1, kFlagAtom, FRAME_AT(hugsPicture), "tight", "text hugs picture", nullptr, 22),
    Atom(5, 4, kEmuAtom, FRAME_AT(verticalOffset), "y", "vert offset=%@", "dfrmtxty", 15),
    Atom(6, 4, kEmuAtom, FRAME_AT(horizontalOffset), "xoff", "horz offset=%@", "dfrmtxtx", 15),
    Atom(7, 4, kPageNumberAtom, FRAME_AT(anchorPage), "pageanchor", "page=%d", "lmvxfpage", 16),
    Atom(8, 4, kBookmarkRefAtom, FRAME_AT(bookmark), "bookmark", "bookmark=%@", nullptr, 0),
    Atom(9, 4, kEmuAtom, FRAME_AT(top), "top", "top=%@", nullptr, 0),
    Atom(10, 4, kEmuAtom, FRAME_AT(left), "left", "left=%@", nullptr, 0),
    Atom(11, 4, kEmuAtom, FRAME_AT(height), "height", "height=%@", "absh", 15),
    Atom(12, 4, kEmuAtom, FRAME_AT(width), "width", "width=%@", "absw", 15),
    Atom(13, 4, kEnumAtom, FRAME_AT(horizontalAnchor), "xbase", "horz anchor=%@", nullptr, 22, kAnchorWords),
    Atom(14, 4, kEnumAtom, FRAME_AT(horizontalPosition), "x", "horz position=%@", nullptr, 22,
         kHorizontalWords),
    Atom(15, 4, kEnumAtom, FRAME_AT(verticalAnchor), "ybase", "vert anchor=%@", nullptr, 22, kAnchorWords),
    Atom(16, 4, kEnumAtom, FRAME_AT(verticalPosition), "ypos", "vert position=%@", nullptr, 22,
         kVerticalWords),
    BorderKind(17, kFrameBorder),
    BorderLine(18, kFrameBorder),
    BorderWidth(19, kFrameBorder),
    BorderOffset(20, kFrameBorder),
    BorderColor(21, kFrameBorder),
    BorderBack(22, kFrameBorder),
    BorderThick(23, kFrameBorder),
    BorderInner(24, kFrameBorder),
    Atom(25, 4, kIntegerAtom, FRAME_AT(opacity), "opacity", "opacity=%@%%", "lmvxfrpopacity", 16),
};

constexpr uint32_t kTableColumns = TABLE_AT(columnWidths);
constexpr uint32_t kTableBorder = TABLE_AT(border);

// The column widths lie in two blocks of ids: 15 to 24 for columns 0 to 9, and 35 to 49 for
// columns 10 to 24. The id is thus 15 + column below 10 and 25 + column from there on: column 12
// is id 37. The fields themselves are contiguous, so the offsets go on without a gap.
constexpr std::array<AtomDesc, 52> kTableAtoms = {
    None(0),
    Atom(1, 2, kIntegerAtom, TABLE_AT(style), "style", nullptr, "lmvxts", 16),
    Atom(2, 1, kFlagAtom, TABLE_AT(titleRow), "titlerow", "title row", "trhdr", 2),
    Atom(3, 1, kFlagAtom, TABLE_AT(keep), "keep", "keep", "lmvxtblkeep", 2),
    Atom(4, 4, kEnumAtom, TABLE_AT(align), "align", "align=%@", nullptr, 22, kAlignWords),
    Atom(5, 1, kIntegerAtom, TABLE_AT(columns), "cols", "columns=%d", "cols", 16),
    Atom(6, 4, kEmuAtom, TABLE_AT(top), "top", "top=%@", "lmvxtbltop", 15),
    Atom(7, 4, kEmuAtom, TABLE_AT(left), "left", "left=%@", "trleft", 15),
    Atom(8, 4, kEmuAtom, TABLE_AT(bottom), "bottom", "bottom=%@", "lmvxtblbottom", 15),
    Atom(9, 4, kEmuAtom, TABLE_AT(right), "right", "right=%@", "lmvxtblright", 15),
    Atom(10, 4, kEmuAtom, TABLE_AT(cellBefore), "before", "cell before=%@", "lmvxcellt", 15),
    Atom(11, 4, kEmuAtom, TABLE_AT(cellLeft), "cleft", "cell left=%@", "lmvxcelll", 15),
    Atom(12, 4, kEmuAtom, TABLE_AT(cellAfter), "after", "cell after=%@", "lmvxcellb", 15),
    Atom(13, 4, kEmuAtom, TABLE_AT(cellRight), "cright", "cell right=%@", "lmvxcellr", 15),
    Atom(14, 4, kLineHeightAtom, TABLE_AT(height), "height", "height=%@", "lmvxtblline", 15),
    Column(15, kTableColumns, 0),
    Column(16, kTableColumns, 1),
    Column(17, kTableColumns, 2),
    Column(18, kTableColumns, 3),
    Column(19, kTableColumns, 4),
    Column(20, kTableColumns, 5),
    Column(21, kTableColumns, 6),
    Column(22, kTableColumns, 7),
    Column(23, kTableColumns, 8),
    Column(24, kTableColumns, 9),
    BorderKind(25, kTableBorder),
    BorderLine(26, kTableBorder),
    BorderWidth(27, kTableBorder),
    BorderOffset(28, kTableBorder),
    BorderColor(29, kTableBorder),
    BorderBack(30, kTableBorder),
    BorderThick(31, kTableBorder),
    BorderInner(32, kTableBorder),
    Atom(33, 1, kFlagAtom, TABLE_AT(interiorSpacing), "insideonly", "interior spacing", "lmvxinside", 2),
    Atom(34, 1, kFlagAtom, TABLE_AT(autoFit), "autofit", "auto-fit", "lmvxautotbl", 2),
    Column(35, kTableColumns, 10),
    Column(36, kTableColumns, 11),
    Column(37, kTableColumns, 12),
    Column(38, kTableColumns, 13),
    Column(39, kTableColumns, 14),
    Column(40, kTableColumns, 15),
    Column(41, kTableColumns, 16),
    Column(42, kTableColumns, 17),
    Column(43, kTableColumns, 18),
    Column(44, kTableColumns, 19),
    Column(45, kTableColumns, 20),
    Column(46, kTableColumns, 21),
    Column(47, kTableColumns, 22),
    Column(48, kTableColumns, 23),
    Column(49, kTableColumns, 24),
    Atom(50, 1, kFlagAtom, TABLE_AT(stripe), "stripe", "stripe", "lmvxstripe", 2),
    Atom(51, 4, kKolorAtom, TABLE_AT(stripeColor), "stripecolor", "stripe color=%@", "lmvxstripeclr", 9),
};

constexpr const char* kMarkerDescriptions[] = {"marker 1=%@", "marker 2=%@", "marker 3=%@",
                                               "marker 4=%@", "marker 5=%@", "marker 6=%@",
                                               "marker 7=%@", "marker 8=%@", "marker 9=%@"};

// A marker takes 12 bytes, so level 4 has id 9, starts 48 bytes into the markers and is described
// as "marker 5". All nine share the word "mark", and the key map keeps the first atom of a word. A
// lookup by that key can therefore yield only level 0; the other levels are reached by id, 5 +
// level.
constexpr AtomDesc Marker(uint8_t id, uint32_t level) {
    return Atom(id, 12, kListMarkerAtom, LIST_AT(markers) + 12 * level, "mark", kMarkerDescriptions[level],
                nullptr, 0, {}, level);
}

constexpr std::array<AtomDesc, 14> kListAtoms = {
    None(0),
    Atom(1, 2, kIntegerAtom, LIST_AT(style), "style", nullptr, nullptr, 0),
    Atom(2, 1, kFlagAtom, LIST_AT(showAllLevels), "levels", "show all levels", nullptr, 0),
    Atom(3, 1, kFlagAtom, LIST_AT(flushLeft), "left", "flush left", nullptr, 0),
    Atom(4, 4, kEmuAtom, LIST_AT(indent), "indent", "indent=%@", nullptr, 0),
    Marker(5, 0),
    Marker(6, 1),
    Marker(7, 2),
    Marker(8, 3),
    Marker(9, 4),
    Marker(10, 5),
    Marker(11, 6),
    Marker(12, 7),
    Marker(13, 8),
};

// The atoms of a BorderProps on its own, hence the offset of 0. The ids run from 1 to 8 here and
// differ from those of the same fields inside a paragraph, frame or table, so an id means nothing
// without its kind.
constexpr std::array<AtomDesc, 9> kBorderAtoms = {
    None(0),           BorderKind(1, 0), BorderLine(2, 0),  BorderWidth(3, 0), BorderOffset(4, 0),
    BorderColor(5, 0), BorderBack(6, 0), BorderThick(7, 0), BorderInner(8, 0),
};

// Document rows carry no description, neither the flags made here nor the ones written out below.
// Code that prints descriptions must expect a null for this kind.
constexpr AtomDesc DocFlag(uint8_t id, uint32_t position, const char* word, const char* rtf,
                           uint32_t format) {
    return Atom(id, 1, kFlagAtom, position, word, nullptr, rtf, format);
}

// The top and bottom margins have RTF format 22 and the left and right ones 15, although all four
// are 4-byte kEmuAtom fields. Rows 9, 24 and 25 are flags without an RTF word and can be found by
// document key only.
constexpr std::array<AtomDesc, 35> kDocAtoms = {
    None(0),
    Atom(1, 4, kEmuAtom, DOC_AT(defaultTab), "deftab", nullptr, "deftab", 15),
    Atom(2, 4, kEmuAtom, DOC_AT(gutter), "gutter", nullptr, "gutter", 15),
    Atom(3, 2, kIntegerAtom, DOC_AT(firstPageNumber), "pagenum", nullptr, "pgnstart", 16),
    DocFlag(4, DOC_AT(facingPages), "mirrorh", "facingp", 2),
    DocFlag(5, DOC_AT(mirrorMargins), "mirrorl", "margmirror", 2),
    DocFlag(6, DOC_AT(ignoreMargins), "ignorem", "lmvxignoremarg", 2),
    DocFlag(7, DOC_AT(widowControl), "widow", "widowctrl", 2),
    DocFlag(8, DOC_AT(noConversion), "noconv", "lmvxnoconv", 2),
    DocFlag(9, DOC_AT(noPrint), "nixprint", nullptr, 0),
    DocFlag(10, DOC_AT(noBackground), "noback", "lmvxnoback", 2),
    Atom(11, 4, kKolorAtom, DOC_AT(textColor), "btcolor", nullptr, "lmvxbtcolor", 9),
    DocFlag(12, DOC_AT(noSmartQuotes), "noquotes", "lmvxnoquote", 2),
    DocFlag(13, DOC_AT(makeBackup), "backup", "makebackup", 2),
    None(14),
    None(15),
    None(16),
    None(17),
    DocFlag(18, DOC_AT(noEmptyHeader), "hdrempty", "lmvxnoemptyhdr", 2),
    DocFlag(19, DOC_AT(noWrap), "nowrap", "lmvxnodocwrap", 2),
    Atom(20, 4, kEmuAtom, DOC_AT(topMargin), "top", nullptr, "margt", 22),
    Atom(21, 4, kEmuAtom, DOC_AT(leftMargin), "left", nullptr, "margl", 15),
    Atom(22, 4, kEmuAtom, DOC_AT(bottomMargin), "bottom", nullptr, "margb", 22),
    Atom(23, 4, kEmuAtom, DOC_AT(rightMargin), "right", nullptr, "margr", 15),
    DocFlag(24, DOC_AT(headerPush), "hpush", nullptr, 0),
    DocFlag(25, DOC_AT(footerPush), "fpush", nullptr, 0),
    DocFlag(26, DOC_AT(noPreview), "nopreview", "lmvxnopreview", 2),
    Atom(27, 4, kKolorAtom, DOC_AT(backgroundColor), "back", nullptr, "lmvxbackclr", 9),
    Atom(28, 4, kIntegerAtom, DOC_AT(backgroundImage), "image", nullptr, nullptr, 22),
    DocFlag(29, DOC_AT(tile), "tile", "lmvxtileback", 2),
    DocFlag(30, DOC_AT(fill), "fill", "lmvxfillpage", 2),
    Atom(31, 4, kIntegerAtom, DOC_AT(opacity), "opacity", nullptr, "lmvxbackopacity", 16),
    DocFlag(32, DOC_AT(noSpelling), "nospell", "lmvxnospell", 2),
    Atom(33, 4, kIntegerAtom, DOC_AT(scale), "scale", nullptr, "lmvxbackscale", 16),
    DocFlag(34, DOC_AT(hideBookmarks), "hidebmk", "lmvxhidebmk", 2),
};

// Lets a row be fetched as table[id] without a search. If rows 3 and 4 of a table changed places,
// table[3].id would be 4 and the build would stop at the assertion below. This is why an unused id
// needs a None row and cannot just be left out.
template <size_t N>
constexpr bool IdsArePositions(const std::array<AtomDesc, N>& table) {
    for (size_t i = 0; i < N; ++i) {
        if (table[i].id != i) {
            return false;
        }
    }
    return true;
}
// A new table has to be added here by hand, or its ids go unchecked.
static_assert(IdsArePositions(kCharAtoms) && IdsArePositions(kParaAtoms) && IdsArePositions(kChapterAtoms) &&
              IdsArePositions(kFrameAtoms) && IdsArePositions(kTableAtoms) && IdsArePositions(kListAtoms) &&
              IdsArePositions(kBorderAtoms) && IdsArePositions(kDocAtoms));

// The index is the property kind. The empty braces at 6 stand for a kind without atoms; without
// them, the border and document tables would each move down by one. The spans refer to the
// constant arrays above and copy no rows.
const std::span<const AtomDesc> kTables[kPropKindCount] = {
    kCharAtoms, kParaAtoms, kChapterAtoms, kFrameAtoms, kTableAtoms, kListAtoms, {}, kBorderAtoms, kDocAtoms};

// Per kind, DocumentKey -> atom. Made once.
struct KeyMaps {
    QHash<int32_t, const AtomDesc*> byKey[kPropKindCount];
    KeyMaps() {
        for (uint32_t kind = 0; kind < kPropKindCount; ++kind) {
            for (const AtomDesc& atom : kTables[kind]) {
                // The key is 0 both for an atom without a word and for a word the vocabulary does
                // not know, so 0 can mean "no key" and such atoms are left out of the map.
                const int32_t key = atom.word ? DocumentKeyOfWord(atom.word) : 0;
                // The first atom of a word wins: "tabdel" and "tab" differ, "color" names one field.
                if (key && !byKey[kind].contains(key)) {
                    // The pointer leads into a constant array, not to a copy, so it stays valid
                    // for the whole run of the program.
                    byKey[kind].insert(key, &atom);
                }
            }
        }
    }
};

}  // namespace

// A kind out of range gives an empty span, as kind 6 does, so a caller can loop over the result
// without checking the kind first. It must still compare an id with the size before indexing.
std::span<const AtomDesc> AtomTable(uint32_t kind) {
    return kind < kPropKindCount ? kTables[kind] : std::span<const AtomDesc>();
}

int32_t DocumentKeyOfWord(const char* word) {
    // Filled once, at the first call, and then only read. The KeyMaps constructor calls this
    // function for each atom with a word, so the vocabulary is in place before the first key map
    // needs it.
    static const QHash<QByteArray, int32_t> keys = [] {
        QHash<QByteArray, int32_t> map;
        for (const TextEngineWord& entry : TextEngineVocabulary()) {
            // If the vocabulary held a name twice, the last number would win, as insert replaces
            // the value. KeyMaps does the opposite and keeps the first atom.
            map.insert(QByteArray(entry.name), entry.number);
        }
        return map;
    }();
    // The comparison is exact, including case, unlike that of EnumAtomValueForString. A null word
    // and an unknown one both give 0.
    return word ? keys.value(QByteArray(word), 0) : 0;
}

// Returns null for a kind out of range, for a key without an atom and for key 0, which is never
// put in a map. The first call builds the maps for all kinds, whichever one is asked for.
const AtomDesc* AtomForDocumentKey(uint32_t kind, int32_t key) {
    static const KeyMaps maps;
    return kind < kPropKindCount ? maps.byKey[kind].value(key, nullptr) : nullptr;
}

// This list and the page number formats are also attached to atoms above. The lists returned by
// the functions after those two belong to no atom row, so these functions are the only way to them
// from outside.
WordList UnderlineWords() {
    return kUnderlineWords;
}
WordList PageNumberFormatWords() {
    return kNumberFormatWords;
}
WordList TabAlignWords() {
    return kTabAlignWords;
}
WordList TabLeaderWords() {
    return kTabLeaderWords;
}
WordList ListMarkerTypeWords() {
    return kMarkerTypeWords;
}
WordList VerticalAlignWords() {
    return kVertAlignWords;
}
WordList PropertyKindWords() {
    return kPropertyKindWords;
}

// Matches the whole word regardless of case, without trimming: "JUSTIFY" gives 2 in the alignment
// list, while " justify" with a leading space gives 0. A result of 0 may mean the first word, no
// match or an empty list; a caller that must tell these apart has to compare the text itself.
uint32_t EnumAtomValueForString(const std::optional<QString>& text, WordList words) {
    for (size_t i = 0; i < words.size(); ++i) {
        // An absent text matches only a null entry of the list. The lists in these tables have
        // none, so for them it ends in the 0 below. Testing this first also keeps the comparison
        // from reading an optional without a value.
        if (!text.has_value()) {
            if (!words[i]) {
                return uint32_t(i);
            }
        } else if (words[i] && text->compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0) {
            return uint32_t(i);
        }
    }
    return 0;
}
