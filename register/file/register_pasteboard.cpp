/*
 * Turns transactions into pasteboard XML or text, and XML back into transactions with their sum.
 * ReadPastedTransactions reads the text once and, when its dates rule out the order used, a second
 * time in the order they allow. A paste is taken whole or not at all: any error on the way leaves
 * no rows, only the reason. PasteRefusal is a separate question, asked with the rows already read
 * and the account they are to go to.
 */
#include "register/file/register_pasteboard.h"

#include "register/file/register_bounds.h"
#include "register/file/register_file_dates.h"
#include "register/file/register_xml.h"
#include "register/model/money_sums.h"
#include "register/model/register_document.h"

using register_xml::IsClosing;
using register_xml::Name;
using register_xml::Tag;

QString TransactionsPasteboardXml(const PRTransactionList& transactions) {
    KLXmlEncoder encoder;
    encoder.openTag(Tag(kKeyTransactions));
    for (const PRTransactionRef& transaction : transactions) {
        // Without save info the row carries its own texts; a paste has no description or memo
        // table to look them up in.
        transaction->saveToXml(encoder, nullptr);
    }
    encoder.closeTag(Tag(kKeyTransactions));
    return encoder.xml();
}

QString TransactionsPasteboardText(const PRTransactionList& transactions) {
    QString text;
    for (const PRTransactionRef& transaction : transactions) {
        transaction->appendExportText(text);
    }
    return text;
}

namespace {

PastedTransactions ReadPasted(const QString& xml, PRDocument* document, RegisterFileDates& dates) {
    PastedTransactions pasted;
    // The keys tested below come from the class-wide table, so it has to be in place before the
    // decoder runs.
    register_xml::InstallPennyrollDecoder();
    std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::create(xml);
    if (!decoder) {
        return pasted;
    }
    // Declared after the decoder, so that it goes first; Next finds it by itself and checks each
    // tag's nesting.
    register_xml::NestingCheck nesting(*decoder);
    if (!register_xml::Next(*decoder) || decoder->key() != kKeyTransactions) {
        return pasted;
    }
    PRRowTarget target = document ? document->rowTarget() : PRRowTarget();
    target.dates = &dates;
    // Summed in the wide type, so that the range can be tested before the sum is narrowed to
    // Money.
    WideMoney sum = 0;
    // Also ends when the text does or an error stops it; the error is looked at after the loop.
    while (register_xml::Next(*decoder) && !IsClosing(*decoder, kKeyTransactions)) {
        if (decoder->key() != kKeyTrans || !decoder->startTag()) {
            continue;
        }
        // An element closed in its own start tag, <trans/>, has no children to read and stands for
        // a new transaction.
        PRTransactionRef transaction = decoder->endTag() ? std::make_shared<PRTransaction>()
                                                         : PRTransaction::initWithXml(*decoder, target);
        transaction->setClearState(kNotCleared);
        // A row that copying would drop is not taken either, so that pasted
        // rows copy, save and paste again unchanged.
        if (!transaction->shouldSave()) {
            continue;
        }
        if (!transaction->voided()) {
            sum += transaction->amount();
        }
        pasted.transactions.append(transaction);
    }
    // An error from the reading itself is kept as the reason, rather than replaced by this one.
    if (!decoder->error() && !IsAmountInRange(sum)) {
        decoder->setError(register_bounds::BalancesTooLargeReason());
    }
    if (decoder->error()) {
        return {{}, 0, *decoder->error()};
    }
    pasted.sum = Money(sum);
    return pasted;
}

}  // namespace

// Dates in slash form are read in one order for the whole paste, as in a file.
PastedTransactions ReadPastedTransactions(const QString& xml, PRDocument* document) {
    RegisterFileDates dates;
    PastedTransactions pasted = ReadPasted(xml, document, dates);
    // For example, 3/4/2026 read day first is 3 April until a later 2/13/2026 rules that order
    // out; the earlier rows then need reading again too. The second result replaces the first
    // entirely. A refused reading is not repeated.
    if (const std::optional<DateOrder> order = dates.orderToReadAgain(); order && pasted.refusal.isNull()) {
        RegisterFileDates again(order);
        pasted = ReadPasted(xml, document, again);
    }
    return pasted;
}

QString PasteRefusal(const PRAccount& account, const PastedTransactions& pasted) {
    AmountSpread spread;
    spread.add(account.transactions());
    spread.add(pasted.transactions);
    // Tests the old and the pasted amounts together against the balance the account would have
    // afterwards, added in the wide type.
    return spread.fits(WideMoney(account.balance()) + pasted.sum) ? QString()
                                                                  : register_bounds::BalancesTooLargeReason();
}
