/*
 * Renders a container off screen and reads its middle pixel, so the checks follow what is painted:
 * the panel colour of the current mode while no background or a fully transparent one is set, and
 * the given colour once it is opaque.
 */
#include "shell/controls/container_view.h"
#include "shell/look/appearance.h"
#include "shell/look/toolbar_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(ContainerView, FillsWithItsColourOrThePanelBackground) {
    KLContainerView view;
    view.resize(20, 10);
    const auto centre = [&view] { return view.grab().toImage().pixelColor(10, 5); };
    EXPECT_EQ(centre(), NamedControlColor(ControlColor::PanelBackground, false));
    view.setBackgroundColor(Qt::transparent);
    EXPECT_EQ(centre(), NamedControlColor(ControlColor::PanelBackground, false));
    SetShellDarkMode(true);
    EXPECT_EQ(centre(), NamedControlColor(ControlColor::PanelBackground, true));
    SetShellDarkMode(false);
    view.setBackgroundColor(QColor(10, 200, 30));
    EXPECT_EQ(view.backgroundColor(), QColor(10, 200, 30));
    EXPECT_EQ(centre(), QColor(10, 200, 30));
}

}  // namespace
