#include "tools/help_generator/help_table_widths.h"

#include "foundation/strings/char_types.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

bool IsPunctuationUnit(QChar c) {
    return TypeOfChar(c.unicode()) == CharType::Punctuation;
}

// Pieces of text measured one after another; a piece may change fonts.
class PieceMeasure {
  public:
    explicit PieceMeasure(double points) : points_(points) {}

    void addText(const QString& text, bool bold, bool italic) {
        const QFont font = fontOf(bold, italic);
        for (const QChar c : text) {
            if (c.isSpace()) {
                endPiece();
            } else {
                if (units_ >= 2 && IsPunctuationUnit(last_) && IsLetterOrDigit(c.unicode())) {
                    endPiece();
                }
                if (!pending_.isEmpty() && font != pendingFont_) {
                    measurePending();
                }
                pendingFont_ = font;
                pending_ += c;
                ++units_;
            }
            last_ = c;
        }
    }

    void addPicture(double width) {
        endPiece();
        widest_ = std::max(widest_, width);
    }

    void endPiece() {
        measurePending();
        widest_ = std::max(widest_, width_);
        width_ = 0;
        units_ = 0;
    }

    double widest() {
        endPiece();
        return widest_;
    }

  private:
    // The engine sizes its fonts in points on a 72-dpi scale: a point is a pixel.
    QFont fontOf(bool bold, bool italic) const {
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(std::max(1, int(std::lround(points_))));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setBold(bold);
        font.setItalic(italic);
        return font;
    }

    void measurePending() {
        if (!pending_.isEmpty()) {
            width_ += QFontMetricsF(pendingFont_).horizontalAdvance(pending_);
            pending_.clear();
        }
    }

    double points_;
    double widest_ = 0;
    double width_ = 0;  // of the piece's text measured so far
    int units_ = 0;     // in the piece
    QString pending_;   // the piece's text in pendingFont_, not yet measured
    QFont pendingFont_;
    QChar last_;
};

}  // namespace

double WidestUnbreakablePiece(const HelpInlines& cell, double points, bool bold,
                              const HelpPictureWidth& pictureWidth) {
    PieceMeasure measure(points);
    for (const HelpInline& piece : cell) {
        switch (piece.kind) {
            case HelpInline::Kind::Text:
            case HelpInline::Kind::Link:
                measure.addText(piece.text, bold || piece.bold, piece.italic);
                break;
            case HelpInline::Kind::Picture:
                measure.addPicture(pictureWidth ? pictureWidth(piece.name) : 0.0);
                break;
            case HelpInline::Kind::CrossReference:
                measure.endPiece();
                break;
            case HelpInline::Kind::Bookmark:
                break;
        }
    }
    return measure.widest();
}

namespace {

// Shares of the whole (summing to 1) in proportion to the weights, with
// every column below its least share raised to it and the others giving
// up that room in proportion, none of them below its own least share.
QList<double> SharesWithLeast(const QList<double>& weights, const QList<double>& least) {
    const qsizetype n = weights.size();
    QList<bool> raised(n, false);
    for (;;) {
        double raisedTotal = 0;
        double freeWeight = 0;
        for (qsizetype c = 0; c < n; ++c) {
            if (raised[c]) {
                raisedTotal += least[c];
            } else {
                freeWeight += weights[c];
            }
        }
        if (raisedTotal >= 1.0 || freeWeight <= 0) {
            const double total = std::accumulate(least.begin(), least.end(), 0.0);
            QList<double> shares(n, 1.0 / double(n));
            for (qsizetype c = 0; c < n && total > 0; ++c) {
                shares[c] = least[c] / total;
            }
            return shares;
        }
        bool changed = false;
        QList<double> shares(n);
        for (qsizetype c = 0; c < n; ++c) {
            shares[c] = raised[c] ? least[c] : weights[c] / freeWeight * (1.0 - raisedTotal);
            if (!raised[c] && shares[c] < least[c]) {
                raised[c] = true;
                changed = true;
            }
        }
        if (!changed) {
            return shares;
        }
    }
}

}  // namespace

QList<int> ColumnPercents(const QList<double>& weights, const QList<double>& leastShares) {
    const qsizetype n = weights.size();
    if (n == 0) {
        return {};
    }
    QList<double> least(n, 0.0);
    for (qsizetype c = 0; c < n && c < leastShares.size(); ++c) {
        least[c] = std::max(leastShares[c], 0.0);
    }
    const QList<double> shares = SharesWithLeast(weights, least);
    // Whole percents: each share rounded down, but never below its least
    // share rounded up; what is left over or missing goes to or comes from
    // the columns with the most to spare.
    QList<int> percents(n);
    QList<int> floors(n);
    int sum = 0;
    for (qsizetype c = 0; c < n; ++c) {
        floors[c] = std::min(100, int(std::ceil(least[c] * 100.0 - 1e-9)));
        percents[c] = std::max(int(std::floor(shares[c] * 100.0 + 1e-9)), floors[c]);
        sum += percents[c];
    }
    while (sum != 100) {
        qsizetype pick = -1;
        for (qsizetype c = 0; c < n; ++c) {
            if (sum < 100) {
                const double lack = shares[c] * 100.0 - percents[c];
                if (pick < 0 || lack > shares[pick] * 100.0 - percents[pick]) {
                    pick = c;
                }
            } else if (percents[c] > floors[c] &&
                       (pick < 0 || percents[c] - floors[c] > percents[pick] - floors[pick])) {
                pick = c;
            }
        }
        if (pick < 0) {
            // Least shares that ask for more than the whole: the widest gives.
            pick = std::max_element(percents.begin(), percents.end()) - percents.begin();
        }
        const int step = sum < 100 ? 1 : -1;
        percents[pick] += step;
        sum += step;
    }
    return percents;
}
