/*
 * Loads a document from disk into an existing DocRecord, either from a package folder
 * (structure.xml, format.xml, document.txt, Images) or from one XML file. Reading and installing
 * are separate: Reader walks the XML and gathers everything but pictures in Contents, and Install
 * then copies it into the record in dependency order and checks the outcome. Pictures go straight
 * into the record as they are met. ReadLumovexDocument drives both steps and destroys the record
 * on failure. The readers share one cursor, the decoder, so a reader must consume its element to
 * the end tag before returning true.
 */
#include "text/model/package_reader.h"

#include "foundation/collections/kl_array.h"
#include "foundation/collections/kl_array_cp.h"
#include "foundation/collections/kl_array_string.h"
#include "foundation/graphics/kolor.h"
#include "foundation/logging/log_entry.h"
#include "foundation/strings/base64_decoder.h"
#include "foundation/strings/error_text.h"
#include "foundation/strings/string_helpers.h"
#include "foundation/xml/xml_decoder.h"
#include "platform/base/lenient_number.h"
#include "shell/app/text_engine_vocabulary.h"
#include "shell/images/image_focus.h"
#include "shell/images/kl_image.h"
#include "text/model/atoms.h"
#include "text/model/bookmarks.h"
#include "text/model/doc_record.h"
#include "text/model/document_validation.h"
#include "text/model/font_names.h"
#include "text/model/knot_records.h"
#include "text/model/pictures.h"
#include "text/model/properties.h"
#include "text/model/styles.h"
#include "text/model/text_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <vector>

KLXmlKeyTablePtr g_documentKeyDecoder;

namespace {

// Element numbers of the vocabulary that the readers switch on.
enum Key : int32_t {
    kBaseKey = 1001,
    kBinKey = 1002,
    kCharKey = 1003,
    kClassKey = 1004,
    kDivKey = 1007,
    kDocPropKey = 1008,
    kFontsKey = 1015,
    kFormatKey = 1017,
    kK0Key = 1023,
    kK1Key = 1024,
    kKnotsKey = 1025,
    kKnotKey = 1026,
    kLengthKey = 1027,
    kLevKey = 1028,
    kMagicKey = 1031,
    kNextKey = 1035,
    kNormalChapterKey = 1036,
    kNormalListKey = 1038,
    kNormalTableKey = 1039,
    kParaKey = 1044,
    kImagesKey = 1048,
    kPropertiesKey = 1053,
    kPropKey = 1054,
    kRunKey = 1056,
    kShowPageKey = 1065,
    kStructureKey = 1069,
    kStylesKey = 1070,
    kTextKey = 1073,
    kTypeKey = 1074,
    kLumovexKey = 1075,
    kValueKey = 1076,
    kVerKey = 1077,
    kZoomKey = 1087,
    kAlignKey = 1089,
    kBookmarkKey = 1099,
    kColorKey = 1137,
    kOpacityKey = 1183,
    kImageKey = 1188,
};

constexpr int64_t kHighestVersion = 2;

std::vector<QString> Words(std::initializer_list<const char*> words) {
    std::vector<QString> list;
    for (const char* word : words) {
        list.push_back(QString::fromLatin1(word));
    }
    return list;
}

std::vector<QString> Words(WordList words) {
    std::vector<QString> list;
    for (const char* word : words) {
        // A null word still takes a place, because a word's index is its value.
        list.push_back(QString::fromLatin1(word ? word : ""));
    }
    return list;
}

// The order is part of the format: the decoded result is cast straight to the knot type, so a word
// moved or inserted would change the type of knots in existing documents. The same holds for the
// lists below.
const std::vector<QString>& KnotTypeWords() {
    static const std::vector<QString> words =
        Words({"", "autonum", "bookmark", "chapter", "checkbox", "divider", "link", "list", "note", "pic",
               "short", "table", "row", "tag", "toc", "toce", "var"});
    return words;
}
const std::vector<QString>& KinkWords() {
    static const std::vector<QString> words = Words({"-", "beg", "mid", "end"});
    return words;
}
const std::vector<QString>& DividerWords() {
    static const std::vector<QString> words =
        Words({"asterisk", "2diamond", "diamond", "diamondLine", "square", "squareLine", "circle",
               "circleLine", "pyramid", "plainLine", "theEnd"});
    return words;
}
const std::vector<QString>& VariableWords() {
    static const std::vector<QString> words =
        Words({"bookref", "chapname", "chapno", "chapno1", "date", "docname", "endref", "link", "pagecount",
               "wordcount", "pageno", "bookpage", "picno", "time", "bookrefpage", "linkpage"});
    return words;
}
const std::vector<QString>& PropertyKinds() {
    static const std::vector<QString> words = Words(PropertyKindWords());
    return words;
}
const std::vector<QString>& PictureSourceWords() {
    static const std::vector<QString> words = Words({"embed", "resource", "path"});
    return words;
}

struct Run {
    int32_t cp;
    uint32_t index;
};

struct Kinked {
    int32_t cp;
    KnotEntry entry;
};

struct Style {
    std::optional<QString> name;
    StyleRecord record;
};

// Everything read, installed into the record only once the whole document
// has been read: in the single file its parts come in any order.
struct Contents {
    // The have flags and optionals tell an absent part from an empty one: charRuns present but
    // empty clears the record's runs, while absent just fits the existing ones to the new length.
    bool haveLength = false;
    int32_t userLength = 0;
    int32_t totalLength = 0;
    std::vector<Kinked> knots;
    bool typeZeroKnots = false;
    uint32_t variableTypes = 0;
    QStringList fonts;
    std::optional<DocProps> docProps;
    bool haveProperties = false;
    std::vector<PropsRecord> props;
    std::optional<std::vector<Run>> charRuns;
    std::optional<std::vector<Run>> paraRuns;
    bool haveStyles = false;
    std::vector<Style> styles;
    std::optional<uint32_t> normalChapter;
    std::optional<uint32_t> normalList;
    std::optional<uint32_t> normalTable;
    std::optional<QString> text;
};

// The outcome of one reading step: on failure the reason, if any.
struct Failure {
    std::optional<QString> reason;
};

// Works on a decoder it does not own. The package path decides where embedded pictures come from:
// the folder's Images, or base64 text inside the element when there is no path. The document may
// be null as long as no picture is read, which is how ReadPropsFromXml uses it.
class Reader {
  public:
    Reader(KLXmlDecoder& decoder, DocRecord* doc, const std::optional<QString>& packagePath,
           Contents& contents)
        : d_(decoder), doc_(doc), packagePath_(packagePath), contents_(contents) {}

