/*
 * Turns a register row into its XML element and back. Saving with a RegisterSaveInfo takes two
 * passes: one enters the names and memos of the rows in shared lists, the next writes each row
 * with the positions of its strings in those lists. Without one, a row carries its strings as
 * text. Reading handles one child element at a time by its key, so their order does not matter,
 * and turns positions back into strings through the lists of the row target. Parts of a large file
 * may be read on several threads that share those lists.
 */
#include "foundation/dates/time_stamp.h"
#include "register/file/register_bounds.h"
#include "register/file/register_file_dates.h"
#include "register/file/register_save_info.h"
#include "register/file/register_xml.h"
#include "register/model/register_document.h"
#include "register/model/transaction.h"

#include <algorithm>
#include <iterator>

using register_xml::AddFlag;
using register_xml::AddNumber;
using register_xml::LowByte;
using register_xml::Name;
using register_xml::Tag;
using register_xml::Text;

namespace {

// The type of a stored name, compared exactly in code order; a name that
// matches no slot is a credit. An element without text is the blank type,
// whose empty name the writer writes that way.
TransactionType TypeForName(QStringView name) {
    // The first matching slot wins. A slot without a name is passed over here, and saveToXml
    // writes no type for it.
    for (TransactionType type = 0; type < kTypeCount; ++type) {
        if (g_typeNames[type] && *g_typeNames[type] == name) {
            return type;
        }
    }
    return kTypeCredit;
}

// A stored clear state outside the three the register knows is held to them.
ClearState ClampedClearState(int64_t value) {
    // The value is clamped while it still has 64 bits; narrowed first, a huge number could turn
    // into a valid state by chance.
    return ClearState(std::clamp<int64_t>(value, kNotCleared, kReconciled));
}

// Written in place, as the times below: a register writes one for each row.
void AddDay(KLXmlEncoder& encoder, RegisterKey key, DayIndex day) {
    char16_t text[16];
    encoder.addTextTag(Tag(key), QStringView(text, WriteRawDayIndex(text, day)));
}

// Written in place: a register writes two times for each row. A row never
// changed since it was entered has the same text twice, written once.
void AddEntryAndChangeTimes(KLXmlEncoder& encoder, uint64_t entryTime, uint64_t changeTime) {
    char16_t entry[kTimeTextRoom];
    const QStringView entryText(entry, WriteTimeForFile(entry, double(entryTime)));
    encoder.addTextTag(Tag(kKeyEntry), entryText);
    if (changeTime == entryTime) {
        encoder.addTextTag(Tag(kKeyChange), entryText);
        return;
    }
    char16_t change[kTimeTextRoom];
    encoder.addTextTag(Tag(kKeyChange), QStringView(change, WriteTimeForFile(change, double(changeTime))));
}

// Fills the buffer from its end, lowest digit first, so no reversing is needed: 1042 puts 2, 4, 0
// and 1 into places 23 down to 20, and the view starts at 20. The largest 64-bit number has 20
// digits, so 24 places are enough.
void AddUnsigned(KLXmlEncoder& encoder, RegisterKey key, uint64_t number) {
    char16_t text[24];
    char16_t* end = text + std::size(text);
    // The test comes after the first digit so that zero is written as "0" and not as an empty
    // text.
    do {
        *--end = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number != 0);
    encoder.addTextTag(Tag(key), QStringView(end, text + std::size(text)));
}

}  // namespace

// Must skip the same rows and enter the same strings as saveToXml writes: that one looks up each
// position with indexOf and relies on the string having been entered before.
void PRTransaction::enumerateStrings(RegisterSaveInfo& saveInfo) const {
    if (!shouldSave()) {
        return;
    }
    if (name_) {
        saveInfo.names.enter(*name_);
    }
    if (memo_) {
        saveInfo.memos.enter(*memo_);
    }
}

