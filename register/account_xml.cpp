/*
 * Writes an account to XML and reads it back. saveToXml puts the dates, balances and transactions
 * inside an account tag; initWithXml walks the tags up to the closing one and hands the nested
 * list to readTransactions. Both loops pull from one decoder, so each has to stop at its own
 * closing tag for the other to go on from the right place.
 */
#include "register/account.h"
#include "register/register_xml.h"

using register_xml::IsClosing;
using register_xml::IsOpening;
using register_xml::Name;
using register_xml::Text;

QString PRAccount::archive(bool checking) const {
    KLXmlEncoder encoder;
    saveToXml(encoder, checking ? Name(kKeyChecking) : Name(kKeySavings), nullptr);
    return encoder.xml();
}

void PRAccount::saveToXml(KLXmlEncoder& encoder, const QString& accountType,
                          const RegisterSaveInfo* saveInfo) const {
    encoder.addAttribute(Name(kKeyType), accountType);
    encoder.openTag(Name(kKeyAccount));
    // Day index 0 is written as the plain number 0 instead of a formatted date, so the date tag is
    // there either way.
    if (lastStatementDate_ != 0) {
        encoder.addTag(Name(kKeyDate), FormatDayIndex(lastStatementDate_, false));
    } else {
        encoder.addTagWithLongNumber(Name(kKeyDate), 0);
    }
    encoder.addTagWithLongNumber(Name(kKeyBalance), balance_);
    encoder.addTagWithLongNumber(Name(kKeyLastStmt), lastStatementBalance_);
    encoder.openTag(Name(kKeyTransactions));
    for (const PRTransactionRef& transaction : transactions_) {
        transaction->saveToXml(encoder, saveInfo);
    }
    encoder.closeTag(Name(kKeyTransactions));
    encoder.closeTag(Name(kKeyAccount));
}

// Never null: input that ends early gives an account with what was read so far, and tags that are
// absent leave their fields at the defaults. Unknown tags are skipped.
std::unique_ptr<PRAccount> PRAccount::initWithXml(KLXmlDecoder& decoder, PRDocument* document) {
    auto account = std::make_unique<PRAccount>();
    while (decoder.getNextTag() && !IsClosing(decoder, kKeyAccount)) {
        switch (decoder.key()) {
            case kKeyBalance:
                account->balance_ = decoder.longValue();
                break;
            case kKeyLastStmt:
                account->lastStatementBalance_ = decoder.longValue();
                break;
            case kKeyDate:
                account->lastStatementDate_ = ParseIntoDayIndex(Text(decoder));
                break;
            case kKeyTransactions:
                // readTransactions uses up the closing tag too, so it may start only on an opening
                // one.
                if (IsOpening(decoder)) {
                    account->readTransactions(decoder, document);
                }
                break;
            default:
                break;
        }
    }
    return account;
}

void PRAccount::readTransactions(KLXmlDecoder& decoder, PRDocument* document) {
    while (decoder.getNextTag() && !IsClosing(decoder, kKeyTransactions)) {
        if (decoder.key() != kKeyTrans || !decoder.startTag()) {
            continue;
        }
        // A tag that both starts and ends has no contents to read: a default transaction takes its
        // place in the list.
        if (decoder.endTag()) {
            transactions_.append(std::make_shared<PRTransaction>());
        } else {
            transactions_.append(PRTransaction::initWithXml(decoder, document));
        }
    }
}