    // At a start tag: calls child() at each direct child's first step; the
    // child reads itself whole. True once the element's end tag is read.
    template <class Child>
    bool children(Child&& child) {
        // A self-closing element reports start and end in one step, so there is nothing inside to
        // wait for; looping here would run on into its siblings.
        return d_.endTag() || childrenUntilClose(d_.level(), child);
    }

    // The children of the element whose inside is at the level, from the
    // next step on.
    template <class Child>
    bool childrenUntilClose(int64_t inside, Child&& child) {
        // With inside at 1, a child found here opens level 2 and must consume through its own end
        // tag; the element's end tag then shows level 0 and ends the loop. The startTag test keeps
        // a self-closing child from being taken for that end. Running out of tags first means
        // failure.
        while (d_.getNextTag()) {
            if (d_.endTag() && !d_.startTag() && d_.level() == inside - 1) {
                return true;
            }
            if (d_.startTag() && !child()) {
                return false;
            }
        }
        return false;
    }

    bool skip() {
        // Recursion discards the whole subtree. Values and attributes have to be used before this
        // call, since it moves the decoder on.
        return children([this] { return skip(); });
    }

    std::optional<QString> value() const { return d_.value(); }
    int64_t integer() const { return LenientInteger(d_.valueView()); }

    // At the element's start tag, or (inside >= 0) within the root whose
    // inside is at that level.
    bool readStructure(int64_t inside = -1);
    bool readFormat(int64_t inside = -1);
    bool readPictures();
    bool readText();
    bool readVersion(Failure* failure);

  private:
    bool readKnots();
    bool readKnot();
    void readKnotChild(KnotEntry& entry);
    bool readRunPairs(std::optional<std::vector<Run>>& runs);
    bool readStyles();
    bool readStyle();
    bool readPicture();
    bool readFonts();

    KLXmlDecoder& d_;
    DocRecord* doc_;
    std::optional<QString> packagePath_;
    Contents& contents_;
};

// Two integers separated by a comma.
bool GetNumberPair(const std::optional<QString>& text, int64_t* a, int64_t* b) {
    if (!text) {
        return false;
    }
    const QStringList parts = text->split(u',');
    // The count must be exact: "12,3" gives 12 and 3, while "12" or "1,2,3" fails.
    if (parts.size() != 2) {
        return false;
    }
    *a = LenientInteger(parts[0]);
    *b = LenientInteger(parts[1]);
    return true;
}

// UTF-16 units from base64, little-endian unless a byte-order mark says
// otherwise.
QString Utf16FromBase64(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return QString();
    }
    const std::optional<QByteArray> data = NewDataFromBase64String(*text);
    if (!data) {
        return QString();
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data->constData());
    // Counts whole units, so an odd last byte is dropped. The base64 text KAA= holds the bytes 28
    // 00, which become U+0028, an opening parenthesis.
    qsizetype n = data->size() / 2;
    bool bigEndian = false;
    qsizetype first = 0;
    if (n > 0 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bigEndian = true;
        first = 1;
    } else if (n > 0 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        first = 1;
    }
    QString units;
    for (qsizetype i = first; i < n; ++i) {
        const uint8_t lo = bytes[2 * i + (bigEndian ? 1 : 0)];
        const uint8_t hi = bytes[2 * i + (bigEndian ? 0 : 1)];
        units.append(QChar(char16_t(lo | (hi << 8))));
    }
    return units;
}

// The field is a length and four units. Longer text is cut and unused units are zeroed, so two
// units give 2, the units, 0, 0; this is the layout FieldsDiffer compares.
void StoreAffix(uint16_t* affix, const std::optional<QString>& text) {
    const QString units = Utf16FromBase64(text);
    const qsizetype n = std::min<qsizetype>(units.size(), 4);
    std::memset(affix, 0, 5 * sizeof(uint16_t));
    affix[0] = uint16_t(n);
    for (qsizetype i = 0; i < n; ++i) {
        affix[1 + i] = units[i].unicode();
    }
}

