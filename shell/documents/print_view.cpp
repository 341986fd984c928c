#include "shell/documents/print_view.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// A file half written is no print of the document.
void RemoveStoppedOutput(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) {
        QFile::remove(printer.outputFileName());
    }
}

}  // namespace

bool RunPrintOperation(KLPrintView& view, QPrinter& printer, KLPrintProgress* progress) {
    const int pages = view.pageCount(printer);
    if (pages <= 0) {
        return false;
    }
    int first = 1;
    int last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = printer.toPage() > 0 ? std::min(pages, printer.toPage()) : pages;
    }
    if (first > last) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    if (progress) {
        progress->begin(last - first + 1);
    }
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            painter.end();
            return false;
        }
        view.drawPage(painter, printer, page);
        if (progress && !progress->pagePrinted(page - first + 1)) {
            painter.end();
            RemoveStoppedOutput(printer);
            return false;
        }
    }
    return painter.end();
}
