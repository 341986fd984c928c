// Text on the pasteboard read as copied register rows, each row's cells
// shown, and the rows copied again, which must read back the same.
#include "register/file/register_pasteboard.h"
#include "register/model/register_document.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::StartApplication();
    PRDocument document;
    const QString text = QString::fromUtf8(fuzz_support::Bytes(data, size));
    const PastedTransactions pasted = ReadPastedTransactions(text, &document);
    for (const PRTransactionRef& row : pasted.transactions) {
        for (int cell = 0; cell < kColumnCount; ++cell) {
            (void)row->displayTextForColumn(RegisterColumn(cell));
        }
    }
    (void)TransactionsPasteboardText(pasted.transactions);
    const QString copied = TransactionsPasteboardXml(pasted.transactions);
    const PastedTransactions again = ReadPastedTransactions(copied, &document);
    if (const QString recopied = TransactionsPasteboardXml(again.transactions); recopied != copied) {
        std::fprintf(stderr, "copied:\n%s\ncopied again:\n%s\n", qPrintable(copied), qPrintable(recopied));
        fuzz_support::Fail("copied rows change when pasted and copied again");
    }
    return 0;
}