// Matches without regard to case and returns 0 when nothing matches. The word underline is settled
// as 5 before the table is searched, so no table description can give it another id.
uint32_t CharAtomForDescription(const std::optional<QString>& text) {
    if (!text) {
        return 0;
    }
    if (text->compare(QLatin1String("underline"), Qt::CaseInsensitive) == 0) {
        return 5;
    }
    for (const AtomDesc& atom : AtomTable(kCharKind)) {
        if (atom.description && text->compare(QLatin1String(atom.description), Qt::CaseInsensitive) == 0) {
            return atom.id;
        }
    }
    return 0;
}

// Writes the low bytes the field has room for, so 300 in a one-byte field becomes 44. memcpy is
// used because a field's position need not be aligned; for sizes other than 1, 2, 4 and 8 nothing
// is written.
void StoreField(PropsRecord* out, const AtomDesc& atom, int64_t value) {
    uint8_t* field = out->bytes + atom.position;
    switch (atom.size) {
        case 1: {
            const uint8_t v = uint8_t(value);
            std::memcpy(field, &v, 1);
            break;
        }
        case 2: {
            const uint16_t v = uint16_t(value);
            std::memcpy(field, &v, 2);
            break;
        }
        case 4: {
            const uint32_t v = uint32_t(value);
            std::memcpy(field, &v, 4);
            break;
        }
        case 8:
            std::memcpy(field, &value, 8);
            break;
        default:
            break;
    }
}

// Inserts from the back so the tabs stay ascending whatever order they are read in: after 720 and
// 2160, a stop at 1440 moves 2160 up one place. Equal positions keep reading order. The count test
// comes first, so stops past kMaxTabs are ignored.
void AddTab(ParaProps& para, const KLXmlDecoder& d) {
    if (para.tabCount >= kMaxTabs) {
        return;
    }
    const uint32_t position = uint32_t(d.integerAttributeForTag(QStringLiteral("x")));
    static const std::vector<QString> aligns = Words(TabAlignWords());
    static const std::vector<QString> leaders = Words(TabLeaderWords());
    const TabStop tab = MakeTabStop(position, uint32_t(d.decodeAttribute(QStringLiteral("align"), aligns)),
                                    uint32_t(d.decodeAttribute(QStringLiteral("lead"), leaders)));
    int at = para.tabCount;
    while (at > 0 && (para.tabs[at - 1] & kTabPositionMask) > (tab & kTabPositionMask)) {
        para.tabs[at] = para.tabs[at - 1];
        --at;
    }
    para.tabs[at] = tab;
    ++para.tabCount;
}

// Type 0 marks a free place; the element fills the first one, so levels follow reading order and,
// with none free, a further marker is ignored. Prefix and suffix keep just their first UTF-16
// unit.
void AddMarker(ListProps& list, const KLXmlDecoder& d) {
    static const std::vector<QString> types = Words(ListMarkerTypeWords());
    static const std::vector<QString> formats = Words(PageNumberFormatWords());
    for (ListMarker& marker : list.markers) {
        if (marker.type != 0) {
            continue;
        }
        marker.type = uint32_t(d.decodeAttribute(QStringLiteral("type"), types));
        marker.numberFormat = uint32_t(d.decodeAttribute(QStringLiteral("nof"), formats));
        const QString prefix = Utf16FromBase64(d.stringAttributeForTag(QStringLiteral("prefix")));
        const QString suffix = Utf16FromBase64(d.stringAttributeForTag(QStringLiteral("suffix")));
        marker.prefix = prefix.isEmpty() ? 0 : prefix[0].unicode();
        marker.suffix = suffix.isEmpty() ? 0 : suffix[0].unicode();
        return;
    }
}

// One child of a property element, at its first step.
bool ReadPropChild(KLXmlDecoder& d, PropsRecord* out, uint32_t kind, Reader& reader) {
    // The key is looked up within the kind, so one element name can stand for different fields in
    // different kinds. An element the kind does not know is skipped and does not fail the load.
    const AtomDesc* atom = AtomForDocumentKey(kind, d.key());
    if (!atom) {
        return reader.skip();
    }
    const std::optional<QString> text = d.value();
    switch (atom->valueKind) {
        case kEnumAtom: {
            const std::vector<QString> words = Words(atom->enumWords);
            StoreField(out, *atom, d.decodeValueFromValues(words));
            break;
        }
        case kCharAtomChoice:
            StoreField(out, *atom, CharAtomForDescription(text));
            break;
        case kKolorAtom:
            StoreField(out, *atom, KolorFromString(text.value_or(QString())));
            break;
        case kAffixAtom:
            StoreAffix(reinterpret_cast<uint16_t*>(out->bytes + atom->position), text);
            break;
        case kTabStopAtom:
            if (atom->id == 24) {
                AddTab(out->para, d);
            }
            break;
        case kListMarkerAtom:
            AddMarker(out->list, d);
            break;
        case kTextBoxesAtom:
            break;
        default:
            StoreField(out, *atom, LenientInteger(d.valueView()));
            break;
    }
    // Comes last: the tab and marker readers take attributes from the current step, which skip
    // leaves behind.
    return reader.skip();
}

