/*
 * Finds a text colour with enough contrast to its background. ReadableTextColor first lays a
 * translucent text colour over the background, then keeps the result, shifts it towards white or
 * black, or replaces it with one of them.
 */
#include "register/table/readable_text.h"

namespace {

QColor Mixed(const QColor& from, const QColor& to, int stepsOf255) {
    const auto channel = [stepsOf255](int a, int b) {
        return a + qRound(double((b - a) * stepsOf255) / 255.0);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The mix of the text towards the extreme nearest to it that is readable on
// the background; the extreme must be readable there itself.
QColor LeastMixReadable(const QColor& text, const QColor& extreme, const QColor& background) {
    // The search halves the range while low stays unreadable and high readable. The caller has
    // tested both ends, and 255 steps need at most eight rounds.
    int low = 0;  // not readable
    int high = 255;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (ContrastRatio(Mixed(text, extreme, middle), background) >= kReadableContrast) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return Mixed(text, extreme, high);
}

}  // namespace

QColor ColorOver(const QColor& top, const QColor& below) {
    const int alpha = top.alpha();
    // Adding 127 rounds to the nearest value instead of down; an alpha of 255 gives the top colour
    // exactly.
    const auto channel = [alpha](int t, int b) { return (t * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(channel(top.red(), below.red()), channel(top.green(), below.green()),
                  channel(top.blue(), below.blue()));
}

QColor ReadableTextColor(const QColor& text, const QColor& background) {
    const QColor shown = ColorOver(text, background);
    const double contrast = ContrastRatio(shown, background);
    if (contrast >= kReadableContrast) {
        return shown;
    }
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor ownSide = RelativeLuminance(shown) >= RelativeLuminance(background) ? white : black;
    // On a middling background the text's own side may not reach the readable contrast even at its
    // extreme. A mix could not succeed there, so the choice falls to the last line.
    if (contrast >= kDistinctContrast && ContrastRatio(ownSide, background) >= kReadableContrast) {
        return LeastMixReadable(shown, ownSide, background);
    }
    // Every background is readable under white or black.
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}
