#include "register/print/print_view.h"

#include "foundation/files/path_strings.h"
#include "foundation/formatting/format_string.h"
#include "foundation/graphics/attributed_text.h"
#include "foundation/graphics/figure_text.h"
#include "foundation/graphics/font_helpers.h"
#include "foundation/graphics/kolor.h"
#include "platform/base/platform_types.h"
#include "platform/look/system_colors.h"
#include "register/model/longest_amounts.h"
#include "register/model/register_document.h"
#include "register/prefs/preferences.h"
#include "register/prefs/print_settings_archive.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {

struct ColumnInfo {
    uint64_t characters;
    int32_t alignment;
};

constexpr std::array<ColumnInfo, kColumnCount> kColumnInfos = {{
    {18, kAlignmentLeft},   // Entry date
    {18, kAlignmentLeft},   // Change date
    {10, kAlignmentRight},  // Date
    {10, kAlignmentLeft},   // #
    {0, kAlignmentLeft},    // Description
    {4, kAlignmentCenter},  // Cleared
    {11, kAlignmentRight},  // Payment
    {11, kAlignmentRight},  // Deposit
    {0, kAlignmentRight},   // Balance: never printed
    {4, kAlignmentCenter},  // Tax
    {4, kAlignmentCenter},  // Void
    {0, kAlignmentLeft},    // Memo
}};

const QString kCheckMark = QStringLiteral("\u2713");
const QString kBlank = QStringLiteral(" ");

// Fonts measure in the pixels of the screen they were made for; the pages
// are laid out in points, so the print font is measured and drawn as on a
// 72-dpi device.
QFont PointFont(const QFont& font) {
    static const QImage pointDevice = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return QFont(font, &pointDevice);
}

double LineHeightOf(const QFont& font) {
    return SizeOfTextInFont(kBlank, font).height();
}

// The whole lines below the three header lines and the rule's point; at
// least one, so that a font too large for the page still prints every row
// (clipped at the page's edge) instead of none.
uint64_t RowsPerPage(double pageHeight, double lineHeight) {
    if (!(lineHeight > 0.0)) {
        return 1;
    }
    const double rows = std::floor((pageHeight - 3.0 * lineHeight - 1.0) / lineHeight);
    if (!(rows >= 1.0)) {
        return 1;
    }
    return rows >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<uint64_t>(rows);
}

int PagesFor(uint64_t rows, uint64_t rowsPerPage) {
    const uint64_t pages = (rows + rowsPerPage - 1) / rowsPerPage;
    return static_cast<int>(std::min<uint64_t>(pages, INT_MAX));
}

// The kinds of rows measured by their longest text, apart from every date and type.
constexpr int64_t kDatedRows = std::numeric_limits<int64_t>::max();
constexpr int64_t kChecks = std::numeric_limits<int64_t>::min();
constexpr int64_t kStarredChecks = kChecks + 1;

// Printed text is black on the paper, whatever the screen's appearance.
QColor PaperTextColor() {
    return NamedSystemColor(SystemColorRole::Text, false);
}

// Where the page's margins begin, seen from the painter's origin.
QPointF MarginOrigin(const QPrinter& printer, const QMarginsF& printed) {
    const QPointF margins(printed.left(), printed.top());
    if (printer.fullPage()) {
        return margins;
    }
    return margins - printer.pageLayout().paintRect(QPageLayout::Point).topLeft();
}

// The page setup's factor; one that is not positive would divide every length
// by zero or flip the page.
double UsableScale(double scaling) {
    return scaling > 0.0 && std::isfinite(scaling) ? scaling : 1.0;
}

// A name that would run under the centred date is cut in its middle, where
// names of one household's files differ least.
QString NameWithin(const QString& name, const QFont& font, double room) {
    if (SizeOfTextInFont(name, font).width() <= room) {
        return name;
    }
    return QFontMetricsF(font).elidedText(name, Qt::ElideMiddle, std::max(room, 0.0));
}

}  // namespace

int32_t PRPrintView::columnAlignment(RegisterColumn column) {
    return kColumnInfos[column].alignment;
}

uint64_t PRPrintView::columnCharacters(RegisterColumn column) {
    return kColumnInfos[column].characters;
}

void PRPrintView::setup(QPrinter& printer) {
    font_ = PointFont(PRPreferences::sharedInstance().printFont());
    lineHeight_ = LineHeightOf(font_);
    if (!(lineHeight_ > 0.0)) {
        // A font too small to measure would stack every line on one spot.
        font_ = PointFont(DefaultUserFontOfSize(12.0));
        lineHeight_ = LineHeightOf(font_);
    }
    transactionCount_ = document_ ? static_cast<uint64_t>(document_->displayTrans().size()) : 0;
    date_ = DayIndexForToday();
    setColumnWidths();
}

