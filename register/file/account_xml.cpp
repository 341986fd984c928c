/*
 * Writes an account as XML and reads it back. Saving runs head, rows and tail on one encoder, in
 * that order, because the head leaves two tags open that the tail closes. Reading moves one
 * decoder forward through fromArchive, initWithXml and readTransactions, each going on where the
 * last stopped.
 */
#include "register/file/register_bounds.h"
#include "register/file/register_file_dates.h"
#include "register/file/register_xml.h"
#include "register/file/transaction_rows.h"
#include "register/model/account.h"
#include "register/model/register_document.h"

using register_xml::IsClosing;
using register_xml::IsOpening;
using register_xml::Name;
using register_xml::Tag;
using register_xml::Text;

QString PRAccount::archive(bool checking) const {
    // The argument grows with the rows: 100 of them give 1024 + 36000 = 37024. The cast keeps the
    // product in 64 bits.
    KLXmlEncoder encoder(1024 + uint64_t(transactions_.size()) * 360);
    saveToXml(encoder, checking ? Name(kKeyChecking) : Name(kKeySavings), nullptr);
    return encoder.xml();
}

void PRAccount::saveToXml(KLXmlEncoder& encoder, const QString& accountType,
                          const RegisterSaveInfo* saveInfo) const {
    saveHeadToXml(encoder, accountType);
    saveRowsToXml(encoder, 0, transactions_.size(), saveInfo);
    saveTailToXml(encoder);
}

void PRAccount::saveHeadToXml(KLXmlEncoder& encoder, const QString& accountType) const {
    encoder.addAttribute(Tag(kKeyType), accountType);
    encoder.openTag(Tag(kKeyAccount));
    // Day 0 stands for no statement date and is written as a plain 0, not formatted as a day.
    if (lastStatementDate_ != 0) {
        encoder.addTag(Tag(kKeyDate), FormatRawDayIndex(lastStatementDate_));
    } else {
        register_xml::AddNumber(encoder, kKeyDate, 0);
    }
    register_xml::AddNumber(encoder, kKeyBalance, balance_);
    register_xml::AddNumber(encoder, kKeyLastStmt, lastStatementBalance_);
    encoder.openTag(Tag(kKeyTransactions));
}

// Writes the rows from begin up to but not including end, so adjoining ranges can follow each
// other between one head and one tail.
void PRAccount::saveRowsToXml(KLXmlEncoder& encoder, qsizetype begin, qsizetype end,
                              const RegisterSaveInfo* saveInfo) const {
    for (qsizetype i = begin; i < end; ++i) {
        transactions_[i]->saveToXml(encoder, saveInfo);
    }
}

void PRAccount::saveTailToXml(KLXmlEncoder& encoder) {
    encoder.closeTag(Tag(kKeyTransactions));
    encoder.closeTag(Tag(kKeyAccount));
}

std::unique_ptr<PRAccount> PRAccount::initWithXml(KLXmlDecoder& decoder, PRDocument* document) {
    auto account = std::make_unique<PRAccount>();
    RegisterFileDates* dates = document ? document->rowTarget().dates : nullptr;
    // The loop also ends when Next has nothing more to give, so the account may come back partly
    // filled; fromArchive finds that out from the decoder afterwards.
    while (register_xml::Next(decoder) && !IsClosing(decoder, kKeyAccount)) {
        switch (decoder.key()) {
            case kKeyBalance:
                account->balance_ = register_bounds::ReadMoney(decoder);
                break;
            case kKeyLastStmt:
                account->lastStatementBalance_ = register_bounds::ReadMoney(decoder);
                break;
            case kKeyDate:
                account->lastStatementDate_ = ReadDay(decoder, dates);
                break;
            case kKeyTransactions:
                // Only the opening tag has rows behind it; the same key on a closing tag is passed
                // over.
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

std::unique_ptr<PRAccount> PRAccount::fromArchive(const QString& xml, PRDocument* document) {
    register_xml::InstallPennyrollDecoder();
    std::unique_ptr<KLXmlDecoder> decoder = KLXmlDecoder::create(xml);
    if (!decoder) {
        return nullptr;
    }
    register_xml::NestingCheck nesting(*decoder);
    // This consumes the opening account tag, as initWithXml expects to start inside the element.
    if (!register_xml::Next(*decoder) || decoder->key() != kKeyAccount || !IsOpening(*decoder)) {
        return nullptr;
    }
    std::unique_ptr<PRAccount> account = initWithXml(*decoder, document);
    // A level other than 0 means a tag was left open. Text cut off halfway is thus refused whole
    // instead of giving an account with some rows gone.
    if (decoder->error() || decoder->level() != 0) {
        return nullptr;
    }
    return account;
}

void PRAccount::readTransactions(KLXmlDecoder& decoder, PRDocument* document) {
    const PRRowTarget target = document ? document->rowTarget() : PRRowTarget();
    // Both calls share the decoder and the row list, so the second goes on from wherever the first
    // left them; their order matters.
    transaction_rows::ReadInParallel(decoder, target, transactions_);
    transaction_rows::ReadInOrder(decoder, target, transactions_);
}
