/*
 * Turns parsed help topics into the flat text, knots, property records and runs of one document. A
 * builder appends characters strictly in order, and each knot, character run and paragraph run
 * takes its position from the text's length at that moment, so the order of calls is the layout.
 * Block methods write inline pieces and then end the paragraph, which is when its style is
 * recorded. Property records are shared between equal uses and referred to by index.
 * Cross-references are resolved after the last topic, when the bookmarks are all known.
 */
#include "tools/help_generator/help_document_builder.h"

#include "foundation/graphics/kolor.h"
#include "tools/help_generator/help_table_widths.h"
#include "tools/help_generator/help_words.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

using namespace help_word;

constexpr QChar kBeginMark(0x0000);
constexpr QChar kKinkMark(0x0001);
constexpr QChar kLineFeed(0x000A);

constexpr int32_t kPoint = 12700;  // EMU
// 72 points, 914400 EMU.
constexpr int32_t kInch = 72 * kPoint;
// The narrowest text, in points, a table's columns must hold their words
// in: the help window's text at its default size and 200 %.
constexpr double kNarrowestTextWidth = 320.0;
// A table's cells: their left and right indents together, and the rule
// beside each of them (1 point, the thickness of its "Box+between" line).
constexpr int32_t kCellSideIndents = 10;
constexpr double kTableRule = 1.0;

// Character sizes in quarter points.
constexpr int32_t kBodySize = 13 * 4;
constexpr int32_t kHeading1Size = 20 * 4;
// In quarter points this is 62, or 15.5 points.
constexpr int32_t kHeading2Size = 15 * 4 + 2;

// The one blue that reads on light and dark backgrounds alike.
constexpr Kolor kLinkColor = 0x64D46E26;  // red 38, green 110, blue 212
// Box and table rules in a middle grey: black would vanish in dark mode.
constexpr Kolor kRuleColor = 0x64909090;

// Style indexes of the style table.
enum StyleIndex : int32_t { kNormal, kHeading1, kHeading2, kList1, kTip, kTableText, kLinkStyle };
constexpr int32_t kList1BuiltIn = 21;
constexpr int32_t kLinkBuiltIn = 6;

HelpElement Field(int32_t word, int64_t value) {
    return {word, QString::number(value), {}};
}

HelpElement Field(int32_t word, const QString& value) {
    return {word, value, {}};
}

// Base64 of the character as one UTF-16LE unit, the format's affixes.
QString Affix(char16_t unit) {
    // Low byte first: the bullet U+2022 becomes the bytes 22 20 and so "IiA=", the full stop 2E 00
    // and so "LgA=".
    const char bytes[2] = {char(unit & 0xFF), char(unit >> 8)};
    return QString::fromLatin1(QByteArray(bytes, 2).toBase64());
}

// The look of a stretch of text, from which charProp makes a property record. The size is in
// quarter points.
struct CharFormat {
    int32_t size = kBodySize;
    bool bold = false;
    bool italic = false;
    bool link = false;

    // A piece can add bold or italic but not take them away, so plain text in a heading or in a
    // table's title row stays bold.
    CharFormat with(const HelpInline& piece) const {
        CharFormat format = *this;
        format.bold = format.bold || piece.bold;
        format.italic = format.italic || piece.italic;
        return format;
    }
};

// Holds the document while it grows. The state is never reset, so one builder serves for one
// document.
class Builder {
  public:
    explicit Builder(HelpPictureWidth pictureWidth);
    HelpDocument build(const QList<HelpTopic>& topics);

  private:
    // The position the next character will get.
    int32_t cp() const { return int32_t(doc_.text.size()); }
    int32_t intern(const HelpPropRecord& record);
    int32_t charProp(const CharFormat& format);
    int32_t paraProp(int32_t style);
    void addStyles();

