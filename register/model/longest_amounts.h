#pragma once

#include "register/model/money_text.h"
#include "register/model/register_types.h"
#include "register/model/transaction.h"

#include <optional>
#include <span>

// The amount among the rows whose text is the longest in an amount column
// (Payment, Deposit or Balance), as the column shows it: a payment as the
// positive amount it shows. nullopt when no row shows an amount there, or for
// another column. Columns are sized by it, so it looks at numbers only.
std::optional<Money> LongestShownAmount(const PRTransactionList& rows, RegisterColumn column);
// The same among some neighbouring rows of a list.
std::optional<Money> LongestShownAmountOfRun(std::span<const PRTransactionRef> rows, RegisterColumn column);
