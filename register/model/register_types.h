#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Index into g_typeNames.
using TransactionType = int32_t;

enum : TransactionType {
    kTypeAmex = 0,
    kTypeBillpay = 1,
    kTypeCredit = 2,
    kTypeDiscover = 3,
    kTypeMaster = 4,
    kTypeTransfer = 5,
    kTypeVisa = 6,
    kTypeFirstCustom = 7,
    kTypeLastCustom = 10,
    kTypeBlank = 11,
    kTypeCheck = 12,
    kTypeDebit = 13,
    kTypeDeposit = 14,
    kTypeCount = 15,
    // Only in find criteria: any type.
    kTypeAny = 15,
};

// The custom slots 7 to 10 hold the user's lower-case names, nullopt while a
// slot has none; the preferences fill them at launch.
extern std::array<std::optional<QString>, kTypeCount> g_typeNames;

// Sets the four custom slots from the first four names of the list (missing
// or empty entries leave a slot without a name).
void SetCustomTypeNames(const QList<QString>& names);

using ClearState = int32_t;

enum : ClearState {
    kNotCleared = 0,
    kClearedNow = 1,  // ticked in the reconciliation in progress, shown "-"
    kReconciled = 2,  // shown "✓"
};

// The register's columns, in table order; hidden but never moved.
using RegisterColumn = int32_t;

enum : RegisterColumn {
    kColumnEntryDate = 0,
    kColumnChangeDate = 1,
    kColumnDate = 2,
    kColumnNumber = 3,
    kColumnDescription = 4,
    kColumnCleared = 5,
    kColumnPayment = 6,
    kColumnDeposit = 7,
    kColumnBalance = 8,
    kColumnTax = 9,
    kColumnVoid = 10,
    kColumnMemo = 11,
    kColumnCount = 12,
};

// The column titles, by RegisterColumn.
extern const std::array<QString, kColumnCount> g_columNames;

// Now as whole seconds since 2001-01-01 UTC, the fraction cut off.
uint64_t CurrentTimeStamp();