    // Text and marks, with their character runs and the paragraphs they end.
    void put(QStringView text, const CharFormat& format);
    // A line feed, and the paragraph it ends gets the style.
    void endParagraph(int32_t style);
    // The paragraph that ends with the last character gets the style.
    void finishParagraph(int32_t style);
    int32_t kink(const QString& type, const QString& kink, QChar mark, int32_t prop = -1,
                 QList<HelpElement> children = {}, const CharFormat& format = CharFormat());
    // A kink whose U+0001 ends the paragraph before it.
    void closingKink(const QString& type, const QString& kinkWord, int32_t style, int32_t prop = -1,
                     QList<HelpElement> children = {});

    void addChapter(const HelpTopic& topic);
    void addBlock(const HelpBlock& block);
    void addInlines(const HelpInlines& pieces, const CharFormat& format);
    void addList(const HelpBlock& block);
    void addTable(const HelpBlock& block);
    int32_t tableProp(const HelpBlock& block);

    // Text, knots and properties are only appended to, so indexes handed out earlier stay valid.
    HelpDocument doc_;
    // Picture name to its index in doc_.pictures, so that a picture used twice is listed once.
    QHash<QString, int32_t> pictureIndexes_;
    // Bookmark names in document order; a name's position here is the number a cross-reference
    // stores.
    QStringList bookmarks_;
    // Cross-reference knots with the bookmark they name, resolved at the end.
    QList<QPair<qsizetype, QString>> crossReferences_;
    QString paragraphText_;  // the plain text of the paragraph being built, for bookmark labels
    // Where the paragraph being built begins. Its run is added only when it ends, so the start has
    // to be remembered until then.
    int32_t paragraphStart_ = 0;
    int32_t chapterProp_ = -1;
    int32_t bulletListProp_ = -1;
    int32_t numberedListProp_ = -1;
    HelpPictureWidth pictureWidth_;
};

Builder::Builder(HelpPictureWidth pictureWidth) : pictureWidth_(std::move(pictureWidth)) {
    // The only font; charProp refers to it as font 0.
    doc_.fonts = {QStringLiteral("Sans Serif")};
    HelpPropRecord chapter{QStringLiteral("chap"),
                           {Field(kCols, 1), Field(kBetween, kInch / 2), Field(kHoff, kInch / 2),
                            Field(kFoff, kInch / 2), Field(kHeader1, 1)}};
    chapterProp_ = intern(chapter);
    doc_.normalChapter = chapterProp_;
    doc_.normalTable =
        intern({QStringLiteral("table"), {Field(kCleft, 2 * kPoint), Field(kCright, 2 * kPoint)}});
    const HelpElement bullet{kMark, {}, {{kType, QStringLiteral("bullet")}, {kPrefix, Affix(0x2022)}}};
    const HelpElement number{
        kMark, {}, {{kType, QStringLiteral("#")}, {kNof, QStringLiteral("1")}, {kSuffix, Affix(u'.')}}};
    bulletListProp_ = intern({QStringLiteral("list"), {Field(kIndent, kInch / 2), bullet}});
    numberedListProp_ = intern({QStringLiteral("list"), {Field(kIndent, kInch / 2), number}});
    addStyles();
}

// Returns the index of an equal record, or appends this one. Fields are compared in order, so the
// same properties listed in another order would make a second record.
int32_t Builder::intern(const HelpPropRecord& record) {
    const auto found = std::find(doc_.properties.cbegin(), doc_.properties.cend(), record);
    if (found != doc_.properties.cend()) {
        return int32_t(found - doc_.properties.cbegin());
    }
    doc_.properties.append(record);
    return int32_t(doc_.properties.size() - 1);
}

// Body text keeps the base colour, the automatic black that follows dark mode.
int32_t Builder::charProp(const CharFormat& format) {
    HelpPropRecord record{QStringLiteral("char"), {}};
    if (format.link) {
        record.fields.append(Field(kStyle, kLinkStyle));
    }
    if (format.bold) {
        record.fields.append(Field(kBold, 1));
    }
    if (format.italic) {
        record.fields.append(Field(kItalic, 1));
    }
    if (format.link) {
        record.fields.append(Field(kUnderline, QStringLiteral("Single")));
    }
    record.fields.append(Field(kFont, 0));
    record.fields.append(Field(kSize, format.size));
    if (format.link) {
        record.fields.append(Field(kColor, StringFromKolor(kLinkColor)));
    }
    return intern(record);
}

