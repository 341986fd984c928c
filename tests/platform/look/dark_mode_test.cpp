/*
 * Changes the application's palette and checks that a monitor notices whether it is dark, calls
 * its update hook and then posts a notification. The hook and an observer of the notification
 * write to one list, so their order and number can be compared.
 */
#include "platform/look/dark_mode.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace {

QPalette PaletteOf(QColor window, QColor text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(DarkMode, PaletteLightnessDecides) {
    EXPECT_FALSE(IsDarkPalette(PaletteOf(QColor(239, 239, 239), Qt::black)));
    EXPECT_TRUE(IsDarkPalette(PaletteOf(QColor(40, 40, 40), QColor(230, 230, 230))));
    // The text is dark as well, yet lighter than the window behind it, so the palette counts as
    // dark.
    EXPECT_TRUE(IsDarkPalette(PaletteOf(Qt::black, QColor(90, 90, 90))));
}

class DarkModeMonitorTest : public testing::Test {
  protected:
    // The palette is shared by the whole application, so the first one is kept here and put back
    // by the destructor. The tests expect it to be reported as light.
    DarkModeMonitorTest() : light_(QApplication::palette()) {
        KLNotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(notification::kDarkMode), nullptr,
            [this](const KLNotification&) { events_.append(QStringLiteral("posted")); });
    }
    ~DarkModeMonitorTest() override {
        // The observer's lambda captures this fixture, so it must be removed before the fixture
        // goes.
        KLNotificationCenter::defaultCenter().removeObserver(this);
        QApplication::setPalette(light_);
    }

    DarkModeMonitor::UpdateHook recorder() {
        return [this](bool dark) { events_.append(dark ? QStringLiteral("dark") : QStringLiteral("light")); };
    }

    QPalette light_;
    QStringList events_;
};

TEST_F(DarkModeMonitorTest, EachPaletteChangeUpdatesThenPostsOnce) {
    QWidget window;  // widgets hear the change too: it must still count once
    window.show();
    DarkModeMonitor monitor(recorder());
    QApplication::setPalette(PaletteOf(QColor(30, 30, 30), Qt::white));
    EXPECT_EQ(events_, (QStringList{"dark", "posted"}));
    events_.clear();
    // Going from one dark palette to another is reported too: each change gives its own pair of
    // entries.
    QApplication::setPalette(PaletteOf(QColor(20, 20, 20), QColor(200, 200, 200)));
    QApplication::setPalette(light_);
    EXPECT_EQ(events_, (QStringList{"dark", "posted", "light", "posted"}));
}

TEST_F(DarkModeMonitorTest, RefreshReportsTheCurrentStateAndStopsWithTheMonitor) {
    {
        // The inner scope destroys the monitor, so the dark palette set after it must add nothing
        // to the list.
        DarkModeMonitor monitor(recorder());
        monitor.refresh();
    }
    QApplication::setPalette(PaletteOf(QColor(30, 30, 30), Qt::white));
    EXPECT_EQ(events_, (QStringList{"light", "posted"}));
}

}  // namespace