void PRPrintView::setColumnWidths() {
    digitWidth_ = SizeOfTextInFont(QStringLiteral("0"), font_).width();
    flexibleTitlesWidth_ = std::max(SizeOfTextInFont(g_columNames[kColumnDescription], font_).width(),
                                    SizeOfTextInFont(g_columNames[kColumnMemo], font_).width());
    const double digit = digitWidth_;
    const bool showEntry = document_ && document_->showEntryDate();
    const bool showChange = document_ && document_->showChangeDate();
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        const double width = static_cast<double>(kColumnInfos[column].characters) * digit + kColumnGap;
        switch (column) {
            case kColumnEntryDate:
                fixedWidths_[column] = showEntry ? width : 0.0;
                break;
            case kColumnChangeDate:
                fixedWidths_[column] = showChange ? width : 0.0;
                break;
            case kColumnDescription:
            case kColumnBalance:
            case kColumnMemo:
                fixedWidths_[column] = 0.0;
                break;
            case kColumnPayment:
            case kColumnDeposit:
                fixedWidths_[column] = std::max(width, widestAmountWidth(column) + kColumnGap);
                break;
            default:
                fixedWidths_[column] = width;
        }
    }
    contentMeasured_ = false;
}

// The column's title or its widest text, whichever is wider, and its gap;
// never wider than its fixed width, past which a text is cut as before.
double PRPrintView::contentWidth(RegisterColumn column) const {
    const QString& title = column == kColumnCleared ? kCheckMark : g_columNames[column];
    const double widest = std::max(SizeOfTextInFont(title, font_).width(), widestTextWidth(column));
    return std::min(std::ceil(widest) + kColumnGap, fixedWidths_[column]);
}

// The widest text of the column's rows. A register has many rows: dates and
// check numbers are measured by their longest, with every digit the font's
// widest, and a mark once for each text it has.
double PRPrintView::widestTextWidth(RegisterColumn column) const {
    if (column == kColumnPayment || column == kColumnDeposit) {
        return widestAmountWidth(column);
    }
    if (column == kColumnEntryDate || column == kColumnChangeDate) {
        return widestTimeStampWidth(column);
    }
    if (!document_) {
        return 0.0;
    }
    const PRTransactionList& rows = document_->displayTrans();
    const QFontMetricsF metrics(font_);
    if (column == kColumnDate || column == kColumnNumber) {
        // The row whose text is longest in each kind: a date with the latest
        // year, the largest check number with and without its star, each type.
        QHash<int64_t, qsizetype> longest;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const PRTransaction& row = *rows[i];
            const bool check = column == kColumnNumber && row.type() == kTypeCheck;
            const int64_t kind = column == kColumnDate ? (row.date() > 9999 ? kDatedRows : row.date())
                                 : check               ? (row.duplicate() ? kStarredChecks : kChecks)
                                                       : row.type();
            const auto found = longest.find(kind);
            if (found == longest.end()) {
                longest.insert(kind, i);
            } else if (column == kColumnDate ? row.date() > rows[*found]->date()
                                             : check && row.checkNumber() > rows[*found]->checkNumber()) {
                *found = i;
            }
        }
        double widest = 0.0;
        for (const qsizetype i : std::as_const(longest)) {
            widest = std::max(widest, WidestFiguresWidth(rows[i]->displayTextForColumn(column), metrics));
        }
        return widest;
    }
    QHash<QString, double> measured;
    double widest = 0.0;
    for (const PRTransactionRef& row : rows) {
        const QString text = row->displayTextForColumn(column);
        auto found = measured.constFind(text);
        if (found == measured.cend()) {
            found = measured.insert(text, SizeOfTextInFont(text, font_).width());
        }
        widest = std::max(widest, *found);
    }
    return widest;
}

void PRPrintView::setContentWidths() {
    if (!contentMeasured_) {
        for (RegisterColumn column = 0; column < kColumnCount; ++column) {
            const bool fixed = fixedWidths_[column] > 0.0;
            contentWidths_[column] = fixed ? contentWidth(column) : 0.0;
        }
        contentMeasured_ = true;
    }
    columnWidths_ = contentWidths_;
}

// Time stamps differ in their digits, which are measured as the widest, so
// one text of each shape (digits as "0") stands for all of that shape.
double PRPrintView::widestTimeStampWidth(RegisterColumn column) const {
    if (!document_) {
        return 0.0;
    }
    const QFontMetricsF metrics(font_);
    QSet<QString> shapes;
    double widest = 0.0;
    for (const PRTransactionRef& row : document_->displayTrans()) {
        const QString text = row->displayTextForColumn(column);
        QString shape = text;
        for (QChar& c : shape) {
            c = c.isDigit() ? QChar(u'0') : c;
        }
        if (!shapes.contains(shape)) {
            shapes.insert(shape);
            widest = std::max(widest, WidestFiguresWidth(text, metrics));
        }
    }
    return widest;
}

