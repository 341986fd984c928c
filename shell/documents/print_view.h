#pragma once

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
};

// Prints the view's pages within the printer's page range; NO when there was
// nothing to print or the printer could not be painted on.
bool RunPrintOperation(KLPrintView& view, QPrinter& printer);
