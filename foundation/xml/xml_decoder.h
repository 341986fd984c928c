#pragma once

#include "foundation/xml/xml_key_table.h"
#include "platform/base/kl_error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// The program's one XML reader: a pull parser over a whole text that steps
// from tag to tag. Each step gives the tag's name, its key in the vocabulary
// (the decoder's own key table, else the class-wide one), its attributes and
// its text. An element that holds only text is one step with both startTag()
// and endTag() set; the first syntax error stops reading and stays in error().
//
// It reads the subset of XML the program's formats use: one leading
// declaration, elements with quoted attributes, empty-element tags, text with
// character and entity references, CDATA sections and comments.
//
// The text is read as UTF-8 bytes, straight from the file: only the texts a
// reader asks for become strings. Positions in errors and bookmarks count
// UTF-16 units, as the text's string would.
class KLXmlDecoder {
  public:
    // Null when nothing is left after leading white space, comments and
    // declarations, when other text or an unterminated comment comes first, or
    // when the text begins with neither "<?xml" nor "<svg" (which starts SVG
    // mode). A leading byte-order mark is skipped.
    static std::unique_ptr<KLXmlDecoder> create(const QString& text);
    // The bytes read as UTF-8; null when they are not valid UTF-8.
    static std::unique_ptr<KLXmlDecoder> createWithData(const QByteArray& utf8);
    // The whole file read as UTF-8. Null with the reading error, or with
    // "I don't understand the file format" when the text is no XML (given only
    // when error holds no error yet).
    static std::unique_ptr<KLXmlDecoder> createWithFile(const QString& path, KLError* error = nullptr);

    // ---- Reading one region on several threads
    // The UTF-8 bytes being read, and the byte where reading has come to.
    QByteArrayView bytes() const { return {text_, size_}; }
    qsizetype bytePosition() const { return pos_; }
    // A decoder over the bytes from..to of this one's text, at the nesting
    // level, as if reading had come to from: the same vocabulary, settings
    // and releasing. It shares the bytes, reads none outside its own and gives
    // back only whole pages of them, so fragments of one text can be read at
    // once on different threads.
    std::unique_ptr<KLXmlDecoder> fragment(qsizetype from, qsizetype to, int64_t level) const;
    // The UTF-16 units of the whole text, as error offsets count them.
    qsizetype textUnits() const { return unitsBefore(size_); }
    // Goes on at the byte position, once fragments have read the text up to
    // it: units are the UTF-16 units between the current position and it.
    // While releasing, that text is given back.
    void continueAt(qsizetype position, qsizetype units);

    KLXmlDecoder(const KLXmlDecoder&) = delete;
    KLXmlDecoder& operator=(const KLXmlDecoder&) = delete;

    // Reads the next tag; false at the end of the input and on an error. A
    // text cut off after a whole tag ends without an error: level() then
    // tells that elements are still open.
    bool getNextTag();
    bool isDone() const { return pos_ >= length_ || error_.has_value(); }
    void forceDone() {
        started_ = true;
        pos_ = length_;
    }

