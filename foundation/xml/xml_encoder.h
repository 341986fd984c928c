#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// The name of an element or attribute: a string, or its UTF-8 bytes for the
// names a writer uses over and over (the bytes must outlive the call).
class KLXmlName {
  public:
    KLXmlName(const QString& name) : utf16_(name), null_(name.isNull()) {}
    explicit KLXmlName(QByteArrayView utf8) : utf8_(utf8), isUtf8_(true) {}
    explicit KLXmlName(const QByteArray& utf8) : KLXmlName(QByteArrayView(utf8)) {}

    bool isNull() const { return null_; }
    bool isUtf8() const { return isUtf8_; }
    QStringView utf16() const { return utf16_; }
    QByteArrayView utf8() const { return utf8_; }
    // The bytes it takes at most.
    qsizetype room() const { return isUtf8_ ? utf8_.size() : 3 * utf16_.size(); }

  private:
    QStringView utf16_;
    QByteArrayView utf8_;
    bool isUtf8_ = false;
    bool null_ = false;
};

// Builds XML text in memory, as the UTF-8 bytes of a file, in the program's
// one layout: a UTF-8 declaration line, one element per line, one tab of indentation per open element,
// attributes queued before the tag they belong to, and text escaped for XML.
// The result is read back by KLXmlDecoder. Names are written as given,
// neither escaped nor checked.
class KLXmlEncoder {
  public:
    // capacity: a hint for the text's length in bytes (0 for none).
    explicit KLXmlEncoder(uint64_t capacity = 0);
    // No declaration line; the first element gets the SVG namespace.
    static KLXmlEncoder forSvg();
    // Elements that go inside an element open at the level in another
    // encoder: no declaration line, indented as that encoder indents them, so
    // that its text and the fragments joined in order are the text one
    // encoder writing everything would give.
    static KLXmlEncoder fragment(uint64_t level, uint64_t capacity);

    // Queued for the next tag with the value escaped; an empty or missing
    // value queues nothing.
    void addAttribute(const KLXmlName& name, const std::optional<QString>& string);
    // The value is the number's low 32 bits as a signed decimal.
    void addAttribute(const KLXmlName& name, int64_t number);

    // The start tag of an element that will have children, on its own line.
    void openTag(const KLXmlName& name);
    // An element opened and closed with nothing in between ends up on one line.
    void closeTag(const KLXmlName& name);
    // A whole element on one line; an empty string gives an empty-element tag,
    // a missing string (or a null name) writes nothing.
    void addTag(const KLXmlName& name, const std::optional<QString>& string);
    // The same for a text that is no string of its own.
    void addTextTag(const KLXmlName& name, QStringView text);
    // The element's text is the number's low 32 bits as a signed decimal.
    void addTag(const KLXmlName& name, int64_t number);
    // The element's text is the whole 64-bit number.
    void addTagWithLongNumber(const KLXmlName& name, int64_t number);
    void openAndCloseTag(const KLXmlName& name);
    // Under all of the above: a value gives a whole element (escaped unless
    // safe), an empty value an empty-element tag, no value an open element.
    void openTag(const KLXmlName& name, const std::optional<QString>& value, bool safeValue);

    // The open element got children in fragments: its closing tag goes on a
    // line of its own, as after children written here.
    void noteChildrenWritten() { pendingChild_ = false; }

    bool isEmpty() const { return empty_; }
    // The text as it is written to a file.
    const QByteArray& utf8() const;
    // The same, handed over without a copy; the encoder is left without text.
    QByteArray takeUtf8();
    QString xml() const { return QString::fromUtf8(utf8()); }
    uint64_t level() const { return level_; }
    const std::optional<QString>& savedTail() const { return savedTail_; }
    void setSavedTail(const std::optional<QString>& tail) { savedTail_ = tail; }

    // Insertion points: write into an earlier place of the text.
    void saveInsertionPoint();
    void beginInsertion();
    void endInsertion();
    void cancelInsertion();

  private:
    struct InsertionPoint {
        uint64_t level;
        uint64_t length;
    };

    KLXmlEncoder(uint64_t capacity, bool svg, bool declaration);

    void writeTag(const KLXmlName& name, const QStringView* value, bool escape);
    // A start tag, then, when valueRoom is not negative, the value that
    // writeValue writes in at most valueRoom bytes and the end tag.
    template <typename WriteValue>
    void writeTag(const KLXmlName& name, qsizetype valueRoom, WriteValue writeValue);
    void writeNumberTag(const KLXmlName& name, int64_t number);
    void writeEndTag(const KLXmlName& name, bool indent);
    // Room for at most count more bytes at the end of the text; finish()
    // says where the writing into it ended.
    char* room(qsizetype count);
    void finish(const char* end) { used_ = end - xml_.constData(); }
    void append(QByteArrayView bytes);

    // The text is the first used_ bytes of xml_; the rest is room to write
    // into, cut off when the text is asked for.
    mutable QByteArray xml_;
    qsizetype used_ = 0;
    // The queued attributes as written into the next tag, each with its space.
    QByteArray attributes_;
    uint64_t level_ = 0;
    bool pendingChild_ = false;
    bool empty_ = true;
    bool svg_ = false;
    std::optional<QString> savedTail_;
    uint64_t savedLevel_;
    std::vector<InsertionPoint> insertionStack_;
};
