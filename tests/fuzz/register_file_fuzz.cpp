// A register file opened the way a window opens it: read, both accounts shown
// and sorted by every column, running balances where the window shows them,
// every cell's text; then saved and opened again, which must give the same
// file.
#include "foundation/xml/xml_decoder.h"
#include "register/file/register_xml.h"
#include "register/model/register_document.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The text of every cell of every row, both accounts, under every sort.
void ShowEveryCell(PRDocument& document) {
    const RegisterColumn column = document.currentColumn();
    const bool ascending = document.sortAscending();
    const bool checking = document.showChecking();
    for (const bool account : {true, false}) {
        document.setShowChecking(account);
        document.setCurrentColumn(column);
        document.setSortAscending(ascending);
        document.regenerateTransactions();
        for (int sort = -1; sort < kColumnCount * 2; ++sort) {
            if (sort >= 0) {
                document.setCurrentColumn(RegisterColumn(sort / 2));
                document.setSortAscending(sort % 2 == 0);
                document.sortTransactions();
            }
            if (document.showBalance(false)) {
                document.currentAccount().setBalancesInTransactions(document.displayTrans(), nullptr);
            }
            qsizetype characters = 0;
            for (const PRTransactionRef& row : document.displayTrans()) {
                for (int cell = 0; cell < kColumnCount; ++cell) {
                    characters += row->displayTextForColumn(RegisterColumn(cell)).size();
                }
            }
            (void)characters;
        }
    }
    document.setShowChecking(checking);
    document.setCurrentColumn(column);
    document.setSortAscending(ascending);
}

bool Open(PRDocument& document, std::unique_ptr<KLXmlDecoder> decoder) {
    register_xml::InstallPennyrollDecoder();
    QString format;
    if (!document.loadFromXml(decoder.get(), &format)) {
        return false;
    }
    document.sortNames();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    PRDocument document;
    if (!Open(document, KLXmlDecoder::createWithData(fuzz_support::Bytes(data, size)))) {
        return 0;
    }
    ShowEveryCell(document);
    const QString saved = document.archive(false);
    PRDocument reopened;
    if (!Open(reopened, KLXmlDecoder::create(saved))) {
        fuzz_support::Fail("a saved register does not open");
    }
    ShowEveryCell(reopened);
    if (reopened.archive(false) != saved) {
        fuzz_support::Fail("a saved register changes when opened and saved again");
    }
    // Undo's snapshot of the whole document reads back too.
    reopened.loadFromArchive(reopened.archive(true));
    return 0;
}
