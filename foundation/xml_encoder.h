#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// Builds XML text in memory in the program's one layout: a UTF-8 declaration
// line, one element per line, one tab of indentation per open element,
// attributes queued before the tag they belong to, and text escaped for XML.
// The result is read back by KLXmlDecoder. Names are written as given,
// neither escaped nor checked.
class KLXmlEncoder {
  public:
    // capacity: a hint for the text's length in characters (0 for none).
    explicit KLXmlEncoder(uint64_t capacity = 0);
    // No declaration line; the first element gets the SVG namespace.
    static KLXmlEncoder forSvg();

    // Queued for the next tag with the value escaped; an empty or missing
    // value queues nothing.
    void addAttribute(const QString& name, const std::optional<QString>& string);
    // The value is the number's low 32 bits as a signed decimal.
    void addAttribute(const QString& name, int64_t number);

    // The start tag of an element that will have children, on its own line.
    void openTag(const QString& name);
    // An element opened and closed with nothing in between ends up on one line.
    void closeTag(const QString& name);
    // A whole element on one line; an empty string gives an empty-element tag,
    // a missing string (or a null name) writes nothing.
    void addTag(const QString& name, const std::optional<QString>& string);
    // The same for a text that is no string of its own.
    void addTextTag(const QString& name, QStringView text);
    // The element's text is the number's low 32 bits as a signed decimal.
    void addTag(const QString& name, int64_t number);
    // The element's text is the whole 64-bit number.
    void addTagWithLongNumber(const QString& name, int64_t number);
    void openAndCloseTag(const QString& name);
    // Under all of the above: a value gives a whole element (escaped unless
    // safe), an empty value an empty-element tag, no value an open element.
    void openTag(const QString& name, const std::optional<QString>& value, bool safeValue);

    bool isEmpty() const { return empty_; }
    const QString& xml() const;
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

    KLXmlEncoder(uint64_t capacity, bool svg);

    void writeTag(QStringView name, const QStringView* value, bool escape);
    void writeNumberTag(const QString& name, int64_t number);
    void writeEndTag(QStringView name, bool indent);
    QChar* grow(qsizetype count);
    void append(QStringView text);

    // The text is the first used_ characters of xml_; the rest is room to
    // write into, cut off when the text is asked for.
    mutable QString xml_;
    qsizetype used_ = 0;
    QStringList attributes_;
    uint64_t level_ = 0;
    bool pendingChild_ = false;
    bool empty_ = true;
    bool svg_ = false;
    std::optional<QString> savedTail_;
    uint64_t savedLevel_;
    std::vector<InsertionPoint> insertionStack_;
};
