/*
 * Checks AttributedText: its defaults, how it breaks and measures lines, how it draws, and how
 * text in it is replaced. Drawing tests paint on a transparent image and use InkOf to find the box
 * of touched pixels, then compare that box with the target rectangle. Positions are compared with
 * a few pixels of tolerance, because glyphs do not fill their advance width exactly.
 */
#include "foundation/graphics/attributed_text.h"

#include "platform/look/system_colors.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

namespace {

QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text equally large whatever the screen resolution.
    font.setPixelSize(14);
    return font;
}

// The columns that hold any drawn pixel.
struct Ink {
    // -1 means that no pixel was found; otherwise all four are inclusive pixel positions.
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    bool found() const { return left >= 0; }
};

Ink InkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above 0 counts, so the faint edge pixels of smoothed glyphs belong to the
            // box.
            if (qAlpha(image.pixel(x, y)) == 0) {
                continue;
            }
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            // Rows are visited from the top down, so the first hit fixes the top and the latest
            // one is the bottom. Columns need min and max because each row starts again at the
            // left.
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
        }
    }
    return ink;
}

QImage DrawnInRect(const AttributedText& text, const QRectF& rect, QSize canvas = {300, 60}) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and InkOf relies on untouched ones having alpha 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    text.drawInRect(painter, rect, false);
    // The painter must let go of the image before it is returned and read.
    painter.end();
    return image;
}

TEST(AttributedText, DefaultsToTheSystemFontAndTextColour) {
    // No font and an invalid colour ask for the defaults. The colour is looked up when textColor
    // is called, so the same text gives the right system colour for either value of the flag.
    const AttributedText text =
        attributedStringFromString(QStringLiteral("Balance"), std::nullopt, kAlignmentLeft, QColor());
    EXPECT_EQ(text.text, QStringLiteral("Balance"));
    EXPECT_EQ(text.font, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    EXPECT_EQ(text.textColor(false), NamedSystemColor(SystemColorRole::Text, false));
    EXPECT_EQ(text.textColor(true), NamedSystemColor(SystemColorRole::Text, true));
    EXPECT_EQ(text.alignment, Qt::AlignLeft);
    EXPECT_EQ(text.breakMode, LineBreakMode::TruncateTail);
    EXPECT_EQ(text.spaceAfter, 0.0);
    EXPECT_EQ(text.rightIndent, 0.0);
}

TEST(AttributedText, AlignmentCodes) {
    // Codes outside 100 to 102, here 0 and 103, fall back to left.
    const std::pair<int32_t, Qt::Alignment> cases[] = {{100, Qt::AlignLeft},
                                                       {101, Qt::AlignHCenter},
                                                       {102, Qt::AlignRight},
                                                       {0, Qt::AlignLeft},
                                                       {103, Qt::AlignLeft}};
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(attributedStringFromString(QStringLiteral("x"), TestFont(), code, QColor()).alignment,
                  expected)
            << code;
    }
}

TEST(AttributedText, DrawsAlignedInsideTheRectangleLessTheRightIndent) {
    const QRectF rect(20, 10, 200, 30);
    const QColor red(255, 0, 0);
    const auto draw = [&](int32_t code, double rightIndent) {
        return InkOf(DrawnInRect(attributedStringFromString(QStringLiteral("Deposit"), TestFont(), code, red,
                                                            LineBreakMode::TruncateTail, 0, rightIndent),
                                 rect));
    };
    const Ink left = draw(kAlignmentLeft, 0);
    ASSERT_TRUE(left.found());
    EXPECT_LE(std::abs(left.left - 20), 3);
    const Ink right = draw(kAlignmentRight, 0);
    // The rectangle covers columns 20 to 219, since 20 + 200 - 1 = 219. An indent of 40 moves the
    // right edge to 179, and the middle is 20 + 200 / 2 = 120.
    EXPECT_LE(std::abs(right.right - 219), 3);
    const Ink indented = draw(kAlignmentRight, 40);
    EXPECT_LE(std::abs(indented.right - 179), 3);
    const Ink centred = draw(kAlignmentCenter, 0);
    EXPECT_LE(std::abs((centred.left + centred.right) / 2 - 120), 3);
    EXPECT_GE(left.top, 10);
}

TEST(AttributedText, DrawsInItsColour) {
    const QColor green(0, 200, 0);
    const QImage image =
        DrawnInRect(attributedStringFromString(QStringLiteral("MMMM"), TestFont(), kAlignmentLeft, green),
                    {0, 0, 300, 60});
    int greenPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The thresholds leave out blended edge pixels, so only nearly solid green counts.
            greenPixels +=
                pixel.alpha() > 128 && pixel.green() > 150 && pixel.red() < 60 && pixel.blue() < 60;
        }
    }
    EXPECT_GT(greenPixels, 20);
}

