#pragma once

#include "foundation/xml/xml_encoder.h"

#include <QHash>
#include <QString>

#include <cstdint>

// The register file's element keys; readers switch on these, never on names.
enum RegisterKey : int32_t {
    kKeyAccount = 1,
    kKeyAccounts = 2,
    kKeyAmount = 3,
    kKeyAppVer = 4,
    kKeyAscend = 5,
    kKeyCleared = 6,
    kKeyDiff = 7,
    kKeyBalance = 8,
    kKeyChange = 9,
    kKeyChecking = 10,
    kKeyCheck = 11,
    kKeyOldClear = 12,
    kKeyClear = 13,
    kKeyColumn = 14,
    kKeyColId = 15,
    kKeyColumns = 16,
    kKeyDate = 17,
    kKeyDesc = 18,
    kKeyDescriptions = 19,
    kKeyDescription = 20,
    kKeyDup = 21,
    kKeyEntry = 22,
    kKeyFrame = 23,
    kKeyHilite = 24,
    kKeyLastStmt = 25,
    kKeyMemo = 26,
    kKeyMemos = 27,
    kKeyMemorandum = 28,
    kKeyTuppix = 29,
    kKeyAttributes = 30,
    kKeyReconcile = 31,
    kKeyPennyroll = 32,
    kKeySavings = 33,
    kKeySelected = 34,
    kKeySeq = 35,
    kKeyChangeCol = 36,
    kKeyEntryCol = 37,
    kKeySub = 38,
    kKeySysVer = 39,
    kKeyTax = 40,
    kKeyTrans = 41,
    kKeyTransactions = 42,
    kKeyType = 43,
    kKeyVersion = 44,
    kKeyVoid = 45,
    kKeyWidth = 46,
    kRegisterKeyCount = 46,
};

// The element name of a key (1 to 46); empty for any other number.
const QString& RegisterKeyName(RegisterKey key);
// The same name for writing, as its UTF-8 bytes.
const KLXmlName& RegisterKeyXmlName(RegisterKey key);