// The paragraph record for a style index. It repeats the style's formatting beside the style
// number, so addStyles and finishParagraph get the same record for the same style. The number is
// left out for Normal.
int32_t Builder::paraProp(int32_t style) {
    HelpPropRecord record{QStringLiteral("para"), {}};
    if (style != kNormal) {
        record.fields.append(Field(kStyle, style));
    }
    switch (style) {
        case kHeading1:
            record.fields += {Field(kKeepnext, 1), Field(kAfter, 10 * kPoint)};
            break;
        case kHeading2:
            record.fields += {Field(kKeepnext, 1), Field(kBefore, 10 * kPoint), Field(kAfter, 4 * kPoint)};
            break;
        case kList1:
            // The engine's own "list 1": a one-inch indent with the marker hanging half an inch.
            record.fields += {Field(kIndent1, -kInch / 2), Field(kIndentl, kInch), Field(kAfter, 3 * kPoint)};
            break;
        case kTip:
            record.fields += {Field(kIndentl, 12 * kPoint),
                              Field(kIndentr, 12 * kPoint),
                              Field(kBefore, 8 * kPoint),
                              Field(kAfter, 12 * kPoint),
                              Field(kBtype, QStringLiteral("Box")),
                              Field(kBline, QStringLiteral("Single")),
                              Field(kBwidth, kPoint),
                              Field(kBoff, 6 * kPoint),
                              Field(kColor, StringFromKolor(kRuleColor))};
            break;
        // Cell text gets no spacing of its own, unlike the default case with its 6 points after.
        case kTableText:
            break;
        default:
            record.fields.append(Field(kAfter, 6 * kPoint));
            break;
    }
    return intern(record);
}

// Appends the styles in the order of StyleIndex. The records refer to styles by position, so a
// style added or moved here needs the same change in the enum.
void Builder::addStyles() {
    const auto paragraphStyle = [this](const char* name, int32_t index, int32_t builtIn, int32_t charSize,
                                       bool bold) {
        HelpStyle style{QString::fromLatin1(name), QStringLiteral("para"), builtIn};
        style.base = index == kNormal ? 32767 : kNormal;
        // A list paragraph is followed by another of its kind, every other paragraph style by
        // Normal.
        style.next = index == kList1 ? kList1 : kNormal;
        style.prop = paraProp(index);
        CharFormat format;
        format.size = charSize;
        format.bold = bold;
        style.charProp = charProp(format);
        doc_.styles.append(style);
    };
    paragraphStyle("Normal", kNormal, 0, kBodySize, false);
    paragraphStyle("Heading 1", kHeading1, 254, kHeading1Size, true);
    paragraphStyle("Heading 2", kHeading2, 254, kHeading2Size, true);
    paragraphStyle("list 1", kList1, kList1BuiltIn, kBodySize, false);
    paragraphStyle("Tip", kTip, 254, kBodySize, false);
    paragraphStyle("Table Text", kTableText, 254, kBodySize, false);
    CharFormat link;
    link.link = true;
    // A character style keeps its character record in prop; charProp is for paragraph styles and
    // stays -1.
    doc_.styles.append(
        {QStringLiteral("link"), QStringLiteral("char"), kLinkBuiltIn, 32767, 32767, charProp(link), -1});
}

void Builder::put(QStringView text, const CharFormat& format) {
    // An empty piece must not start a run, or the next text in another format would add a second
    // run at the same position.
    if (text.isEmpty()) {
        return;
    }
    const int32_t prop = charProp(format);
    // Text in the same format as the text before it extends the last run. The run's position is
    // read before the text is appended: after 10 characters, a bold word starts a run at 10.
    if (doc_.charRuns.isEmpty() || doc_.charRuns.last().prop != prop) {
        doc_.charRuns.append({cp(), prop});
    }
    doc_.text += text;
}

void Builder::endParagraph(int32_t style) {
    // The line feed is in body format whatever the paragraph's look, so a heading's character run
    // ends before it.
    put(QStringView(&kLineFeed, 1), CharFormat());
    finishParagraph(style);
}

