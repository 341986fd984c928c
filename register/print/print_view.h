#pragma once

#include "foundation/dates/day_index.h"
#include "register/model/register_types.h"
#include "shell/documents/print_view.h"

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>

class PRDocument;
class PRTransaction;

// One text of the page header and where its top-left corner stands.
struct PrintHeaderText {
    QString text;
    QPointF origin;
};

// The header line of a page: the document's name at the left (cut in its
// middle where it would reach the date), the print date centred and the page
// number ending at the right edge.
struct PrintHeader {
    PrintHeaderText name;
    PrintHeaderText date;
    PrintHeaderText pageNumber;
};

// Where one column's text goes in a line: the rectangle keeps the column's
// 9-point gap free at its right.
struct PrintCell {
    RegisterColumn column;
    QRectF rect;
    int32_t alignment;  // kAlignmentLeft, kAlignmentCenter or kAlignmentRight
};

// One line of transactions on a page.
struct PrintLine {
    QRectF rect;  // across the page
    bool shaded;  // every other line, also below the last transaction
    int64_t row;  // index into the shown list, kNotFound below the last one
};

// The register's shown transactions as printed pages: a header line with the
// document's name, the date and the page number, the column titles over a
// thin rule, and one line per transaction in the print font, every other line
// shaded. Lengths are in view units: points divided by the page scale, so a
// scale of 0.5 fits about twice as many lines on a page. On paper too narrow
// for every column at its width, with Description and Memo at their least,
// the columns are no wider than their title and widest text, and where that
// is still too wide the page prints at the smaller scale that fits them.
class PRPrintView : public KLPrintView {
  public:
    // Kept free at the right of every column.
    static constexpr double kColumnGap = 9.0;
    // The least width of Description and Memo, in digits of the print font;
    // wider where their titles need it.
    static constexpr uint64_t kFlexibleCharacters = 10;

    PRPrintView() = default;
    explicit PRPrintView(PRDocument* document) : document_(document) {}

    PRDocument* document() const { return document_; }
    void setDocument(PRDocument* document) { document_ = document; }

    // The page setup's scaling factor; Qt's page setup has none, so whoever
    // makes the view sets it (1 unless told). Pagination takes it as the page
    // scale, or the smaller one that fits the columns to the paper; a factor
    // that is not positive prints at 100 %.
    double scaling() const { return scaling_; }
    void setScaling(double scaling) { scaling_ = scaling; }

    // Takes the print font, line height, row count, date and the fixed
    // column widths. Runs from the first pageCount.
    void setup(QPrinter& printer);
    // Paginates for the printer's paper inside the margins of its page
    // setup: the page scale, the page rectangle, the lines per page, the
    // width of Description and Memo; the number of pages.
    int pageCount(QPrinter& printer) override;
    // No paper holds less than a line of transactions a page: never more
    // pages than transactions.
    int mostPageCount(QPrinter& printer) override;
    // Why the printer's page setup cannot be printed with: margins that
    // leave no room to print on. Empty when it can.
    QString refusal(const QPrinter& printer) const override;
    // A register that shows no transactions prints no page.
    QString nothingToPrintReason() const override;
    // The margins of the last pagination, in points: the page setup's own.
    const QMarginsF& margins() const { return margins_; }
    // Page `page` (from 1) in view units.
    QRectF rectForPage(int page) const;
    void drawPage(QPainter& painter, QPrinter& printer, int page) override;

    // What a page holds, as drawPage draws it.
    PrintHeader headerForPage(int page) const;
    // The printed columns from the left edge of the page, their text
    // rectangles at height y.
    QList<PrintCell> cellsAt(double y) const;
    QList<PrintLine> linesOfPage(int page) const;
    // The text a cell prints: an amount whole, or "###" where it does not fit.
    QString cellText(const PRTransaction& transaction, const PrintCell& cell) const;
    // The rule under the column titles: its height on the page and its width.
    double ruleY(int page) const;
    double ruleWidth() const;

    const QFont& font() const { return font_; }
    double lineHeight() const { return lineHeight_; }
    uint64_t transactionCount() const { return transactionCount_; }
    uint64_t transactionsPerPage() const { return transactionsPerPage_; }
    double pageScale() const { return pageScale_; }
    const QRectF& pageRect() const { return pageRect_; }
    DayIndex date() const { return date_; }
    int pages() const { return pages_; }
    // 0 for a column that is not printed.
    double columnWidth(RegisterColumn column) const { return columnWidths_[column]; }
    // What Description and Memo are given at least, their gap included.
    double minimumFlexibleWidth() const;
    static int32_t columnAlignment(RegisterColumn column);
    // The fixed widths in digits; 0 for the columns that share the rest.
    static uint64_t columnCharacters(RegisterColumn column);

  private:
    void setColumnWidths();
    double widestAmountWidth(RegisterColumn column) const;
    double contentWidth(RegisterColumn column) const;
    double widestTextWidth(RegisterColumn column) const;
    void setContentWidths();
    double widthOfFixedColumns() const;
    double widestTimeStampWidth(RegisterColumn column) const;
    // The fixed columns with Description and Memo at their least.
    double neededWidth() const;
    bool fitsAtScale(double printableWidth) const;
    double pageScaleFor(double printableWidth) const;
    void setFlexibleWidths();
    void drawHeader(QPainter& painter, int page) const;
    void drawColumnTitles(QPainter& painter, const QRectF& page) const;
    void drawRule(QPainter& painter, int page) const;
    void drawLines(QPainter& painter, int page) const;

    PRDocument* document_ = nullptr;
    QFont font_;
    double lineHeight_ = 0.0;
    uint64_t transactionCount_ = 0;
    uint64_t transactionsPerPage_ = 0;
    double scaling_ = 1.0;
    double pageScale_ = 1.0;
    QRectF pageRect_;
    QMarginsF margins_;
    DayIndex date_ = 0;
    int pages_ = 0;
    double digitWidth_ = 0.0;
    double flexibleTitlesWidth_ = 0.0;
    // The widths of the fixed columns: their digits, Payment and Deposit at
    // least as wide as their widest amount; then no wider than their text.
    std::array<double, kColumnCount> fixedWidths_{};
    std::array<double, kColumnCount> contentWidths_{};
    bool contentMeasured_ = false;
    // What the page gives each column.
    std::array<double, kColumnCount> columnWidths_{};
};