double PRPrintView::widestAmountWidth(RegisterColumn column) const {
    const std::optional<Money> longest =
        document_ ? LongestShownAmount(document_->displayTrans(), column) : std::nullopt;
    return longest ? std::ceil(WidestFiguresWidth(FormatMoney(*longest), QFontMetricsF(font_))) : 0.0;
}

double PRPrintView::minimumFlexibleWidth() const {
    return std::max(static_cast<double>(kFlexibleCharacters) * digitWidth_, flexibleTitlesWidth_) +
           kColumnGap;
}

double PRPrintView::widthOfFixedColumns() const {
    double fixed = 0.0;
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        if (column != kColumnDescription && column != kColumnMemo) {
            fixed += columnWidths_[column];
        }
    }
    return fixed;
}

// The page setup's scale, or the smaller one at which every column, with
// Description and Memo at their least, fits the paper's width: a register
// without its descriptions, or with amounts past the edge, is of no use.
double PRPrintView::neededWidth() const {
    return widthOfFixedColumns() + 2.0 * minimumFlexibleWidth();
}

bool PRPrintView::fitsAtScale(double printableWidth) const {
    return printableWidth / UsableScale(scaling_) >= neededWidth();
}

double PRPrintView::pageScaleFor(double printableWidth) const {
    if (!(printableWidth > 0.0) || !(neededWidth() > 0.0) || fitsAtScale(printableWidth)) {
        return UsableScale(scaling_);
    }
    return printableWidth / neededWidth();
}

QString PRPrintView::refusal(const QPrinter& printer) const {
    if (HasRoomToPrint(printer.pageLayout())) {
        return {};
    }
    return QStringLiteral(
        "The margins leave no room to print on this paper: at least 1 inch across and 1 inch down must "
        "stay inside them. Make them narrower in Page Setup or in the print dialog, or choose larger paper.");
}

QString PRPrintView::nothingToPrintReason() const {
    return QStringLiteral("The register shows no transactions. Show the transactions to print, or add some.");
}

int PRPrintView::pageCount(QPrinter& printer) {
    if (lineHeight_ == 0.0) {
        setup(printer);
    }
    // The printer keeps the page setup's margins: the pages are drawn from
    // the paper's corner (MarginOrigin), inside the margins printed with.
    margins_ = printer.pageLayout().margins(QPageLayout::Point);
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Point).size();
    const double printableWidth = paper.width() - margins_.left() - margins_.right();
    const double printableHeight = paper.height() - margins_.top() - margins_.bottom();
    columnWidths_ = fixedWidths_;
    if (!fitsAtScale(printableWidth)) {
        setContentWidths();
    }
    pageScale_ = pageScaleFor(printableWidth);
    pageRect_ = QRectF(0.0, 0.0, printableWidth / pageScale_, printableHeight / pageScale_);
    transactionsPerPage_ = RowsPerPage(pageRect_.height(), lineHeight_);
    pages_ = PagesFor(transactionCount_, transactionsPerPage_);
    setFlexibleWidths();
    return pages_;
}

int PRPrintView::mostPageCount(QPrinter& printer) {
    const int pages = pageCount(printer);
    return std::max(pages, int(std::min<uint64_t>(transactionCount_, INT_MAX)));
}

// Description and Memo share what the other columns leave; the page scale
// leaves them at least their least width.
void PRPrintView::setFlexibleWidths() {
    const double half = (pageRect_.width() - widthOfFixedColumns()) / 2.0;
    const double flexible = std::max(minimumFlexibleWidth(), half);
    columnWidths_[kColumnDescription] = flexible;
    columnWidths_[kColumnMemo] = flexible;
}

QRectF PRPrintView::rectForPage(int page) const {
    return pageRect_.translated(0.0, (page - 1) * pageRect_.height());
}

PrintHeader PRPrintView::headerForPage(int page) const {
    const QRectF r = rectForPage(page);
    const QString path = document_ ? document_->filePath() : QString();
    PrintHeader header;
    const QString date = FormatDayIndex(date_, false);
    const double dateWidth = SizeOfTextInFont(date, font_).width();
    header.date = {date, QPointF(r.x() + (r.width() - dateWidth) / 2.0, r.y())};
    const QString name = path.isEmpty() ? QStringLiteral("Untitled") : fileNameMinusExtension(path);
    header.name = {NameWithin(name, font_, header.date.origin.x() - kColumnGap - r.x()), r.topLeft()};
    const QString number = FormatString(u"Page %d of %d", {page, pages_});
    header.pageNumber = {number, QPointF(r.right() - SizeOfTextInFont(number, font_).width(), r.y())};
    return header;
}

