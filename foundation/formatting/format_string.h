#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

// One argument of FormatString. The list is counted and typed: a conversion
// past its end reads 0 or nothing, and each conversion reads the kind it
// needs from whatever was passed (a number for "%@" gives its digits, text for
// "%d" gives 0).
class FormatArg {
  public:
    enum class Kind : uint8_t { None, Integer, Float, Text, MacText, SignedPointer, UnsignedPointer };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(int v) : FormatArg(Kind::Integer, uint64_t(int64_t(v)), true) {}
    FormatArg(unsigned v) : FormatArg(Kind::Integer, uint64_t(v), false) {}
    FormatArg(long v) : FormatArg(Kind::Integer, uint64_t(int64_t(v)), true) {}
    FormatArg(unsigned long v) : FormatArg(Kind::Integer, uint64_t(v), false) {}
    FormatArg(long long v) : FormatArg(Kind::Integer, uint64_t(int64_t(v)), true) {}
    FormatArg(unsigned long long v) : FormatArg(Kind::Integer, uint64_t(v), false) {}
    FormatArg(QChar c) : FormatArg(Kind::Integer, c.unicode(), false) {}
    FormatArg(float v) : kind_(Kind::Float), single_(true), real_(v) {}
    FormatArg(double v) : kind_(Kind::Float), real_(v) {}
    FormatArg(const QString& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(QStringView text) : kind_(Kind::Text), text_(text.toString()) {}
    // Nul-terminated Mac OS Roman bytes, for "%s"; also read by "%@" and "%S".
    FormatArg(const char* macText) : kind_(Kind::MacText), pointer_(macText) {}
    // 64-bit integers read through a pointer, for "%D" and "%y"; null reads 0.
    template <std::integral T>
    requires(sizeof(T) == 8) FormatArg(const T* value)
        : kind_(std::is_signed_v<T> ? Kind::SignedPointer : Kind::UnsignedPointer),
          signed_(std::is_signed_v<T>),
          pointer_(value) {}

    Kind kind() const { return kind_; }
    // The 64-bit word of an integer (through its pointer, float truncated).
    uint64_t word() const;
    double real() const;
    bool isSingle() const { return single_; }
    // The text of "%S" and "%s": empty unless text was passed.
    QString text() const;
    // The text of "%@": text as it is, numbers written out.
    QString description() const;

  private:
    FormatArg(Kind kind, uint64_t bits, bool isSigned) : kind_(kind), signed_(isSigned), bits_(bits) {}

    Kind kind_ = Kind::None;
    bool signed_ = false;
    bool single_ = false;
    uint64_t bits_ = 0;
    double real_ = 0.0;
    const void* pointer_ = nullptr;
    QString text_;
};

// The framework's own printf-like formatter, with its own flags and padding.
// Conversions: @ (text or number), a/I (number words, cardinal/ordinal), b, o
// (32 binary, 11 octal digits), c/C (Mac OS Roman or UTF-16 character), d/D
// (32/64-bit decimal), f (float, E notation when needed), g (four-character
// code), i (21st), l/L (letters), m (length), r/R (roman), s/S (text), t (skips
// its argument), x/X/y/Y (hexadecimal), z (footnote symbols). Flags: "-" left
// (first only), width digits (leading 0: pad with zeros), ".precision", "#"
// figure-space pad, "=" no-break-space pad, "!" zero-blank (and centimetres),
// a double quote inches, "," grouping (and points), ">" upper, "<" lower, "^" E notation.
// Independent of the locale: groups are always separated by "," and decimals
// by ".". Never fails: unknown directives are copied as text.
QString FormatString(QStringView format, std::span<const FormatArg> args);
QString FormatString(QStringView format, std::initializer_list<FormatArg> args = {});
