// How the help window looks in the light and the dark appearance.

#include "help/help_settings.h"
#include "help/help_topics.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/register_dialog.h"
#include "shell/look/appearance.h"
#include "shell/toolbar/toolbar_items.h"
#include "shell/toolbar/toolbar_view.h"

#include "tests/support/desktop_palette.h"
#include "text/view/draft_scroll_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPalette>
#include <QSplitter>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <vector>

namespace {

// The share of an icon's drawn pixels that stand out from the background
// around it by at least the given grey difference.
double StrongShare(const QImage& shot, const QRect& icon, int strong) {
    // The pixel at the rectangle's top left corner gives the background grey, so the result only
    // makes sense when nothing of the icon is drawn there.
    const int background = qGray(shot.pixel(icon.topLeft()));
    int drawn = 0;
    int standing = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        for (int x = icon.left(); x <= icon.right(); ++x) {
            const int difference = std::abs(qGray(shot.pixel(x, y)) - background);
            // The comparisons add 0 or 1. With strong at 60, a pixel 30 greys off the background
            // counts as drawn but not as standing, and one 80 off counts as both, so 10 drawn
            // pixels with 6 standing give 0.6.
            drawn += difference >= 12;
            standing += difference >= strong;
        }
    }
    // An icon with nothing drawn gives 0.0 instead of a division by zero, so an invisible icon
    // fails the caller's lower bound.
    return drawn == 0 ? 0.0 : double(standing) / drawn;
}

// Palette and dark mode belong to the whole application, so the fixture saves both before a test
// and puts them back after it.
class HelpWindowLook : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallHelpViewer(SetRegisterHelpHandler);
        savedPalette_ = QApplication::palette();
        savedDark_ = ShellDarkMode();
    }
    void TearDown() override {
        if (KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp()) {
            help->window()->close();
            // Closing may leave the window to a posted deletion, which runs here so that the next
            // test starts without this one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QApplication::setPalette(savedPalette_);
        SetShellDarkMode(savedDark_);
    }

    void setAppearance(bool dark) {
        // Both appearances start from the saved palette, so switching from dark to light leaves
        // nothing of the dark one behind.
        QApplication::setPalette(dark ? testing_support::DarkDesktopPalette(savedPalette_) : savedPalette_);
        SetShellDarkMode(dark);
    }

    QPalette savedPalette_;
    bool savedDark_ = false;
};

}  // namespace

TEST_F(HelpWindowLook, EveryToolbarIconStandsOutInBothAppearances) {
    KLLumovexHelpWC::displayHelp(0);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
    int icons = 0;
    // The same window goes from light to dark while it is open, so icons that keep their light
    // drawing would show up here.
    for (const bool dark : {false, true}) {
        setAppearance(dark);
        const QImage shot = help->toolbarView()->grab().toImage();
        for (const ToolbarToolRecord& tool : help->toolbarView()->tools()) {
            if (tool.toolType != kToolIcon) {
                continue;
            }
            ++icons;
            // toAlignedRect() rounds outwards to whole pixels: a span from 3.4 to 13.4 becomes 3
            // to 14. Cutting it with the picture's rectangle keeps the pixel reads inside the
            // image.
            const double share = StrongShare(shot, tool.rect.toAlignedRect() & shot.rect(), 60);
            EXPECT_GE(share, 0.5) << tool.item->label << (dark ? " in the dark" : " in the light");
        }
    }
    // The count runs over both appearances, so two icons in the toolbar give 4. Without it a
    // toolbar with no icons would pass.
    EXPECT_GE(icons, 4);
}

// The rows whose titles the outline cuts (every row shown: all topics open).
std::vector<int64_t> CutRows(KLLumovexHelpWC* help) {
    QTreeView* outline = help->topicList();
    outline->expandAll();
    QCoreApplication::processEvents();
    const QFontMetrics metrics(outline->font());
    std::vector<int64_t> cut;
    for (int64_t chapter = 0; chapter < help->topics()->chapterCount(); ++chapter) {
        const QModelIndex row = help->topics()->indexOfChapter(chapter);
        if (!row.isValid()) {
            continue;
        }
        const QRect rect = outline->visualRect(row);
        // The visible right edge is the row's or the viewport's, whichever comes first. A row from
        // 20 to 299 in a viewport 200 wide has 199 - 20 = 179 pixels of room.
        const int room = std::min(rect.right(), outline->viewport()->width() - 1) - rect.left();
        if (metrics.horizontalAdvance(help->topics()->topic(chapter)->name) > room) {
            cut.push_back(chapter);
        }
    }
    return cut;
}

TEST_F(HelpWindowLook, TheOutlineOpensWideEnoughForEveryTitle) {
    KLLumovexHelpWC::displayHelp(6);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
    EXPECT_EQ(CutRows(help), std::vector<int64_t>());
    // The text keeps most of the window.
    EXPECT_GT(help->scrollView()->width(), help->window()->width() / 2);
}

TEST_F(HelpWindowLook, ATitleCutByANarrowOutlineShowsWholeInItsTooltip) {
    KLLumovexHelpWC::displayHelp(6);
    KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
    QTreeView* outline = help->topicList();
    auto* splitter = qobject_cast<QSplitter*>(outline->parentWidget());
    ASSERT_NE(splitter, nullptr);
    // The two sizes add up to the window's width, and 120 pixels are meant to be too few for at
    // least one title.
    splitter->setSizes({120, help->window()->width() - 120});
    QCoreApplication::processEvents();
    const std::vector<int64_t> cut = CutRows(help);
    // With no cut title the loop below would check nothing and the test would pass for no reason.
    ASSERT_FALSE(cut.empty());
    for (const int64_t chapter : cut) {
        const QModelIndex row = help->topics()->indexOfChapter(chapter);
        // Scrolling comes first because visualRect() is relative to the viewport and changes with
        // the scroll position.
        outline->scrollTo(row);
        const QPoint at = outline->visualRect(row).center();
        // The tooltip event goes straight to the viewport, which spares the test a real pointer
        // and the hover delay.
        QHelpEvent event(QEvent::ToolTip, at, outline->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(outline->viewport(), &event);
        EXPECT_EQ(QToolTip::text(), help->topics()->topic(chapter)->name);
        QToolTip::hideText();
    }
}