QList<PrintCell> PRPrintView::cellsAt(double y) const {
    QList<PrintCell> cells;
    double x = pageRect_.x();
    for (RegisterColumn column = 0; column < kColumnCount; ++column) {
        const double width = columnWidths_[column];
        if (width == 0.0) {
            continue;
        }
        cells.append({column, QRectF(x, y, width - kColumnGap, lineHeight_), columnAlignment(column)});
        x += width;
    }
    return cells;
}

QList<PrintLine> PRPrintView::linesOfPage(int page) const {
    const QRectF r = rectForPage(page);
    QList<PrintLine> lines;
    double y = r.y() + 3.0 * lineHeight_ + 1.0;
    for (uint64_t k = 0; k < transactionsPerPage_; ++k) {
        const uint64_t row = transactionsPerPage_ * static_cast<uint64_t>(page - 1) + k;
        const int64_t shown = row < transactionCount_ ? static_cast<int64_t>(row) : kNotFound;
        lines.append({QRectF(r.x(), y, r.width(), lineHeight_), k % 2 == 1, shown});
        y += lineHeight_;
    }
    return lines;
}

double PRPrintView::ruleY(int page) const {
    return rectForPage(page).y() + 3.0 * lineHeight_ + 0.25 / pageScale_;
}

double PRPrintView::ruleWidth() const {
    return 1.0 / (2.0 * pageScale_);
}

void PRPrintView::drawPage(QPainter& painter, QPrinter& printer, int page) {
    const QRectF r = rectForPage(page);
    painter.save();
    painter.scale(printer.logicalDpiX() / 72.0, printer.logicalDpiY() / 72.0);
    painter.translate(MarginOrigin(printer, margins_));
    painter.scale(pageScale_, pageScale_);
    painter.translate(-r.topLeft());
    painter.setClipRect(r, Qt::IntersectClip);
    drawHeader(painter, page);
    drawColumnTitles(painter, r);
    drawRule(painter, page);
    drawLines(painter, page);
    painter.restore();
}

void PRPrintView::drawHeader(QPainter& painter, int page) const {
    const PrintHeader header = headerForPage(page);
    const double right = rectForPage(page).right();
    for (const PrintHeaderText* part : {&header.name, &header.date, &header.pageNumber}) {
        // The name is cut to its room already; the rectangle only sets the baseline.
        const QRectF rect(part->origin,
                          QPointF(std::max(right, part->origin.x()), part->origin.y() + lineHeight_));
        attributedStringFromString(part->text, font_, kAlignmentLeft, PaperTextColor(), LineBreakMode::Clip,
                                   0.0)
            .drawOnFontBaseline(painter, rect, false);
    }
}

void PRPrintView::drawColumnTitles(QPainter& painter, const QRectF& page) const {
    for (const PrintCell& cell : cellsAt(page.y() + 2.0 * lineHeight_)) {
        const QString& title = cell.column == kColumnCleared ? kCheckMark : g_columNames[cell.column];
        attributedStringFromString(title, font_, cell.alignment, PaperTextColor())
            .drawOnFontBaseline(painter, cell.rect, false);
    }
}

void PRPrintView::drawRule(QPainter& painter, int page) const {
    const QRectF r = rectForPage(page);
    const double y = ruleY(page);
    painter.setPen(QPen(PaperTextColor(), ruleWidth()));
    painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
}

QString PRPrintView::cellText(const PRTransaction& transaction, const PrintCell& cell) const {
    const QString text = transaction.displayTextForColumn(cell.column);
    if (cell.column != kColumnPayment && cell.column != kColumnDeposit) {
        return text;
    }
    // A cut amount would read as another number.
    return text.isEmpty() ? text : FiguresOrMarker(text, QFontMetricsF(font_), cell.rect.width());
}

void PRPrintView::drawLines(QPainter& painter, int page) const {
    for (const PrintLine& line : linesOfPage(page)) {
        if (line.shaded) {
            painter.fillRect(line.rect, GrayColor(2));
        }
        if (line.row == kNotFound) {
            continue;
        }
        const PRTransaction& transaction = *document_->displayTrans()[line.row];
        for (const PrintCell& cell : cellsAt(line.rect.y())) {
            const QString text = cellText(transaction, cell);
            if (!text.isEmpty()) {
                attributedStringFromString(text, font_, cell.alignment, PaperTextColor())
                    .drawOnFontBaseline(painter, cell.rect, false);
            }
        }
    }
}
