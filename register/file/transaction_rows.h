#pragma once

#include "register/model/transaction.h"

#include <QtGlobal>

#include <cstdint>

class KLXmlDecoder;

// Reading the rows of one transactions element: in file order, or, for a
// large register file, split at row starts and read on several threads with
// exactly the result of reading them in order.
namespace transaction_rows {

// Reads rows into the list up to the closing tag of the transactions
// element (true) or the end of the text (false).
bool ReadInOrder(KLXmlDecoder& decoder, const PRRowTarget& target, PRTransactionList& rows);

// While one exists on its thread, the transactions of its decoder may be read
// on several threads. The parts are read only where that is certainly the
// same as reading in order (plain markup, no comments, sections, references
// or attributes); any error or surprise in a part throws all of them away and
// ends the read with an error: abandoned() then tells that the text is to be
// read again, in order (the parts have given back what they read).
class ParallelReading {
  public:
    explicit ParallelReading(const KLXmlDecoder& decoder);
    ~ParallelReading();
    ParallelReading(const ParallelReading&) = delete;
    ParallelReading& operator=(const ParallelReading&) = delete;

    bool abandoned() const { return abandoned_; }
    static ParallelReading* active(const KLXmlDecoder& decoder);

  private:
    friend void ReadInParallel(KLXmlDecoder& decoder, const PRRowTarget& target, PRTransactionList& rows);
    void abandon(KLXmlDecoder& decoder);

    const KLXmlDecoder& decoder_;
    ParallelReading* previous_;
    bool abandoned_ = false;
};

// At the opening tag of a transactions element whose decoder has an active
// reading: reads its rows into the list on several threads when the element
// is large and plain, leaving the decoder before its closing tag; otherwise
// changes nothing. Every thread has ended when it returns.
void ReadInParallel(KLXmlDecoder& decoder, const PRRowTarget& target, PRTransactionList& rows);

// When reading in parallel pays: below smallestRegion bytes of rows, or with
// fewer than two threads, rows are read in order; a part holds at least
// smallestPart bytes. Tests lower them to split small files.
struct Limits {
    qsizetype smallestRegion = qsizetype(4) << 20;
    qsizetype smallestPart = qsizetype(512) << 10;
    int threads = 8;
};
// Answers the limits in effect before.
Limits SetLimits(const Limits& limits);

// How many transactions elements were read in parallel since the start.
int64_t RegionsReadInParallel();

}  // namespace transaction_rows
