#include "register/model/money_text.h"

#include "foundation/strings/char_types.h"

#include <iterator>
#include <limits>

QChar g_decimalSeparatorChar = u'.';
QChar g_groupSeparatorChar = u',';
QString g_currencySymbol;
QChar g_currencySymbolChar;

namespace {

// Either sign reaches the same size, so that every amount can be negated and
// no typed amount is one a register file may not hold.
constexpr uint64_t kLargestMagnitude = std::numeric_limits<Money>::max();

QChar FirstCharOr(const QString& text, QChar fallback) {
    return text.isEmpty() ? fallback : text.front();
}

bool Fail(QString* reason, const QString& text) {
    if (reason) {
        *reason = text;
    }
    return false;
}

// The state of reading an amount left to right.
struct AmountReader {
    uint64_t value = 0;
    // 0 before a decimal separator, 1 right after it, times 10 for each digit
    // after it; it stops at 1000, three digits, which the amount cannot have.
    int scale = 0;
    bool minusSeen = false;
    bool digitSeen = false;

    bool read(QChar c, QString* reason);
    bool finish(Money* cents, QString* reason) const;
};

bool AmountReader::read(QChar c, QString* reason) {
    if (!g_currencySymbol.isEmpty() && c == g_currencySymbolChar) {
        return true;
    }
    if (c == g_decimalSeparatorChar) {
        if (scale != 0) {
            return Fail(reason, QStringLiteral("two decimal separators"));
        }
        scale = 1;
        return true;
    }
    if (c == u'-') {
        if (minusSeen || digitSeen) {
            return Fail(reason, QStringLiteral("misplaced minus signs"));
        }
        minusSeen = true;
        return true;
    }
    if (c == g_groupSeparatorChar || IsSpace(c.unicode())) {
        return true;
    }
    if (!IsAsciiDigit(c)) {
        return Fail(reason, QStringLiteral("illegal character"));
    }
    digitSeen = true;
    if (scale >= 100) {
        scale = 1000;
        return true;
    }
    const uint64_t digit = c.unicode() - u'0';
    const uint64_t limit = kLargestMagnitude;
    if (value > (limit - digit) / 10) {
        return Fail(reason, QStringLiteral("value is too large"));
    }
    value = value * 10 + digit;
    scale *= 10;
    return true;
}

bool AmountReader::finish(Money* cents, QString* reason) const {
    if (scale > 100) {
        return Fail(reason, QStringLiteral("too many digits after the decimal"));
    }
    const uint64_t factor = scale <= 1 ? 100 : (scale == 10 ? 10 : 1);
    const uint64_t limit = kLargestMagnitude;
    if (value > limit / factor) {
        return Fail(reason, QStringLiteral("value is too large"));
    }
    const uint64_t magnitude = value * factor;
    *cents = static_cast<Money>(minusSeen ? 0 - magnitude : magnitude);
    return true;
}

}  // namespace

void LoadMoneyFormat(const QLocale& locale) {
    g_decimalSeparatorChar = FirstCharOr(locale.decimalPoint(), u'.');
    g_groupSeparatorChar = FirstCharOr(locale.groupSeparator(), u',');
    g_currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    g_currencySymbolChar = FirstCharOr(g_currencySymbol, QChar());
}

QString FormatMoney(Money cents) {
    // Written from the right: 19 digits, 6 group separators, the decimals, the sign.
    char16_t buffer[32];
    char16_t* const end = buffer + std::size(buffer);
    char16_t* p = end;
    uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    for (int i = 0; i < 2; ++i) {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    *--p = g_decimalSeparatorChar.unicode();
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) {
            *--p = g_groupSeparatorChar.unicode();
        }
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (cents < 0) {
        *--p = u'-';
    }
    QString text;
    text.reserve(g_currencySymbol.size() + (end - p));
    text.append(g_currencySymbol);
    text.append(QStringView(p, end - p));
    return text;
}

Money ParseMoney(QStringView text, QString* reason) {
    if (reason) {
        *reason = QString();
    }
    AmountReader reader;
    for (const QChar c : text) {
        if (!reader.read(c, reason)) {
            return 0;
        }
    }
    Money cents = 0;
    return reader.finish(&cents, reason) ? cents : 0;
}
