#pragma once

#include <QString>

#include <optional>

class QPainter;
class QPrinter;

// A view that prints as pages: the application's print views implement it
// and the document window controller runs the print operation over it.
class KLPrintView {
  public:
    virtual ~KLPrintView() = default;
    // Lays the pages out for the printer's page and answers how many there
    // are; 0 when there is nothing to print.
    virtual int pageCount(QPrinter& printer) = 0;
    // Draws page `page` (from 1); the painter is set up on the printer.
    virtual void drawPage(QPainter& painter, QPrinter& printer, int page) = 0;
    // Why the printer's settings cannot print the view, as the user is told
    // before anything prints; empty when they can.
    virtual QString refusal(const QPrinter& printer) const { return {}; }
    // What the user is told when the view has no page to print.
    virtual QString nothingToPrintReason() const {
        return QStringLiteral("There is nothing in it to print.");
    }
    // The most pages the view has on any paper: the print panel's page range
    // reaches it, as the paper can change inside the panel. The count on the
    // printer's paper unless the view knows more.
    virtual int mostPageCount(QPrinter& printer) { return pageCount(printer); }
};

// The pages a job prints, from 1: the printer's page range within the view's
// `pages`, or all of them.
struct PrintedPages {
    int first = 1;
    int last = 0;
};
// Nothing when the range selects none of the pages (or there are none).
std::optional<PrintedPages> PagesToPrint(const QPrinter& printer, int pages);
// Why the printer's page range selects none of the view's `pages` on its
// paper, as the user is told; empty when it selects one, or the view has no
// page at all.
QString NoPageInRangeReason(const QPrinter& printer, int pages);

// Told of each page as a print operation goes; it may stop the job.
class KLPrintProgress {
  public:
    virtual ~KLPrintProgress() = default;
    // Before the first page, with the number of pages the job prints.
    virtual void begin(int pages) = 0;
    // After each page, with the number printed so far; NO stops the job.
    virtual bool pagePrinted(int printed) = 0;
};

// Prints the view's pages within the printer's page range, in the printer's
// page order and with the copies it does not make itself; NO when there was
// nothing to print, the printer could not be painted on, or the progress
// stopped the job, or when the output file can't be written (the user is
// told why). An output file takes its name only once whole
// (PrintOutputFile): a job stopped or failed leaves what was there before;
// pages already drawn for a printer are the print system's once the painter
// ends, as Qt cannot take a job back.
bool RunPrintOperation(KLPrintView& view, QPrinter& printer, KLPrintProgress* progress = nullptr);
