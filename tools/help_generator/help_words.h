/*
 * Gives the format words that the help package needs compile-time names, so that code can pass a
 * number around and ask HelpWordName for the spelling only when it needs the text. The numbers are
 * keys into the vocabulary that HelpWordName reads, so both must agree. A number the vocabulary
 * lacks stops the program, but one that belongs to another word passes unnoticed and yields that
 * word's name.
 */
#pragma once

#include <QString>

#include <cstdint>

// The format words the help package uses, by their vocabulary numbers.
namespace help_word {
// The numbers have gaps because only some words are listed; take a new one from the vocabulary,
// not by counting on from its neighbour here.
inline constexpr int32_t kBase = 1001;
inline constexpr int32_t kBin = 1002;
inline constexpr int32_t kChar = 1003;
inline constexpr int32_t kCp = 1005;
inline constexpr int32_t kDiv = 1007;
inline constexpr int32_t kFonts = 1015;
inline constexpr int32_t kFormat = 1017;
inline constexpr int32_t kKink = 1022;
inline constexpr int32_t kKnots = 1025;
inline constexpr int32_t kKnot = 1026;
inline constexpr int32_t kLength = 1027;
inline constexpr int32_t kMark = 1032;
inline constexpr int32_t kName = 1034;
inline constexpr int32_t kNext = 1035;
inline constexpr int32_t kNormalChapter = 1036;
inline constexpr int32_t kNormalTable = 1039;
inline constexpr int32_t kPara = 1044;
inline constexpr int32_t kSource = 1047;
inline constexpr int32_t kImages = 1048;
inline constexpr int32_t kProperties = 1053;
inline constexpr int32_t kProp = 1054;
inline constexpr int32_t kRun = 1056;
inline constexpr int32_t kStructure = 1069;
inline constexpr int32_t kStyles = 1070;
inline constexpr int32_t kType = 1074;
inline constexpr int32_t kVer = 1077;
inline constexpr int32_t kZoom = 1087;
inline constexpr int32_t kAfter = 1088;
inline constexpr int32_t kAlign = 1089;
inline constexpr int32_t kAutofit = 1091;
inline constexpr int32_t kBetween = 1097;
// Stands after a higher number; nothing depends on the order of these lines, only on the values.
inline constexpr int32_t kBefore = 1096;
inline constexpr int32_t kBold = 1098;
inline constexpr int32_t kBookmark = 1099;
inline constexpr int32_t kBline = 1100;
inline constexpr int32_t kBoff = 1101;
inline constexpr int32_t kBtype = 1103;
inline constexpr int32_t kBwidth = 1104;
inline constexpr int32_t kBottom = 1106;
inline constexpr int32_t kCleft = 1108;
inline constexpr int32_t kCright = 1109;
// Column words are reached by adding to this one: c1 is 1112, c5 is 1112 + 4 = 1116 and c25 is
// 1136, right before kColor at 1137.
inline constexpr int32_t kC1 = 1112;  // c1 to c25 follow
inline constexpr int32_t kColor = 1137;
inline constexpr int32_t kCols = 1139;
inline constexpr int32_t kIndent1 = 1148;
inline constexpr int32_t kSize = 1149;
inline constexpr int32_t kFont = 1150;
inline constexpr int32_t kFoff = 1151;
inline constexpr int32_t kHoff = 1155;
inline constexpr int32_t kIndent = 1162;
inline constexpr int32_t kItalic = 1165;
inline constexpr int32_t kKeepnext = 1166;
inline constexpr int32_t kIndentl = 1169;
inline constexpr int32_t kNof = 1181;
inline constexpr int32_t kImage = 1188;
inline constexpr int32_t kPrefix = 1189;
inline constexpr int32_t kIndentr = 1192;
inline constexpr int32_t kHeader1 = 1196;
inline constexpr int32_t kStyle = 1200;
inline constexpr int32_t kSuffix = 1202;
inline constexpr int32_t kTitlerow = 1212;
inline constexpr int32_t kTop = 1214;
inline constexpr int32_t kUnderline = 1215;
}  // namespace help_word

// The word's name in the format's vocabulary; a number the vocabulary does
// not hold is a fault of this program and stops it.
QString HelpWordName(int32_t number);
