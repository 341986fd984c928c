/*
 * Reads the days and times of one register file and works out in which order they write day, month
 * and year. Each text that depends on the order narrows the mask fitting_ to the orders it can be
 * read in; one that leaves no order sets the decoder's error. Values are read in order_
 * throughout, and a text that fits only another order gives 0 or nothing for the moment. After the
 * reading, orderToReadAgain tells whether another reading is needed.
 */
#include "register/file/register_file_dates.h"

#include "foundation/dates/time_stamp.h"
#include "foundation/xml/xml_decoder.h"
#include "register/file/register_bounds.h"

#include <algorithm>

namespace {

constexpr uint8_t kAllOrders = (1u << kDateOrderCount) - 1;
// Longer texts are cut in the messages that name them.
constexpr qsizetype kLongestNamedText = 64;

uint8_t Bit(DateOrder order) {
    return uint8_t(1u << int(order));
}

QString Named(QStringView text) {
    if (text.size() <= kLongestNamedText) {
        return text.toString();
    }
    return text.first(kLongestNamedText).toString() + QChar(0x2026);
}

// The orders in which a text of the kind reads: the one already read, then
// the others.
template <class Read>
uint8_t OrdersOf(DateOrder readIn, bool readInFits, Read read) {
    // The result for the order already tried is passed in, which saves reading the text in it
    // twice.
    uint8_t orders = readInFits ? Bit(readIn) : 0;
    for (int i = 0; i < kDateOrderCount; ++i) {
        const auto order = DateOrder(i);
        if (order != readIn && read(order)) {
            orders |= Bit(order);
        }
    }
    return orders;
}

}  // namespace

RegisterFileDates::RegisterFileDates(std::optional<DateOrder> order) : fitting_(kAllOrders) {
    // Where the locale writes the year first, files of earlier releases wrote
    // the day first.
    const DateOrder locale = LocaleDateOrder();
    const DateOrder legacy = IsLegacyDayFirstLocale() ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
    const DateOrder sequence[] = {locale, legacy, DateOrder::MonthDayYear, DateOrder::DayMonthYear,
                                  DateOrder::YearMonthDay};
    size_t count = 0;
    // Keeps the first of equal entries, so preference_ holds each order once. A year-first locale
    // with the day-first legacy order gives year first, day first, month first.
    for (const DateOrder candidate : sequence) {
        if (std::find(preference_.begin(), preference_.begin() + count, candidate) ==
            preference_.begin() + count) {
            preference_[count++] = candidate;
        }
    }
    order_ = order.value_or(locale);
}

DayIndex RegisterFileDates::readDay(KLXmlDecoder& decoder) {
    const QStringView text = decoder.valueView();
    const std::optional<DayIndex> day = ReadStoredDayIndex(text, order_);
    if (day && !text.contains(u'/')) {
        return *day;
    }
    // With slashes, a text that fits only another order is no error: 25/12/2024 read month first
    // narrows fitting_ to day first and returns 0, which the second reading replaces. Without
    // slashes another order cannot help, so an unreadable text is refused.
    const uint8_t orders =
        text.contains(u'/')
            ? OrdersOf(order_, day.has_value(),
                       [text](DateOrder order) { return ReadStoredDayIndex(text, order).has_value(); })
            : 0;
    if (!allow(decoder, text, orders,
               QStringLiteral("The date \"%1\" is not a valid date.").arg(Named(text)))) {
        return 0;
    }
    return day.value_or(0);
}

std::optional<double> RegisterFileDates::readTime(KLXmlDecoder& decoder) {
    const QStringView text = decoder.valueView();
    const std::optional<double> stamp = ReadDateAndTime(text, order_);
    const bool localeFree = IsLocaleFreeTimeText(text);
    if (stamp && localeFree) {
        return stamp;
    }
    const uint8_t orders = localeFree ? 0 : OrdersOf(order_, stamp.has_value(), [text](DateOrder order) {
        return ReadDateAndTime(text, order).has_value();
    });
    const QString refusal = QStringLiteral("The time \"%1\" is not a valid date and time.").arg(Named(text));
    if (!allow(decoder, text, orders, refusal)) {
        return std::nullopt;
    }
    return stamp;
}

bool RegisterFileDates::allow(KLXmlDecoder& decoder, QStringView text, uint8_t orders,
                              const QString& refusal) {
    if (orders == 0) {
        register_bounds::Refuse(decoder, refusal);
        return false;
    }
    // One atomic step narrows the mask and tells this call what was left before it, so calls from
    // several threads can't undo each other's narrowing. A mask of 111 met by a text fitting only
    // 010 becomes 010, and that text is recorded for both cleared bits; a later text fitting only
    // 100 is refused.
    const uint8_t before = fitting_.fetch_and(orders);
    if ((before & orders) == before) {
        return true;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kDateOrderCount; ++i) {
        if ((before & ~orders & Bit(DateOrder(i))) && rulingOut_[i].isNull()) {
            rulingOut_[i] = Named(text);
        }
    }
    if ((before & orders) != 0) {
        return true;
    }
    // Every order this date allows was ruled out by an earlier one.
    QString earlier;
    for (const DateOrder order : preference_) {
        if ((orders & Bit(order)) && !rulingOut_[int(order)].isNull()) {
            earlier = rulingOut_[int(order)];
            break;
        }
    }
    register_bounds::Refuse(
        decoder, QStringLiteral("The dates \"%1\" and \"%2\" are written with day, month and year in "
                                "different orders.")
                     .arg(earlier, Named(text)));
    return false;
}

DayIndex ReadDay(KLXmlDecoder& decoder, RegisterFileDates* dates) {
    if (dates) {
        return dates->readDay(decoder);
    }
    // Without a file's dates, an unreadable day gives 0 and sets no error.
    return ReadStoredDayIndex(decoder.valueView(), LocaleDateOrder()).value_or(0);
}

std::optional<DateOrder> RegisterFileDates::orderToReadAgain() const {
    const uint8_t fitting = fitting_.load();
    // While order_ still fits the dates seen, the values already read stand.
    if (fitting & Bit(order_)) {
        return std::nullopt;
    }
    for (const DateOrder order : preference_) {
        if (fitting & Bit(order)) {
            return order;
        }
    }
    return std::nullopt;
}