void Builder::finishParagraph(int32_t style) {
    const int32_t prop = paraProp(style);
    // Neighbouring paragraphs of one style share a run: two Normal paragraphs at 0 and 12 give a
    // single run at 0, and a heading that begins at 30 adds one at 30, not at its end.
    if (doc_.paraRuns.isEmpty() || doc_.paraRuns.last().prop != prop) {
        doc_.paraRuns.append({paragraphStart_, prop});
    }
    paragraphStart_ = cp();
    paragraphText_.clear();
}

int32_t Builder::kink(const QString& type, const QString& kinkWord, QChar mark, int32_t prop,
                      QList<HelpElement> children, const CharFormat& format) {
    // The knot is recorded before its mark is put, so that its cp is the position of the mark
    // itself.
    doc_.knots.append({cp(), type, kinkWord, prop, std::move(children)});
    put(QStringView(&mark, 1), format);
    return int32_t(doc_.knots.size() - 1);
}

// Directly after a line feed the mark is a paragraph of its own, which is how lists, tables, cells
// and dividers end. The style goes to the paragraph that the mark closes.
void Builder::closingKink(const QString& type, const QString& kinkWord, int32_t style, int32_t prop,
                          QList<HelpElement> children) {
    kink(type, kinkWord, kKinkMark, prop, std::move(children));
    finishParagraph(style);
}

void Builder::addChapter(const HelpTopic& topic) {
    const QString chapter = QStringLiteral("chapter");
    const QString middle = QStringLiteral("mid");
    kink(chapter, QStringLiteral("beg"), kBeginMark, chapterProp_);
    // The tabs and the title share a paragraph with the begin mark; the first "mid" kink ends it.
    put(QString(topic.level, QLatin1Char('\t')) + topic.title, CharFormat());
    closingKink(chapter, middle, kNormal);
    // The five header and footer parts, each one empty paragraph, and the last before the end kink.
    for (int part = 0; part < 6; ++part) {
        endParagraph(kNormal);
        closingKink(chapter, part < 5 ? middle : QStringLiteral("end"), kNormal);
    }
}

void Builder::addInlines(const HelpInlines& pieces, const CharFormat& format) {
    // Taken before any piece is written, so that a bookmark without a label gets the text of the
    // whole paragraph, including what follows the bookmark.
    paragraphText_ = PlainText(pieces);
    for (const HelpInline& piece : pieces) {
        const CharFormat own = format.with(piece);
        switch (piece.kind) {
            case HelpInline::Kind::Text:
                put(piece.text, own);
                break;
            case HelpInline::Kind::Link: {
                const QString link = QStringLiteral("link");
                CharFormat shown = own;
                shown.link = true;
                // A web link is drawn in the look of the mark that begins it.
                kink(link, QStringLiteral("beg"), kBeginMark, -1, {}, shown);
                // The address keeps the surrounding format, and only the begin mark and the text
                // get the link's look. With an address of 10 characters and a text of 4, the kinks
                // stand at 0, 11 and 16 from the link's start.
                put(piece.target, format);
                kink(link, QStringLiteral("mid"), kBeginMark);
                put(piece.text, shown);
                kink(link, QStringLiteral("end"), kBeginMark);
                break;
            }
            case HelpInline::Kind::CrossReference: {
                CharFormat shown = own;
                shown.link = true;
                // The mark shows the bookmark's label in the link's look.
                const qsizetype knot = kink(QStringLiteral("var"), QStringLiteral("-"), kBeginMark, -1,
                                            {Field(kType, QStringLiteral("link"))}, shown);
                // The bookmark may come in a later topic, so only the knot's index and the name
                // are noted here; build adds the number.
                crossReferences_.append({knot, piece.name});
                break;
            }
            case HelpInline::Kind::Bookmark: {
                const QString bookmark = QStringLiteral("bookmark");
                kink(bookmark, QStringLiteral("beg"), kBeginMark);
                put(piece.name, format);
                kink(bookmark, QStringLiteral("mid"), kBeginMark);
                put(piece.label.isEmpty() ? paragraphText_ : piece.label, format);
                kink(bookmark, QStringLiteral("end"), kBeginMark);
                bookmarks_.append(piece.name);
                break;
            }
            case HelpInline::Kind::Picture: {
                qsizetype index = pictureIndexes_.value(piece.name, -1);
                if (index < 0) {
                    // The size before appending is the index the new name gets.
                    index = doc_.pictures.size();
                    doc_.pictures.append(piece.name);
                    pictureIndexes_.insert(piece.name, index);
                }
                kink(QStringLiteral("pic"), QStringLiteral("-"), kBeginMark, -1,
                     {Field(kImage, index), Field(kAlign, QStringLiteral("vafull")), Field(kZoom, 1000)});
                break;
            }
        }
    }
}

