#pragma once

#include "register/model/transaction.h"

#include <QString>

class PRDocument;

// Gives every row the name and a new modification time, and enters the name
// into the document's description list: a name that differs from a listed
// one only in letter case is added as typed, also with match-case off, and
// the list stays in the order of the match-case rule in force.
void RenameTransactions(PRDocument& document, const PRTransactionList& rows, const QString& name);

// Enters the name into the description list unless exactly that name is
// listed; the list keeps its order. YES when it was added.
bool AddNameKeepingOrder(PRDocument& document, const QString& name);
