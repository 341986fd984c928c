#include "register/model/rename_transactions.h"

#include "register/model/register_document.h"
#include "register/model/register_settings.h"

namespace {

// Compares names letter case counting for as long as it lives.
class MatchCaseScope {
  public:
    MatchCaseScope() : previous_(registerSettings().matchCase) { registerSettings().matchCase = true; }
    ~MatchCaseScope() { registerSettings().matchCase = previous_; }
    MatchCaseScope(const MatchCaseScope&) = delete;
    MatchCaseScope& operator=(const MatchCaseScope&) = delete;

  private:
    bool previous_;
};

}  // namespace

bool AddNameKeepingOrder(PRDocument& document, const QString& name) {
    if (registerSettings().matchCase) {
        return document.updateNames(name);
    }
    // The list is in case-blind order, where a search letter case counting
    // would look in the wrong places: test for the exact name, insert, and
    // put the list back into its order.
    if (document.nameStrings().contains(name, Qt::CaseSensitive)) {
        return false;
    }
    {
        MatchCaseScope matchCase;
        document.updateNames(name);
    }
    document.sortNames();
    return true;
}

void RenameTransactions(PRDocument& document, const PRTransactionList& rows, const QString& name) {
    for (const PRTransactionRef& row : rows) {
        row->setName(name);
        row->updateModificationTime();
    }
    AddNameKeepingOrder(document, name);
}