// Items are paragraphs between the list's two marks, and the kind only chooses the list record on
// the begin mark. The end mark is a Normal paragraph, so it does not count as a further item's
// style.
void Builder::addList(const HelpBlock& block) {
    const QString list = QStringLiteral("list");
    const bool numbered = block.kind == HelpBlock::Kind::NumberedList;
    kink(list, QStringLiteral("beg"), kBeginMark, numbered ? numberedListProp_ : bulletListProp_);
    for (const HelpInlines& item : block.parts) {
        addInlines(item, CharFormat());
        endParagraph(kList1);
    }
    closingKink(list, QStringLiteral("end"), kNormal);
}

// Auto-fit columns share the width in proportion to their longest text, but
// each keeps the room its widest word needs in the narrowest text tables are
// made for.
int32_t Builder::tableProp(const HelpBlock& block) {
    // A column starts at weight 4, so that one with empty or very short cells still gets a share.
    QList<double> weights(block.columns, 4.0);
    QList<double> least(block.columns, 0.0);
    // The width left after the rules: three columns have four rules, which leaves 316 of the 320
    // points.
    const double room = kNarrowestTextWidth - (block.columns + 1) * kTableRule;
    for (qsizetype i = 0; i < block.parts.size(); ++i) {
        double length = PlainText(block.parts[i]).size();
        for (const HelpInline& piece : block.parts[i]) {
            length += piece.kind == HelpInline::Kind::Picture ? 6 : 0;
        }
        // Cells come row by row, so the remainder is the column; block.columns must be at least 1.
        const qsizetype column = i % block.columns;
        // Capped at 60, so one long text can't take the whole table. Longest cells of 2, 30 and
        // 200 characters give the weights 4, 30 and 60; their total of 94 then lifts the first to
        // 9.4.
        weights[column] = std::max(weights[column], std::min(length, 60.0));
        const double word =
            WidestUnbreakablePiece(block.parts[i], kBodySize / 4.0, i < block.columns, pictureWidth_);
        // A share of the room: a widest word of 60 points needs 60 + 10 + 1 = 71 of 316 points,
        // about 0.22 of the width.
        least[column] = std::max(least[column], (word + kCellSideIndents + kTableRule) / room);
    }
    double total = 0;
    for (double weight : std::as_const(weights)) {
        total += weight;
    }
    // No column narrower than a tenth of the table, room for a toolbar icon.
    for (double& weight : weights) {
        weight = std::max(weight, total / 10.0);
    }
    const QList<int> percents = ColumnPercents(weights, least);
    // The side indents measured above are split evenly between left and right, 5 points each. The
    // halving is in whole numbers, so kCellSideIndents has to stay even to match.
    HelpPropRecord record{QStringLiteral("table"),
                          {Field(kTitlerow, 1), Field(kCols, block.columns), Field(kAutofit, 1),
                           Field(kTop, 4 * kPoint), Field(kBottom, 10 * kPoint), Field(kBefore, 3 * kPoint),
                           Field(kCleft, kCellSideIndents / 2 * kPoint), Field(kAfter, 3 * kPoint),
                           Field(kCright, kCellSideIndents / 2 * kPoint)}};
    for (int column = 0; column < block.columns; ++column) {
        // The column words must be numbered consecutively from kC1. A percentage is stored scaled
        // like a length: 25 becomes 317500.
        record.fields.append(Field(kC1 + column, percents[column] * kPoint));
    }
    record.fields += {Field(kBtype, QStringLiteral("Box+between")), Field(kBline, QStringLiteral("Single")),
                      Field(kBwidth, kPoint), Field(kColor, StringFromKolor(kRuleColor))};
    return intern(record);
}