// The version must be the first element inside the root, so it is tested before the rest is
// interpreted. Versions up to 2 are accepted; a higher one sets its own reason, while a missing
// one leaves the reason empty.
bool Reader::readVersion(Failure* failure) {
    if (!d_.getNextTag() || d_.key() != kVerKey) {
        return false;
    }
    if (integer() > kHighestVersion) {
        failure->reason = QString::fromLatin1(kLaterVersionDocument);
        return false;
    }
    return skip();
}

// Takes position, type and kink from attributes and the rest from child elements. The attributes
// are fetched before children() moves the decoder, and the type must be known by then because
// readKnotChild interprets some values by it. A knot without cp fails the load.
bool Reader::readKnot() {
    KnotEntry entry{};
    entry.propsIndex = kNoIndex;
    const std::optional<QString> cp = d_.stringAttributeForTag(QStringLiteral("cp"));
    if (!cp) {
        return false;
    }
    entry.knotType = uint32_t(d_.decodeAttribute(QStringLiteral("type"), KnotTypeWords()));
    entry.kinkType = uint32_t(d_.decodeAttribute(QStringLiteral("kink"), KinkWords()));
    // These defaults go in before the children are read, so that a child that is present overrides
    // them.
    if (entry.knotType == kKnotRow && entry.kinkType != kKinkBegin) {
        entry.value = kNoIndex;
    }
    if (entry.knotType == kKnotVariable) {
        entry.value2 = kNoIndex;
    }
    if (!children([this, &entry] {
            readKnotChild(entry);
            return skip();
        })) {
        return false;
    }
    if (entry.knotType == kKnotNone) {
        contents_.typeZeroKnots = true;
    } else if (entry.knotType == kKnotVariable) {
        // Gathers one bit per variable type, so the record can tell which types occur without
        // scanning its knots; type 10 sets bit 10. The modulo keeps the shift below 32 for an
        // unexpected value.
        contents_.variableTypes |= 1u << (entry.value % 32);
    }
    contents_.knots.push_back(Kinked{int32_t(LenientInteger(*cp)), entry});
    return true;
}

// Several elements share one field: value can hold an image number, a divider, a colour or a
// variable type, depending on the knot. They are alternatives, and if two occur the last one read
// wins.
void Reader::readKnotChild(KnotEntry& entry) {
    const int64_t number = integer();
    switch (d_.key()) {
        case kClassKey:
        case kImageKey:
            entry.value = uint32_t(number);
            break;
        case kDivKey:
            entry.value = uint32_t(d_.decodeValueFromValues(DividerWords()));
            break;
        case kLevKey:
            // Levels 1 to 4 are stored as 17 to 20, so 3 becomes 19. A 17 is kept as it is, and
            // other numbers become 20.
            entry.value = number >= 1 && number <= 4 ? uint32_t(17 + number - 1) : (number == 17 ? 17 : 20);
            break;
        case kMagicKey:
        case kShowPageKey:
            // Replaces the low byte and keeps the upper 24 bits, which for a variable knot still
            // come from the kNoIndex default.
            entry.value2 = (entry.value2 & ~0xFFu) | uint32_t(number & 0xFF);
            break;
        case kPropKey:
            entry.propsIndex = uint32_t(number);
            break;
        case kTypeKey:
            entry.value = uint32_t(d_.decodeValueFromValues(VariableWords()));
            break;
        case kValueKey:
            if (entry.knotType == kKnotVariable) {
                entry.shortValue1 = uint16_t(number);
            } else if (entry.knotType == kKnotCheckbox) {
                entry.value = (entry.value & ~0xFFu) | uint32_t(number & 0xFF);
            }
            break;
        case kZoomKey:
            entry.shortValue1 = uint16_t(number);
            break;
        case kAlignKey:
            entry.value2 = EnumAtomValueForString(value(), VerticalAlignWords());
            break;
        case kBookmarkKey:
            entry.value2 = uint32_t(number);
            break;
        case kColorKey:
            entry.value = KolorFromString(value().value_or(QString()));
            break;
        case kOpacityKey:
            entry.shortValue2 = uint16_t(number);
            break;
        default:
            break;
    }
}

bool Reader::readKnots() {
    contents_.knots.clear();
    return children([this] { return d_.key() == kKnotKey ? readKnot() : skip(); });
}

// Length, knots and pictures may come in any order, and other elements are skipped. The level is
// passed when the root has already been entered to read its version.
bool Reader::readStructure(int64_t inside) {
    const auto child = [this] {
        switch (d_.key()) {
            case kLengthKey: {
                int64_t user = 0;
                int64_t total = 0;
                if (!GetNumberPair(value(), &user, &total)) {
                    return false;
                }
                contents_.haveLength = true;
                // Clamping keeps a huge number from wrapping into a plausible one: two lengths of
                // 5000000000 both become INT32_MAX, and Install then refuses them because the user
                // length is not one less than the total.
                contents_.userLength = int32_t(std::clamp<int64_t>(user, -1, INT32_MAX));
                contents_.totalLength = int32_t(std::clamp<int64_t>(total, -1, INT32_MAX));
                return skip();
            }
            case kKnotsKey:
                return readKnots();
            case kImagesKey:
                return readPictures();
            default:
                return skip();
        }
    };
    return inside >= 0 ? childrenUntilClose(inside, child) : children(child);
}

