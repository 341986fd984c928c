#pragma once

#include "foundation/xml/xml_decoder.h"
#include "foundation/xml/xml_encoder.h"
#include "register/file/register_keys.h"

#include <QString>

#include <utility>
#include <vector>

// Small reading and writing steps shared by the register's XML readers and
// writers.
namespace register_xml {

// A start tag whose element stays open for children.
inline bool IsOpening(const KLXmlDecoder& decoder) {
    return decoder.startTag() && !decoder.endTag();
}

// The closing tag of an element with the key.
inline bool IsClosing(const KLXmlDecoder& decoder, RegisterKey key) {
    return decoder.key() == key && decoder.endTag() && !decoder.startTag();
}

// The element's text; an element without text (the writer's form of an empty
// string) gives the empty string.
inline QString Text(const KLXmlDecoder& decoder) {
    return decoder.hasValue() ? *decoder.value() : QStringLiteral("");
}

// The same, valid until the next step, for reading numbers and dates.
inline QStringView TextView(const KLXmlDecoder& decoder) {
    return decoder.valueView();
}

// Reads steps up to the closing tag of the element with the key, or the end.
void SkipTo(KLXmlDecoder& decoder, RegisterKey key);

// What a register file cut short is told by, after it is named damaged.
inline constexpr char16_t kEndsBeforeTheRegister[] = u"It ends before the register does.";

// Keeps the names of the open elements while one register text is read, so
// that an element closed under another name (a damaged file) stops reading
// with an error, as the decoder does for other damage. The newest check is
// the one in effect on its thread; it follows only its own decoder.
class NestingCheck {
  public:
    explicit NestingCheck(KLXmlDecoder& decoder);
    ~NestingCheck();
    NestingCheck(const NestingCheck&) = delete;
    NestingCheck& operator=(const NestingCheck&) = delete;

    // Takes the step the decoder has just read; NO, with the decoder's error
    // set, when it closes an element that is not the open one.
    bool follow();
    static NestingCheck* active(const KLXmlDecoder& decoder);
    // Counts a description or memo cut to kMaxTextLength; the end of the
    // read logs how many were.
    void countCutText() { ++cutTexts_; }
    // The texts cut so far, which this check then no longer logs.
    int64_t takeCutTexts() { return std::exchange(cutTexts_, 0); }
    void addCutTexts(int64_t count) { cutTexts_ += count; }
    // Every element opened since the check began is closed.
    bool isBalanced() const { return open_.empty(); }
    // The parser stopped on the text itself (a syntax or nesting error), not
    // on a reader's check of what it read.
    void noteParserError() { parserError_ = true; }
    bool parserFailed() const { return parserError_; }

  private:
    bool endsInThisTag() const;

    KLXmlDecoder& decoder_;
    std::vector<const QString*> open_;
    NestingCheck* previous_;
    int64_t cutTexts_ = 0;
    bool parserError_ = false;
};

// A description or memo as read: tidied as typed text is (so that saving and
// opening again changes nothing), at most kMaxTextLength characters, cut at a
// character boundary and counted by the decoder's check when longer.
QString UserText(const KLXmlDecoder& decoder);

// The register readers' step: the decoder's next tag, checked for nesting
// while a check follows that decoder.
inline bool Next(KLXmlDecoder& decoder) {
    NestingCheck* check = NestingCheck::active(decoder);
    const bool hadError = decoder.error().has_value();
    if (!decoder.getNextTag()) {
        if (check && !hadError && decoder.error()) {
            check->noteParserError();
        }
        return false;
    }
    return !check || check->follow();
}

// The element name of a key, for writing.
inline const QString& Name(RegisterKey key) {
    return RegisterKeyName(key);
}

// The same name for the encoder, as the bytes it writes.
inline const KLXmlName& Tag(RegisterKey key) {
    return RegisterKeyXmlName(key);
}

// A number element over the full 64 bits.
inline void AddNumber(KLXmlEncoder& encoder, RegisterKey key, int64_t number) {
    encoder.addTagWithLongNumber(Tag(key), number);
}

// A flag element, written only when set (with the value 1).
inline void AddFlag(KLXmlEncoder& encoder, RegisterKey key, bool flag) {
    if (flag) {
        AddNumber(encoder, key, 1);
    }
}

// A flag read as the low byte of the element's number.
inline bool LowByte(const KLXmlDecoder& decoder) {
    return uint8_t(decoder.integerValue()) != 0;
}

// Makes the register vocabulary (g_pennyrollDecoder, made at the first call)
// the decoder's class-wide key table; every register reader calls it before
// it starts, because other readers install their own tables.
void InstallPennyrollDecoder();

}  // namespace register_xml

// The register file's element names with their keys 1 to 46; made by the
// first InstallPennyrollDecoder (launching calls it).
extern KLXmlKeyTablePtr g_pennyrollDecoder;