// The number of cells must be a multiple of the columns, since a row gets its "end" kink only with
// its last column. A table of one cell "A" takes six positions: table mark, row mark, A, line
// feed, row end, table end.
void Builder::addTable(const HelpBlock& block) {
    const QString table = QStringLiteral("table");
    const QString row = QStringLiteral("row");
    kink(table, QStringLiteral("beg"), kBeginMark, tableProp(block));
    for (qsizetype cell = 0; cell < block.parts.size(); ++cell) {
        const int column = int(cell % block.columns);
        if (column == 0) {
            kink(row, QStringLiteral("beg"), kBeginMark);
        }
        CharFormat format;
        format.bold = cell < block.columns;  // the title row
        addInlines(block.parts[cell], format);
        // A cell's text is whole paragraphs: the last ends before the cell's kink.
        endParagraph(kTableText);
        closingKink(row, column + 1 == block.columns ? QStringLiteral("end") : QStringLiteral("mid"),
                    kTableText);
    }
    closingKink(table, QStringLiteral("end"), kNormal);
}

// Each block leaves its last paragraph finished, so the next one starts on a fresh paragraph.
// Headings, paragraphs and tips read parts.first() and need at least one part.
void Builder::addBlock(const HelpBlock& block) {
    using Kind = HelpBlock::Kind;
    CharFormat format;
    switch (block.kind) {
        case Kind::Heading1:
        case Kind::Heading2:
            format.size = block.kind == Kind::Heading1 ? kHeading1Size : kHeading2Size;
            format.bold = true;
            addInlines(block.parts.first(), format);
            endParagraph(block.kind == Kind::Heading1 ? kHeading1 : kHeading2);
            break;
        case Kind::Paragraph:
        case Kind::Tip:
            addInlines(block.parts.first(), format);
            endParagraph(block.kind == Kind::Tip ? kTip : kNormal);
            break;
        case Kind::BulletList:
        case Kind::NumberedList:
            addList(block);
            break;
        case Kind::Table:
            addTable(block);
            break;
        case Kind::Divider:
            closingKink(QStringLiteral("divider"), QStringLiteral("-"), kNormal, -1,
                        {Field(kDiv, QStringLiteral("plainLine"))});
            break;
    }
}

// Needs at least one topic, because the last character of the text is looked at below.
HelpDocument Builder::build(const QList<HelpTopic>& topics) {
    for (const HelpTopic& topic : topics) {
        addChapter(topic);
        for (const HelpBlock& block : topic.blocks) {
            addBlock(block);
        }
    }
    // The final paragraph mark is a line feed of its own paragraph.
    if (doc_.text.back() != kLineFeed) {
        endParagraph(kNormal);
    }
    for (const auto& [knot, name] : std::as_const(crossReferences_)) {
        // indexOf gives the first bookmark of that name, and -1 for a name that no bookmark has.
        doc_.knots[knot].children.append(Field(kBookmark, bookmarks_.indexOf(name)));
    }
    return doc_;
}

}  // namespace

HelpDocument BuildHelpDocument(const QList<HelpTopic>& topics, const HelpPictureWidth& pictureWidth) {
    return Builder(pictureWidth).build(topics);
}

// Walks topics, blocks, parts and pieces in the order in which the builder writes them, so the
// indexes agree with the numbers stored in cross-references.
QStringList HelpBookmarkNames(const QList<HelpTopic>& topics) {
    QStringList names;
    for (const HelpTopic& topic : topics) {
        for (const HelpBlock& block : topic.blocks) {
            for (const HelpInlines& part : block.parts) {
                for (const HelpInline& piece : part) {
                    if (piece.kind == HelpInline::Kind::Bookmark) {
                        names.append(piece.name);
                    }
                }
            }
        }
    }
    return names;
}
