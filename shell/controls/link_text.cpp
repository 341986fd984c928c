/*
 * Builds a link as a formatted text fragment, measures it and fits a scroll view round it.
 * LinkTextSize lays the fragment out in a scratch document, LinkScrollFrame adds the side padding
 * to that size, and ShowLinkText puts the same fragment into the real view. Measuring and showing
 * both go through PlaceLink, so their layouts start from the same margins. Nothing is kept between
 * calls.
 */
#include "shell/controls/link_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <cmath>

namespace {

// LinkScrollFrame adds this twice and ShowLinkText sets it as both side margins, so the frame
// matches what is shown.
constexpr double kLinkSidePadding = 2;
// The small system size stands to the regular one as 11 to 13 points.
constexpr double kSmallFontRatio = 11.0 / 13.0;

// A 13 point font becomes 11; a 9 point one gives 7.6 and so 8. A font sized in pixels reports no
// positive point size and is left as it is.
QFont LinkFont(bool small) {
    QFont font = QApplication::font();
    if (small && font.pointSizeF() > 0) {
        font.setPointSizeF(std::round(font.pointSizeF() * kSmallFontRatio));
    }
    return font;
}

QAbstractScrollArea* EnclosingScrollView(QWidget* view) {
    for (QWidget* each = view; each; each = each->parentWidget()) {
        if (auto* scrollView = qobject_cast<QAbstractScrollArea*>(each)) {
            return scrollView;
        }
        if (each->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// Qt's default document margin would otherwise count in the measured size.
void PlaceLink(QTextDocument* document, const QTextDocumentFragment& link) {
    document->setDocumentMargin(0);
    QTextCursor cursor(document);
    cursor.insertFragment(link);
}

}  // namespace

QTextDocumentFragment LinkText(const QString& url, const QString& title, Qt::Alignment alignment,
                               bool small) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat paragraph;
    paragraph.setAlignment(alignment);
    paragraph.setNonBreakableLines(true);
    cursor.setBlockFormat(paragraph);
    QTextCharFormat format;
    format.setFont(LinkFont(small));
    format.setFontUnderline(true);
    format.setForeground(QGuiApplication::palette().color(QPalette::Link));
    const QUrl target(url);
    if (target.isValid() && !url.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(target.toString());
    }
    cursor.insertText(title + QLatin1Char(' '), format);
    return QTextDocumentFragment(&document);
}

QSizeF LinkTextSize(const QTextDocumentFragment& link) {
    QTextDocument document;
    PlaceLink(&document, link);
    return QSizeF(document.idealWidth(), document.size().height());
}

QRectF LinkScrollFrame(const QRectF& frame, const QSizeF& linkSize, bool centre) {
    // The cast to float drops tiny rounding errors that would push a whole number up by one. A
    // link 50.3 wide gives 54.3 and so 55.
    const double width = std::ceil(static_cast<float>(linkSize.width() + 2 * kLinkSidePadding));
    QRectF fitted(frame.x(), frame.y(), width, linkSize.height());
    if (centre) {
        // The difference is floored before it is halved, so a half can remain: x 10, width 100 and
        // a fitted width of 55 give 10 + 45 / 2 = 32.5.
        fitted.moveLeft(frame.x() + std::floor(frame.width() - width) / 2);
    }
    return fitted;
}

void AdjustScrollViewForLink(QWidget* textView, const QTextDocumentFragment& link, bool centre) {
    QAbstractScrollArea* scrollView = EnclosingScrollView(textView);
    if (!scrollView) {
        return;
    }
    const QRectF fitted = LinkScrollFrame(QRectF(scrollView->geometry()), LinkTextSize(link), centre);
    scrollView->setGeometry(fitted.toRect());
}

void ShowLinkText(QTextBrowser* view, const QTextDocumentFragment& link) {
    if (!view) {
        return;
    }
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setReadOnly(true);
    view->setOpenExternalLinks(true);
    view->clear();
    QTextDocument* document = view->document();
    PlaceLink(document, link);
    // Must follow PlaceLink, whose setDocumentMargin(0) resets the root frame's margins on all
    // sides.
    QTextFrameFormat margins = document->rootFrame()->frameFormat();
    margins.setLeftMargin(kLinkSidePadding);
    margins.setRightMargin(kLinkSidePadding);
    document->rootFrame()->setFrameFormat(margins);
}