bool Reader::readRunPairs(std::optional<std::vector<Run>>& runs) {
    // Created before reading, so an element without pairs counts as present and empty. A child
    // value of 120,4 gives position 120 and index 4; a value that is no pair fails the load.
    runs.emplace();
    return children([this, &runs] {
        int64_t cp = 0;
        int64_t index = 0;
        if (!GetNumberPair(value(), &cp, &index)) {
            return false;
        }
        runs->push_back(Run{int32_t(std::clamp<int64_t>(cp, INT32_MIN, INT32_MAX)), uint32_t(index)});
        return skip();
    });
}

// Fields with no child element stay at kNoStyle or kNoIndex, and a style without a bin attribute
// gets kUserStyleBin. The name may be absent and is then passed on as absent.
bool Reader::readStyle() {
    const std::optional<QString> bin = d_.stringAttributeForTag(QStringLiteral("bin"));
    const uint32_t type = uint32_t(d_.decodeAttribute(QStringLiteral("type"), PropertyKinds()));
    Style style{d_.stringAttributeForTag(QStringLiteral("name")),
                StyleRecord{bin ? uint32_t(LenientInteger(*bin)) : kUserStyleBin, type, kNoStyle, kNoStyle,
                            kNoStyle, kNoIndex, kNoIndex}};
    if (!children([this, &style] {
            const uint32_t number = uint32_t(integer());
            switch (d_.key()) {
                case kBaseKey:
                    style.record.base = number;
                    break;
                case kNextKey:
                    style.record.next = number;
                    break;
                case kPropKey:
                    style.record.prop = number;
                    break;
                case kCharKey:
                    style.record.charProp = number;
                    break;
                default:
                    break;
            }
            return skip();
        })) {
        return false;
    }
    // The first style gets bin 0 whatever the file says.
    if (contents_.styles.empty()) {
        style.record.bin = 0;
    }
    contents_.styles.push_back(style);
    return true;
}

bool Reader::readStyles() {
    contents_.haveStyles = true;
    contents_.styles.clear();
    return children([this] { return readStyle(); });
}

bool Reader::readFonts() {
    contents_.fonts.clear();
    return children([this] {
        contents_.fonts.append(value().value_or(QString()).trimmed());
        return skip();
    });
}

// Collects formatting without touching the record. Property records keep the file's own font
// numbers here, since the font list may come later; InstallProperties translates them.
bool Reader::readFormat(int64_t inside) {
    const auto child = [this] {
        switch (d_.key()) {
            case kFontsKey:
                return readFonts();
            case kDocPropKey: {
                PropsRecord props;
                if (!ReadPropsFromXml(d_, &props, kDocKind)) {
                    return false;
                }
                contents_.docProps = props.doc;
                return true;
            }
            case kPropertiesKey:
                contents_.haveProperties = true;
                contents_.props.clear();
                return children([this] {
                    const uint32_t kind =
                        uint32_t(d_.decodeAttribute(QStringLiteral("type"), PropertyKinds()));
                    PropsRecord props;
                    if (!ReadPropsFromXml(d_, &props, kind)) {
                        return false;
                    }
                    SanitizeBorder(&props);
                    // A record's place in this list becomes its index in the document, so none may
                    // be left out.
                    contents_.props.push_back(props);
                    return true;
                });
            case kCharKey:
                return readRunPairs(contents_.charRuns);
            case kParaKey:
                return readRunPairs(contents_.paraRuns);
            case kStylesKey:
                return readStyles();
            case kNormalChapterKey:
                contents_.normalChapter = uint32_t(integer());
                return skip();
            case kNormalListKey:
                contents_.normalList = uint32_t(integer());
                return skip();
            case kNormalTableKey:
                contents_.normalTable = uint32_t(integer());
                return skip();
            default:
                return skip();
        }
    };
    return inside >= 0 ? childrenUntilClose(inside, child) : children(child);
}

