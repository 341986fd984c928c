/*
 * Hands fonts to a Qt font dialog and checks that it selects the family, style and size the font
 * really has. A table pairs a font request with the style name expected, and one dialog serves all
 * rows, so each call must also replace the selection left by the row before. The DejaVu fonts must
 * be installed.
 */
#include "shell/services/shared_panels.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>

namespace {

struct PanelCase {
    const char* family;
    bool bold;
    bool italic;
    const char* styleName;  // the font's own; null: none
    const char* shown;      // the style the panel shows
};

TEST(ShowFontInPanel, ThePanelShowsTheStyleOfTheFaceTheFontIsDrawnIn) {
    const PanelCase cases[] = {
        // DejaVu's upright faces are called Book, and list after Oblique.
        {"DejaVu Sans", false, false, nullptr, "Book"},
        {"DejaVu Serif", false, false, nullptr, "Book"},
        {"DejaVu Sans", true, false, nullptr, "Bold"},
        {"DejaVu Sans", false, true, nullptr, "Oblique"},
        {"DejaVu Serif", false, true, nullptr, "Italic"},
        {"DejaVu Sans", false, false, "Condensed", "Condensed"},
    };
    QFontDialog panel;
    // The sample field searched for below is a child widget of Qt's own dialog, which a native
    // dialog would not offer.
    panel.setOption(QFontDialog::DontUseNativeDialog);
    for (const PanelCase& c : cases) {
        const QString family = QString::fromLatin1(c.family);
        // Qt silently substitutes another family for a missing one, which would make the style
        // checks meaningless.
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << c.family;
        QFont font(family, 13);
        font.setBold(c.bold);
        font.setItalic(c.italic);
        if (c.styleName) {
            font.setStyleName(QString::fromLatin1(c.styleName));
        }
        ShowFontInPanel(&panel, font);
        const QString shown = QString::fromLatin1(c.shown);
        const QFont current = panel.currentFont();
        EXPECT_EQ(current.family(), family) << c.family << " " << c.shown;
        EXPECT_EQ(current.styleName(), shown) << c.family;
        EXPECT_EQ(current.pointSizeF(), 13.0) << c.family << " " << c.shown;
        EXPECT_EQ(current.italic(), c.italic) << c.family << " " << c.shown;
        // This is the object name Qt gives the preview field.
        const auto* sample = panel.findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->font().italic(), c.italic) << c.family << " " << c.shown;
    }
}

}  // namespace