// Fields at their usual value are mostly left out, and a reader then keeps what a new row starts
// with. The running balance is not written, since PRAccount derives it from the amounts.
void PRTransaction::saveToXml(KLXmlEncoder& encoder, const RegisterSaveInfo* saveInfo) const {
    if (!shouldSave()) {
        return;
    }
    encoder.openTag(Tag(kKeyTrans));
    AddDay(encoder, kKeyDate, date_);
    AddEntryAndChangeTimes(encoder, entryTime_, modificationTime_);
    AddNumber(encoder, kKeyAmount, amount_);
    // A type outside the table is left out, which also keeps the index within bounds.
    if (type_ >= 0 && type_ < kTypeCount && g_typeNames[type_]) {
        encoder.addTextTag(Tag(kKeyType), *g_typeNames[type_]);
    }
    if (type_ == kTypeCheck) {
        AddUnsigned(encoder, kKeyCheck, checkNumber_);
    }
    if (clearState_ != kNotCleared) {
        AddNumber(encoder, kKeyClear, clearState_);
    }
    // The state resetTransactionStates goes back to; a save with a RegisterSaveInfo keeps it only
    // while reconciling.
    if (originalClearState_ != kNotCleared && (!saveInfo || saveInfo->reconciling)) {
        AddNumber(encoder, kKeyOldClear, originalClearState_);
    }
    AddFlag(encoder, kKeyTax, tax_);
    AddFlag(encoder, kKeyVoid, voided_);
    AddFlag(encoder, kKeyDup, duplicate_);
    AddFlag(encoder, kKeySelected, selected_);
    AddFlag(encoder, kKeyHilite, highlighted_);
    if (saveInfo) {
        if (name_) {
            AddNumber(encoder, kKeyDesc, saveInfo->names.indexOf(*name_));
        }
        if (memo_) {
            AddNumber(encoder, kKeyMemo, saveInfo->memos.indexOf(*memo_));
        }
    } else {
        if (name_) {
            encoder.addTextTag(Tag(kKeyDescription), *name_);
        }
        if (memo_) {
            encoder.addTextTag(Tag(kKeyMemorandum), *memo_);
        }
    }
    encoder.closeTag(Tag(kKeyTrans));
}

std::shared_ptr<PRTransaction> PRTransaction::initWithXml(KLXmlDecoder& decoder, PRDocument* document) {
    return initWithXml(decoder, document ? document->rowTarget() : PRRowTarget());
}

// Expects the decoder just past the row's opening tag and leaves it at the closing one. When the
// text ends or fails earlier, the row comes back with what was read so far, never null, so the
// caller has to ask the decoder about errors.
std::shared_ptr<PRTransaction> PRTransaction::initWithXml(KLXmlDecoder& decoder, const PRRowTarget& target) {
    auto transaction = std::make_shared<PRTransaction>();
    while (register_xml::Next(decoder) && !register_xml::IsClosing(decoder, kKeyTrans)) {
        transaction->readChild(decoder, target, transaction);
    }
    return transaction;
}

// A child that appears twice overwrites the earlier value, and unknown keys are ignored. The self
// argument is the shared pointer to this same row, needed because the selection list shares
// ownership of it.
void PRTransaction::readChild(KLXmlDecoder& decoder, const PRRowTarget& target,
                              const std::shared_ptr<PRTransaction>& self) {
    switch (decoder.key()) {
        case kKeyAmount:
            amount_ = register_bounds::ReadMoney(decoder);
            break;
        case kKeyCheck:
            checkNumber_ = register_bounds::ReadCheckNumber(decoder);
            break;
        case kKeyClear:
            clearState_ = ClampedClearState(decoder.integerValue());
            break;
        case kKeyOldClear:
            originalClearState_ = ClampedClearState(decoder.integerValue());
            break;
        case kKeyDate:
            date_ = ReadDay(decoder, target.dates);
            break;
        case kKeyEntry:
            entryTime_ = register_bounds::ReadTimeStamp(decoder, target.dates);
            break;
        case kKeyChange:
            modificationTime_ = register_bounds::ReadTimeStamp(decoder, target.dates);
            break;
        case kKeyType:
            type_ = TypeForName(register_xml::TextView(decoder));
            break;
        case kKeyTax:
            tax_ = LowByte(decoder);
            break;
        case kKeyVoid:
            voided_ = LowByte(decoder);
            break;
        case kKeyDup:
            duplicate_ = LowByte(decoder);
            break;
        case kKeyHilite:
            highlighted_ = LowByte(decoder);
            break;
        // Only the list of the target records the selection; the row's own selected_ is not set
        // here. When parts are read in parallel, each has its own list, joined later in file
        // order.
        case kKeySelected:
            if (target.selection) {
                target.selection->append(self);
            }
            break;
        // A position means something only together with its list, so without one the name stays as
        // it was.
        case kKeyDesc:
            if (target.names) {
                name_ = target.stringAt(*target.names, decoder.integerValue());
            }
            break;
        case kKeyDescription:
            name_ = register_xml::UserText(decoder);
            break;
        case kKeyMemo:
            if (target.memos) {
                memo_ = target.stringAt(*target.memos, decoder.integerValue());
            }
            break;
        case kKeyMemorandum:
            memo_ = register_xml::UserText(decoder);
            break;
        default:
            break;
    }
}