TEST(AttributedText, TruncatesOrWrapsByItsBreakMode) {
    const QString text = QStringLiteral("Showing 1,234 of 56,789 transactions");
    // 120 pixels are too narrow for this text in the test font, so each mode has to show what it
    // does with the overflow.
    const auto lines = [&](LineBreakMode mode) {
        return attributedStringFromString(text, TestFont(), kAlignmentLeft, QColor(), mode, 0)
            .linesForWidth(120);
    };
    const QStringList tail = lines(LineBreakMode::TruncateTail);
    // The line is read by index below, so the test must stop if there is none.
    ASSERT_EQ(tail.size(), 1);
    EXPECT_TRUE(tail[0].startsWith(QStringLiteral("Showing")));
    EXPECT_TRUE(tail[0].endsWith(QChar(0x2026)));
    const QStringList head = lines(LineBreakMode::TruncateHead);
    ASSERT_EQ(head.size(), 1);
    EXPECT_TRUE(head[0].startsWith(QChar(0x2026)));
    EXPECT_TRUE(head[0].endsWith(QStringLiteral("transactions")));
    EXPECT_EQ(lines(LineBreakMode::Clip), QStringList{text});
    const QStringList wrapped = lines(LineBreakMode::WordWrap);
    EXPECT_GE(wrapped.size(), 3);
    // Joining without a separator gives back the text, so wrapping keeps the spaces at the line
    // ends and loses nothing.
    EXPECT_EQ(wrapped.join(QString()), text);

    // Uses the default break mode, which truncates the tail; with enough width the text stays
    // unchanged.
    const AttributedText label = attributedStringFromString(text, TestFont(), kAlignmentLeft, QColor());
    EXPECT_EQ(label.linesForWidth(10000), QStringList{text});
    const Ink ink = InkOf(DrawnInRect(label, {0, 0, 120, 60}));
    EXPECT_LE(ink.right, 120);
}

TEST(AttributedText, SizesAddTheSpaceAfterEachParagraph) {
    const AttributedText one = attributedStringFromString(QStringLiteral("Memo"), TestFont(), kAlignmentLeft,
                                                          QColor(), LineBreakMode::WordWrap, 0);
    const AttributedText spaced = attributedStringFromString(
        QStringLiteral("Memo\nMore"), TestFont(), kAlignmentLeft, QColor(), LineBreakMode::WordWrap, 6);
    EXPECT_GT(one.size().width(), 0);
    // The space follows the last paragraph as well: two lines and 2 * 6 = 12 more. 500 pixels are
    // wide enough that neither paragraph wraps.
    EXPECT_NEAR(spaced.boundingSize(500).height(), 2 * one.size().height() + 12, 0.01);
    EXPECT_NEAR(one.size().width(), one.boundingSize(500).width(), 0.01);
}

TEST(AttributedText, DrawsAtAPoint) {
    QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const AttributedText text =
        attributedStringFromString(QStringLiteral("Cleared"), TestFont(), kAlignmentRight, QColor(0, 0, 255));
    text.drawAtPoint(painter, {50, 20}, false);
    painter.end();
    const Ink ink = InkOf(image);
    ASSERT_TRUE(ink.found());
    EXPECT_LE(std::abs(ink.left - 50), 3);
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.right - ink.left, int(text.size().width()) + 2);
}

TEST(AttributedText, ReplacesEveryOccurrenceOutsideInsertedText) {
    AttributedText text =
        attributedStringFromString(QStringLiteral("aaa"), TestFont(), kAlignmentLeft, QColor());
    // The search goes on behind the inserted text. Were that searched again, each new "a" would
    // match and the loop would not end.
    EXPECT_EQ(replace(text, QStringLiteral("a"), QStringLiteral("aa"), false), 3);
    EXPECT_EQ(text.text, QStringLiteral("aaaaaa"));

    text.text = QStringLiteral("Pay BILL, bill and Bill");
    // The last argument makes the search ignore case, so all three spellings are removed.
    EXPECT_EQ(replace(text, QStringLiteral("bill"), QString(), true), 3);
    EXPECT_EQ(text.text, QStringLiteral("Pay ,  and "));
    // An empty search text matches nothing, where it could otherwise match at every position.
    EXPECT_EQ(replace(text, QString(), QStringLiteral("x"), false), 0);
    EXPECT_EQ(replace(text, QStringLiteral("zzz"), QStringLiteral("x"), false), 0);
}

TEST(AttributedText, ReplacesInACopy) {
    const AttributedText text = attributedStringFromString(QStringLiteral("Bill bill"), TestFont(),
                                                           kAlignmentCenter, QColor(1, 2, 3));
    // Starts at -1 so that a count left unwritten would be noticed.
    int64_t count = -1;
    const auto changed =
        stringByReplacing(text, QStringLiteral("bill"), QStringLiteral("Rent"), false, &count);
    ASSERT_TRUE(changed);
    EXPECT_EQ(count, 1);
    // The search respects case here, so only the second word changes, and the copy keeps the
    // alignment of the source.
    EXPECT_EQ(changed->text, QStringLiteral("Bill Rent"));
    EXPECT_EQ(changed->alignment, Qt::AlignHCenter);
    EXPECT_EQ(text.text, QStringLiteral("Bill bill"));
    // Without a match there is no copy, but the count is still set to 0.
    EXPECT_FALSE(stringByReplacing(text, QStringLiteral("tax"), QStringLiteral("x"), true, &count));
    EXPECT_EQ(count, 0);
}

}  // namespace