// An embedded picture's name must be a plain file name inside Images/.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// Adds a picture to the document, taken from the package's Images folder, base64 text, the
// program's resources or a file path. An image that can't be loaded is logged and its entry added
// without one, so the load goes on and later pictures keep their places. False means the picture
// list refused the entry or the element did not end.
bool Reader::readPicture() {
    const uint32_t source = uint32_t(d_.decodeAttribute(QStringLiteral("source"), PictureSourceWords()));
    const QString text = value().value_or(QString()).trimmed();
    const QString type = d_.stringAttributeForTag(QStringLiteral("type")).value_or(QString());
    PictureEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.source = source;
    QString fileName;
    QString name;
    std::optional<QString> path;
    std::unique_ptr<KLImage> image;
    if (source == kEmbedPicture && packagePath_) {
        fileName = text;
        name = QFileInfo(text).completeBaseName();
        doc_->stateFlags[kStateEmbeddedPictures] = 1;
        if (IsPlainFileName(text)) {
            path = QDir(*packagePath_).filePath(QStringLiteral("Images/") + text);
        } else {
            LogString(QStringLiteral("Can't read image %1").arg(text));
        }
    } else if (source == kEmbedPicture) {
        name = guidString();
        fileName = type.isEmpty() ? name : name + u'.' + type;
        doc_->stateFlags[kStateEmbeddedPictures] = 1;
        const std::optional<QByteArray> data = NewDataFromBase64String(text);
        if (data) {
            image = KLImage::createWithData(*data);
        }
        if (image && LockImageFocus(image.get())) {
            UnlockImageFocus(image.get());
        }
        if (!image) {
            LogString(QStringLiteral("Can't read image %1").arg(fileName));
        }
    } else if (source == kResourcePicture) {
        fileName = text;
        name = QFileInfo(text).completeBaseName();
        path = QStringLiteral(":/images/") + text;
    } else {
        path = text.startsWith(u'~') ? QDir::homePath() + text.mid(1) : text;
        fileName = *path;
        name = guidString();
    }
    if (path) {
        KLImage* loaded = CreateImageFromFile(path, name);
        if (!loaded && QFileInfo(*path).suffix().compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0) {
            // Drops the four letters of the suffix and keeps the dot: photo.tiff is tried again as
            // photo.png.
            const QString png = path->left(path->size() - 4) + QStringLiteral("png");
            loaded = CreateImageFromFile(png, name);
        }
        if (!loaded) {
            LogString(QStringLiteral("Can't read image %1").arg(*path));
        }
        image.reset(loaded);
    }
    // The entry borrows the image until addEntry accepts it; then release() hands ownership to the
    // picture list. On refusal the two strings are deleted by hand and the unique_ptr frees the
    // image.
    entry.image = image.get();
    entry.fileName = new QString(fileName);
    entry.name = new QString(name);
    if (doc_->pictures->addEntry(&entry) == kNotFound) {
        delete entry.fileName;
        delete entry.name;
        return false;
    }
    image.release();
    return skip();
}

// Stricter than the readers that skip unknown elements: a child other than a picture fails the
// load.
bool Reader::readPictures() {
    return children([this] { return d_.key() == kImageKey && readPicture(); });
}

// Joins the text runs in reading order, with one element standing for the begin mark and one for
// the paragraph mark. The result reaches Contents once the whole element has been read.
bool Reader::readText() {
    QString text;
    if (!children([this, &text] {
            switch (d_.key()) {
                case kRunKey:
                    text.append(d_.valueView());
                    break;
                case kK0Key:
                    text.append(QChar(kBeginMark));
                    break;
                case kK1Key:
                    text.append(QChar(kParaMark));
                    break;
                default:
                    break;
            }
            return skip();
        })) {
        return false;
    }
    contents_.text = text;
    return true;
}

// --- Installing what was read

uint32_t AppendRecord(DocRecord* doc, PropsRecord record) {
    record.ownIndex = uint32_t(doc->props->count());
    return doc->props->addEntry(&record) == kNotFound ? kNoIndex : record.ownIndex;
}

// Empties the position arrays and gives them the new length before filling them, so totalLength
// must be set already. The begin kink of a bookmark, chapter, list or table also goes into that
// type's own array, which gets the cp with no entry data.
bool InstallKnots(DocRecord* doc, const Contents& contents) {
    const int32_t total = doc->totalLength;
    for (KLArrayCP* array : {doc->knots, doc->bookmarkCps, doc->chapterCps, doc->listCps, doc->tableCps,
                             doc->foundRanges, doc->markRuns2, doc->listNumberCache}) {
        array->setCount(0, total);
    }
    doc->markRuns1->setMaxCp(total);
    for (const Kinked& kink : contents.knots) {
        if (!doc->knots->insertEntry(&kink.entry, doc->knots->count(), kink.cp)) {
            return false;
        }
        if (kink.entry.kinkType != kKinkBegin) {
            continue;
        }
        KLArrayCP* list = kink.entry.knotType == kKnotBookmark  ? doc->bookmarkCps
                          : kink.entry.knotType == kKnotChapter ? doc->chapterCps
                          : kink.entry.knotType == kKnotList    ? doc->listCps
                          : kink.entry.knotType == kKnotTable   ? doc->tableCps
                                                                : nullptr;
        if (list && !list->insertEntry(nullptr, list->count(), kink.cp)) {
            return false;
        }
    }
    if (contents.typeZeroKnots) {
        doc->stateFlags[kStateTypeZeroKnots] = 1;
    }
    doc->variableTypesPresent |= contents.variableTypes;
    return true;
}

bool InstallRuns(DocRecord* doc, KLArrayCP* runs, const std::vector<Run>& read) {
    runs->setCount(0, doc->totalLength);
    for (const Run& run : read) {
        if (!runs->insertEntry(&run.index, runs->count(), run.cp)) {
            return false;
        }
    }
    return true;
}