    int32_t key() const { return key_; }
    // "?" for a text run while coalescing.
    const QString& xmlTag() const { return *tagName_; }
    // The element's text with references decoded; none when it has no text.
    std::optional<QString> value() const;
    // The same for parsing in place (empty when there is none); valid until
    // the next step.
    QStringView valueView() const;
    bool hasValue() const { return hasValue_; }
    bool startTag() const { return startTag_; }
    bool endTag() const { return endTag_; }
    int64_t level() const { return level_; }
    const QHash<QString, QString>& attributes() const { return attributes_; }
    // SVG mode only: names and values alternating, in document order.
    const std::optional<QStringList>& orderedAttributes() const { return orderedAttributes_; }
    const std::optional<QString>& error() const { return error_; }
    void setError(const std::optional<QString>& error) { error_ = error; }
    // This decoder's own vocabulary; null means the class-wide one.
    const KLXmlKeyTablePtr& keyDecoder() const { return keyDecoder_; }
    void setKeyDecoder(KLXmlKeyTablePtr table) { keyDecoder_ = std::move(table); }
    bool allowNumericTags() const { return allowNumericTags_; }
    void setAllowNumericTags(bool allow) { allowNumericTags_ = allow; }
    bool allowSpaceInAttr() const { return allowSpaceInAttr_; }
    void setAllowSpaceInAttr(bool allow) { allowSpaceInAttr_ = allow; }
    // The text being read, from its first tag on; while releasing, from the
    // first character not given back.
    QString xml() const;
    // For one pass over a large file: the memory of the text already read
    // goes back to the system as reading goes on, so that a reader building
    // its model from the file never holds the whole file and the model at
    // once. Positions before the current step cannot be read again; skipTag
    // ends the releasing.
    void setReleasesReadText(bool release) { releasesReadText_ = release; }

    // Lenient integer readings of the value (0 when there is none).
    int64_t integerValue() const;
    int64_t longValue() const { return integerValue(); }
    std::optional<QString> stringAttributeForTag(const QString& name) const;
    // 0 when the attribute is absent.
    int64_t integerAttributeForTag(const QString& name) const;
    bool tagHasAttributes() const { return !attributes_.isEmpty(); }
    // The value looked up as a name in the key table (0 when absent).
    int64_t decodeValue() const;
    // The index of the first entry equal to the value ignoring case; 0 when
    // the value is empty, nothing matches or there are no entries.
    int64_t decodeValueFromValues(std::span<const QString> values) const;
    int64_t decodeAttribute(const QString& name, std::span<const QString> values) const;

    // Operations no reader of this program uses; kept for the framework.
    // A bookmark {"index", "level"}; then moves to the last closing tag of the
    // current element in the rest of the text and reads it (done when none).
    QVariantMap skipTag();
    void unskipTag(const QVariantMap& bookmark);
    // Moves past the next "<name>" (a start tag without attributes).
    bool skipToTag(const QString& name);
    // The next tag's name, attributes and value, leaving the current step as it was.
    std::optional<QString> followingTagWithAttributes(QHash<QString, QString>* attributes = nullptr,
                                                      std::optional<QString>* value = nullptr);
    // The source text of the current element through its closing tag.
    std::optional<QString> extractTag();
    // At a start tag: the element's text and that of every element inside it,
    // joined by single spaces, as the value of one step.
    void coalesceMixedContent();

    // The class-wide vocabulary.
    static const KLXmlKeyTablePtr& classKeyDecoder();
    static void setClassKeyDecoder(KLXmlKeyTablePtr table);
    // Registers the name in the class-wide table; nothing when there is none.
    static void addDecoderKey(uint32_t key, const QString& tag);
    static QString decodeEscapes(const QString& text);
    static int64_t decodeValue(QStringView string, std::span<const QString> values);
    static void allowUnknownValues(bool allow) {}

  private:
    enum class Between { Tag, Text, Bad };
    struct NameSlot {
        QString name;
        QByteArray bytes;
        uint32_t hash = 0;
        int32_t key = 0;
        uint64_t epoch = 0;
        bool used = false;
        bool numeric = false;
        // The name that followed this one last time, after it as a start
        // tag and as an end tag: the guess for the next step.
        NameSlot* next[2] = {nullptr, nullptr};
        // The one that followed before that, where it differed: optional
        // elements make two followers common.
        NameSlot* other[2] = {nullptr, nullptr};
        // "name>" and "</name>" as sixteen bytes to compare at once, and the
        // bits of the bytes that count (none for longer names).
        alignas(16) char opening[16] = {};
        alignas(16) char closing[16] = {};
        uint32_t openingBits = 0;
        uint32_t closingBits = 0;
    };

