#include "shell/documents/print_view.h"

#include "shell/documents/print_output_file.h"

#include <QFile>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A file half written is no print of the document.
void RemoveStoppedOutput(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) {
        QFile::remove(printer.outputFileName());
    }
}

// The sheets of a job in the order they print: the pages of the range, last
// first where the print panel's Reverse asks for it (Qt leaves the order to
// the application, for every printer), and as many copies as the printer
// does not make itself (a PDF file makes none): the whole range again when
// collated, else each page again. Worked out sheet by sheet, so a job of many
// copies of many pages holds no list of them.
class PrintedSheets {
  public:
    PrintedSheets(const QPrinter& printer, int first, int last)
        : first_(first),
          last_(last),
          reversed_(printer.pageOrder() == QPrinter::LastPageFirst),
          collated_(printer.collateCopies()),
          copies_(printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1)) {}

    int count() const {
        const int64_t sheets = int64_t(last_ - first_ + 1) * copies_;
        return int(std::min<int64_t>(sheets, std::numeric_limits<int>::max()));
    }

    // The page printed on sheet `sheet`, from 0.
    int pageOf(int sheet) const {
        const int pages = last_ - first_ + 1;
        const int offset = collated_ ? sheet % pages : sheet / copies_;
        return reversed_ ? last_ - offset : first_ + offset;
    }

  private:
    int first_;
    int last_;
    bool reversed_;
    bool collated_;
    int copies_;
};

}  // namespace

std::optional<PrintedPages> PagesToPrint(const QPrinter& printer, int pages) {
    PrintedPages printed{1, pages};
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        printed.first = std::max(1, printer.fromPage());
        printed.last = printer.toPage() > 0 ? std::min(pages, printer.toPage()) : pages;
    }
    if (pages <= 0 || printed.first > printed.last) {
        return std::nullopt;
    }
    return printed;
}

QString NoPageInRangeReason(const QPrinter& printer, int pages) {
    if (pages <= 0 || PagesToPrint(printer, pages)) {
        return {};
    }
    const QLocale locale;
    return QStringLiteral(
               "The pages asked for begin at page %1, but on %2 paper it prints on %3. Ask for pages from 1 "
               "to %4, or choose smaller paper.")
        .arg(locale.toString(printer.fromPage()), printer.pageLayout().pageSize().name(),
             pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(locale.toString(pages)),
             locale.toString(pages));
}

bool RunPrintOperation(KLPrintView& view, QPrinter& printer, KLPrintProgress* progress) {
    const std::optional<PrintedPages> printed = PagesToPrint(printer, view.pageCount(printer));
    if (!printed) {
        return false;
    }
    const int first = printed->first;
    const int last = printed->last;
    PrintOutputFile output(printer);
    if (!output.ready()) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        output.tellUnwritten();
        return false;
    }
    const PrintedSheets sheets(printer, first, last);
    if (progress) {
        progress->begin(sheets.count());
    }
    for (int sheet = 0; sheet < sheets.count(); ++sheet) {
        // A page the printer can't take: the pages before it could not be
        // written.
        if (sheet > 0 && !printer.newPage()) {
            painter.end();
            output.tellUnwritten();
            return false;
        }
        view.drawPage(painter, printer, sheets.pageOf(sheet));
        if (progress && !progress->pagePrinted(sheet + 1)) {
            painter.end();
            RemoveStoppedOutput(printer);
            output.logStopped(sheet + 1, sheets.count());
            return false;
        }
    }
    if (!painter.end()) {
        output.tellUnwritten();
        return false;
    }
    return output.moveIntoPlace();
}