// Turns the file's font numbers into this program's. With fonts A and B read, number 1 becomes the
// index of B and number 7, past the end, that of A; with no fonts it becomes 0. Deleting the old
// records first makes the file's first record index 0.
bool InstallProperties(DocRecord* doc, const Contents& contents) {
    std::vector<uint32_t> fontMap;
    for (const QString& font : contents.fonts) {
        fontMap.push_back(IndexOfFont(font));
    }
    doc->props->deleteAllEntries();
    for (PropsRecord record : contents.props) {
        if (record.kind == kCharKind) {
            const uint32_t font = record.character.font;
            record.character.font =
                uint16_t(font < fontMap.size() ? fontMap[font] : (fontMap.empty() ? 0 : fontMap[0]));
        }
        if (AppendRecord(doc, record) == kNoIndex) {
            return false;
        }
    }
    return true;
}

bool InstallStyles(DocRecord* doc, const Contents& contents) {
    doc->styles->deleteAllEntries();
    for (const Style& style : contents.styles) {
        if (doc->styles->addEntry(&style.record, style.name) == kNotFound) {
            return false;
        }
    }
    return true;
}

// Indexes given by the file refer to its property records, so InstallProperties must have run.
// Defaults are appended behind those records, which leaves the indexes already read valid. If the
// file had no properties element, missing chapter and table indexes stay as the document had them.
bool InstallNormals(DocRecord* doc, const Contents& contents) {
    if (contents.normalChapter) {
        doc->normalChapterProps = *contents.normalChapter;
    } else if (contents.haveProperties) {
        doc->normalChapterProps = AppendRecord(doc, DefaultChapterProps());
    }
    if (contents.normalTable) {
        doc->normalTableProps = *contents.normalTable;
    } else if (contents.haveProperties) {
        doc->normalTableProps = AppendRecord(doc, DefaultTableProps());
    }
    if (contents.normalList) {
        doc->normalListProps = *contents.normalList;
        return true;
    }
    return SetNormalListProps(doc);
}

// Copies the gathered parts into the record in the order they depend on one another: lengths
// first, since arrays are sized from them, then property records, styles, normals, knots, runs and
// text. A failure midway leaves the record half filled, so the caller has to discard it, as
// ReadLumovexDocument does.
bool Install(DocRecord* doc, const Contents& contents, std::optional<QString>* reason) {
    // The text and both lengths are required, and the total is one more than the user length: 11
    // and 12 pass, 12 and 12 do not. The smallest lengths accepted are 1 and 2.
    if (!contents.haveLength || !contents.text || contents.totalLength < 2 ||
        contents.userLength != contents.totalLength - 1) {
        return false;
    }
    doc->totalLength = contents.totalLength;
    doc->userLength = contents.userLength;
    doc->normalListProps = kNoIndex;
    doc->lastCharIndex = kNoIndex;
    doc->lastParaIndex = kNoIndex;
    if (contents.docProps) {
        doc->docProps = *contents.docProps;
    }
    if (contents.haveProperties && !InstallProperties(doc, contents)) {
        return false;
    }
    if (contents.haveStyles && !InstallStyles(doc, contents)) {
        return false;
    }
    if (!InstallNormals(doc, contents) || !InstallKnots(doc, contents)) {
        return false;
    }
    if ((contents.charRuns && !InstallRuns(doc, doc->charRuns, *contents.charRuns)) ||
        (contents.paraRuns && !InstallRuns(doc, doc->paraRuns, *contents.paraRuns))) {
        return false;
    }
    if (!contents.charRuns) {
        doc->charRuns->setMaxCp(doc->totalLength);
    }
    if (!contents.paraRuns) {
        doc->paraRuns->setMaxCp(doc->totalLength);
    }
    if (!StoreText(doc, *contents.text, reason)) {
        return false;
    }
    // The pane's range and caches were made for the empty document.
    for (uint32_t i = 0; i < doc->paneCount && i < 2; ++i) {
        PaneRecord& pane = doc->panes[i];
        pane.paraCacheStart = kNoCp;
        pane.paraCacheEnd = kNoCp;
        if (pane.lines) {
            pane.lines->setCount(0, doc->totalLength);
        }
    }
    // Comes last so that it sees the record complete, with text, runs and knots in place.
    return IsSoundDocument(doc);
}

std::unique_ptr<KLXmlDecoder> OpenXml(const QString& path, Failure* failure) {
    KLError error;
    std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::createWithFile(path, &error);
    if (!decoder) {
        // A missing file gets the damaged-document text, since it means a part of the document is
        // gone; a file that exists gives the decoder's own reason.
        failure->reason = QFileInfo::exists(path) ? reason(error) : QString::fromLatin1(kDamagedDocument);
        return nullptr;
    }
    // The key table must be set before the first tag is read, because the readers compare key
    // numbers.
    decoder->setKeyDecoder(DocumentKeyDecoder());
    return decoder;
}

