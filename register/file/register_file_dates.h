#pragma once

#include "foundation/dates/day_index.h"

#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class KLXmlDecoder;

// The order of day, month and year that one register text's slash dates and
// times are read in: one order for the whole text. Files of other programs
// and of other computers write them in the writer's order, which the text
// does not name; an order that one of its dates rules out ("2/13/2026" is no
// date day first) is not the text's order. The "yyyymmdd" form this program
// writes reads alike in every order. Rows read on several threads share one.
class RegisterFileDates {
  public:
    // Reads in the order given, or else first in the locale's.
    explicit RegisterFileDates(std::optional<DateOrder> order = std::nullopt);
    RegisterFileDates(const RegisterFileDates&) = delete;
    RegisterFileDates& operator=(const RegisterFileDates&) = delete;

    DateOrder order() const { return order_; }

    // The date of the element in the order read in; 0 for none. A text that
    // is a date in no order, or only in orders that other dates of the text
    // have ruled out, gives 0 and sets the decoder's error naming it.
    DayIndex readDay(KLXmlDecoder& decoder);
    // The time stamp of the element the same way; nothing when refused.
    std::optional<double> readTime(KLXmlDecoder& decoder);

    // After a whole reading: the order to read the text again in when the
    // order it was read in is one that some date of it rules out.
    std::optional<DateOrder> orderToReadAgain() const;

  private:
    // Narrows the orders of the text to those the date allows; false, with
    // the decoder's error set, when none is left.
    bool allow(KLXmlDecoder& decoder, QStringView text, uint8_t orders, const QString& refusal);

    DateOrder order_;
    // The orders in the sequence they are taken: the locale's first.
    std::array<DateOrder, kDateOrderCount> preference_{};
    // One bit per order that every date read so far allows.
    std::atomic<uint8_t> fitting_;
    std::mutex mutex_;
    // For each order, the first date that ruled it out.
    std::array<QString, kDateOrderCount> rulingOut_;
};

// The element's date through the text's dates; without them (an undo
// snapshot, the program's own text) in the locale's order, 0 for text that is
// no date.
DayIndex ReadDay(KLXmlDecoder& decoder, RegisterFileDates* dates);