    // Reads the UTF-8 text from start, skipping up to boms byte-order marks.
    static std::unique_ptr<KLXmlDecoder> createWithUtf8(QByteArray utf8, int boms);
    // The bytes from start: size of them, or all to the end when size is -1.
    KLXmlDecoder(QByteArray source, qsizetype start, qsizetype size = -1);

    char at(qsizetype i) const { return i < size_ ? text_[i] : char(0); }
    qsizetype find(const char* needle, qsizetype from) const;
    qsizetype unitsBefore(qsizetype position) const;
    void releaseReadText();
    // The first character start at or after the text given back.
    qsizetype firstKept() const;
    bool fail(qsizetype position);
    bool failCdata(qsizetype position);

    bool stepGeneral();
    bool stepPlainTag();
    NameSlot* plainNameAt(qsizetype nameStart, qsizetype* end);
    NameSlot* lookUpPlainName(qsizetype nameStart, qsizetype* end);
    void resetStepFully();
    void takeName(NameSlot* slot, bool isEnd);
    Between skipBetweenTags();
    qsizetype nameEnd(qsizetype from) const;
    bool readTag();
    bool readStartTag();
    bool readAttributes();
    bool readText(bool textRun);
    void consumeClosingTag();
    void appendText(qsizetype start, qsizetype length, bool decode);
    void clearValue();
    void resetStep();
    QString textOf(qsizetype start, qsizetype length) const;

    void setTagName(const QString& name);
    const KLXmlKeyTable* activeTable() const;
    void refreshNames();
    NameSlot* findName(const char* name, qsizetype size, uint32_t hash);
    NameSlot* predictName(qsizetype nameStart) const;
    int32_t keyOfSlot(NameSlot& slot) const;
    int32_t keyOfName(const char* name, qsizetype size, uint32_t hash);

    QByteArray source_;
    const char* text_;
    qsizetype size_;
    qsizetype length_;
    qsizetype pos_ = 0;
    qsizetype tagStartIndex_ = 0;
    int64_t level_ = 0;
    std::optional<QString> error_;
    const QString* tagName_ = &ownTagName_;
    const QByteArray* tagBytes_ = &ownTagBytes_;
    QString ownTagName_;
    QByteArray ownTagBytes_;
    int32_t key_ = 0;
    QHash<QString, QString> attributes_;
    std::optional<QStringList> orderedAttributes_;
    bool hasValue_ = false;
    // The value is in valueStore_ (decoded references, joined pieces), not
    // in the text.
    bool valueOwned_ = false;
    qsizetype valueStart_ = 0;
    qsizetype valueLength_ = 0;
    QString valueStore_;
    // The value in the text as UTF-16, made when a reader asks for a view:
    // short ASCII values (dates, times, names of types) in the fixed buffer.
    static constexpr qsizetype kShortValue = 48;
    mutable char16_t shortValue_[kShortValue];
    mutable QString valueText_;
    mutable QStringView valueTextView_;
    mutable bool valueTextMade_ = false;
    bool startTag_ = false;
    bool endTag_ = false;
    bool haveRoot_ = false;
    bool svg_ = false;
    bool coalescing_ = false;
    bool allowNumericTags_ = false;
    bool allowSpaceInAttr_ = false;
    bool started_ = false;
    bool releasesReadText_ = false;
    // The text before this position has been given back; its UTF-16 units,
    // which error offsets count.
    qsizetype released_ = 0;
    qsizetype releasedUnits_ = 0;
    KLXmlKeyTablePtr keyDecoder_;

    // Names met so far with their keys, so a step allocates nothing. The
    // slots never move; their keys are looked up again when the table in use
    // or its contents change (a new epoch).
    std::unique_ptr<NameSlot[]> names_;
    int nameCount_ = 0;
    const KLXmlKeyTable* namesTable_ = nullptr;
    uint64_t namesGeneration_ = 0;
    uint64_t epoch_ = 1;
    NameSlot* lastName_ = nullptr;
    bool lastWasEnd_ = false;
};