// A structure.xml or format.xml: its root, "ver", then the children.
bool ReadPart(DocRecord* doc, const QString& package, const QString& file, int32_t rootKey,
              Contents& contents, Failure* failure) {
    std::unique_ptr<KLXmlDecoder> decoder = OpenXml(QDir(package).filePath(file), failure);
    if (!decoder) {
        return false;
    }
    if (!decoder->getNextTag() || decoder->key() != rootKey || !decoder->startTag() || decoder->endTag()) {
        failure->reason = decoder->error() ? decoder->error() : QString::fromLatin1(kDamagedDocument);
        return false;
    }
    Reader reader(*decoder, doc, package, contents);
    // Taken at the root's start tag, before readVersion moves on. It is 1 here, so
    // childrenUntilClose stops at the end tag that shows level 0.
    const int64_t inside = decoder->level();
    if (!reader.readVersion(failure)) {
        return false;
    }
    const bool read = rootKey == kStructureKey ? reader.readStructure(inside) : reader.readFormat(inside);
    // The root's end tag must be there: a file cut short is damaged.
    if (!read || decoder->error() || decoder->level() != 0) {
        if (decoder->error()) {
            failure->reason = decoder->error();
        }
        return false;
    }
    return true;
}

// A missing file or broken UTF-8 returns false without a reason, which ReadLumovexDocument later
// turns into the damaged-document text; a file that can't be opened or read gives the system's
// message.
bool ReadDocumentText(const QString& package, Contents& contents, Failure* failure) {
    QFile file(QDir(package).filePath(QStringLiteral("document.txt")));
    if (!file.exists()) {
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        failure->reason = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failure->reason = file.errorString();
        return false;
    }
    // Stateless makes a sequence cut off at the end of the file an error instead of something to
    // be continued by a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return false;
    }
    contents.text = text;
    return true;
}

bool ReadPackage(DocRecord* doc, const QString& path, Contents& contents, Failure* failure) {
    return ReadPart(doc, path, QStringLiteral("structure.xml"), kStructureKey, contents, failure) &&
           ReadPart(doc, path, QStringLiteral("format.xml"), kFormatKey, contents, failure) &&
           ReadDocumentText(path, contents, failure);
}

// The parts are elements under one root, pictures included. The version is tested when its element
// is reached, so parts read earlier are thrown away if it turns out too high.
bool ReadSingleFile(DocRecord* doc, const QString& path, Contents& contents, Failure* failure) {
    std::unique_ptr<KLXmlDecoder> decoder = OpenXml(path, failure);
    if (!decoder) {
        return false;
    }
    if (!decoder->getNextTag() || decoder->key() != kLumovexKey || !decoder->startTag() ||
        decoder->endTag()) {
        failure->reason = QString::fromLatin1(kDamagedDocument);
        return false;
    }
    Reader reader(*decoder, doc, std::nullopt, contents);
    const bool read = reader.children([&] {
        switch (decoder->key()) {
            case kFormatKey:
                return reader.readFormat();
            case kImagesKey:
                return reader.readPictures();
            case kStructureKey:
                return reader.readStructure();
            case kTextKey:
                return reader.readText();
            case kVerKey:
                if (reader.integer() > kHighestVersion) {
                    failure->reason = QString::fromLatin1(kLaterVersionDocument);
                    return false;
                }
                return reader.skip();
            default:
                return reader.skip();
        }
    });
    if (!read || decoder->error() || decoder->level() != 0) {
        if (decoder->error()) {
            failure->reason = decoder->error();
        }
        return false;
    }
    return true;
}

bool IsPackagePath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("HMpenna"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("HMpenna_autosave"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Built on the first call and kept in the global for later ones, so decoders share one table
// instead of registering the vocabulary anew.
const KLXmlKeyTablePtr& DocumentKeyDecoder() {
    if (!g_documentKeyDecoder) {
        auto table = std::make_shared<KLXmlKeyTable>();
        RegisterTextEngineVocabulary(
            [&table](const QString& name, int32_t number) { table->insert(name, number); });
        g_documentKeyDecoder = table;
    }
    return g_documentKeyDecoder;
}

// Reads one property element from the decoder's current start tag through its end. Base values go
// in first, so a property the element does not mention keeps its base. The Reader gets no document
// and a scratch Contents, because just its tag walking is used.
bool ReadPropsFromXml(KLXmlDecoder& decoder, PropsRecord* out, uint32_t kind) {
    SetBaseProperties(kind, out);
    Contents unused;
    Reader reader(decoder, nullptr, std::nullopt, unused);
    return reader.children([&] { return ReadPropChild(decoder, out, kind, reader); });
}

// Decides the record's fate: on failure it is destroyed and the caller's pointer set to null, so a
// half-loaded document is not handed back. Failures without a reason of their own report damage,
// and success clears the reason. A null record fails without reading.
bool ReadLumovexDocument(DocRecord*& record, const QString& path, std::optional<QString>* reason) {
    Contents contents;
    Failure failure;
    bool ok = record != nullptr;
    if (ok) {
        ok = IsPackagePath(path) ? ReadPackage(record, path, contents, &failure)
                                 : ReadSingleFile(record, path, contents, &failure);
    }
    if (ok) {
        ok = Install(record, contents, &failure.reason);
    }
    if (ok) {
        IdentifyBookmarks(record);
    } else {
        DestroyDocument(record);
        record = nullptr;
    }
    if (reason) {
        *reason = ok ? std::nullopt
                     : std::optional<QString>(failure.reason.value_or(QString::fromLatin1(kDamagedDocument)));
    }
    return ok;
}
