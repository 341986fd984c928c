#include "shell/documents/print_view.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

bool RunPrintOperation(KLPrintView& view, QPrinter& printer) {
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
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            painter.end();
            return false;
        }
        view.drawPage(painter, printer, page);
    }
    return painter.end();
}
