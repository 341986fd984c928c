#include "register/table/check_box_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The largest difference of any channel of any pixel.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// Boxes drawn on a coloured cell, at the given scale and offset, once as the
// shape itself and once through DrawCheckBox.
QImage Drawn(bool copied, Qt::CheckState state, bool dark, double scale, QPointF offset) {
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.translate(offset);
    painter.scale(scale, scale);
    const QRect box(7, 5, 16, 16);
    if (copied) {
        DrawCheckBox(&painter, box, state, dark);
        // Drawn a second time: the copy kept from the first draws the same.
        DrawCheckBox(&painter, box.translated(20, 0), state, dark);
    } else {
        DrawCheckBoxShape(&painter, box, state, dark);
        DrawCheckBoxShape(&painter, box.translated(20, 0), state, dark);
    }
    return image;
}

TEST(CheckBoxDrawing, ACopiedBoxLooksAsTheBoxDrawnDirectly) {
    struct Case {
        double scale;
        QPointF offset;
        int tolerance;
    };
    // Whole-pixel offsets copy the box: compositing it twice rounds at most
    // a unit apart. Other painters draw the shape itself.
    const Case cases[] = {{1, {0, 0}, 1}, {1, {3, 2}, 1}, {1, {0.5, 0.25}, 0}, {1.5, {0, 0}, 0}};
    for (const Case& c : cases) {
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "scale " << c.scale << " offset " << c.offset.x() << "," << c.offset.y()
                             << " state " << int(state) << " dark " << dark);
                const QImage direct = Drawn(false, state, dark, c.scale, c.offset);
                EXPECT_LE(LargestDifference(direct, Drawn(true, state, dark, c.scale, c.offset)),
                          c.tolerance);
                // The box is drawn at all: it differs from the bare cell.
                QImage bare(direct.size(), direct.format());
                bare.fill(QColor(40, 120, 200));
                EXPECT_GT(LargestDifference(direct, bare), 16);
            }
        }
    }
}

// Every kept box is the one drawn for its inputs: boxes of every state, shade
// and of more sizes than are kept, drawn from the kept copies and afresh.
TEST(CheckBoxDrawing, AKeptBoxIsTheBoxOfItsOwnStateShadeAndSize) {
    struct Box {
        Qt::CheckState state;
        bool dark;
        int size;
    };
    std::vector<Box> boxes;
    for (int size = 12; size <= 15; ++size) {
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}) {
            for (const bool dark : {false, true}) {
                boxes.push_back({state, dark, size});
            }
        }
    }
    const auto draw = [](const Box& box) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 120, 200));
        QPainter painter(&image);
        DrawCheckBox(&painter, QRect(2, 2, box.size, box.size), box.state, box.dark);
        return image;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Box& box : boxes) {
            SCOPED_TRACE(testing::Message() << "size " << box.size << " state " << int(box.state) << " dark "
                                            << box.dark << " pass " << pass);
            const QImage kept = draw(box);
            const QImage again = draw(box);
            QPixmapCache::clear();
            const QImage fresh = draw(box);
            EXPECT_TRUE(kept == fresh);
            EXPECT_TRUE(again == fresh);
        }
    }
}

}  // namespace
