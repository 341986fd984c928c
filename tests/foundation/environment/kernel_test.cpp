/*
 * Checks the values the kernel publishes in globals, its reaction to palette and context-help
 * changes, and the marker path for advanced users. The tests reach the kernel through one helper
 * that installs the delegate first, and they share that single kernel and delegate for the life of
 * the process. State therefore carries over between tests: the palette test restores the light
 * palette, and the help test sets the delegate's answer and counter itself.
 */
#include "foundation/environment/kernel.h"

#include "platform/base/bundle_info.h"
#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWhatsThis>
#include <QWidget>

namespace {

class FakeDelegate : public KLKernelDelegate {
  public:
    bool hasShowNonContextualHelp() const override { return answersHelp; }
    void showNonContextualHelp() override { ++helpRequests; }

    bool answersHelp = true;
    int helpRequests = 0;
};

// The delegate is set before the kernel is first made, as the application
// does before launching.
FakeDelegate& Delegate() {
    // The static initialiser runs once, so the delegate is registered a single time however often
    // this is called. The object is never deleted, which keeps the registered pointer valid until
    // the process ends.
    static FakeDelegate* delegate = [] {
        auto* made = new FakeDelegate;
        SetApplicationDelegate(made);
        return made;
    }();
    return *delegate;
}

KLKernel& Kernel() {
    // Must come before sharedInstance(), or the kernel could be made with no delegate registered.
    Delegate();
    return KLKernel::sharedInstance();
}

QPalette DarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    return palette;
}

TEST(Kernel, FillsTheEnvironmentOnce) {
    KLKernel& kernel = Kernel();
    EXPECT_EQ(&kernel, &KLKernel::sharedInstance());
    EXPECT_EQ(kernel.appDelegate(), &Delegate());
    EXPECT_EQ(g_systemVersion, 0x0F0000u);
    EXPECT_FALSE(g_systemVersionString.isEmpty());
    EXPECT_EQ(g_appName, QStringLiteral("Pennyroll"));
    EXPECT_EQ(g_appVersionString, QString::fromLatin1(bundle::kVersion));
    EXPECT_FALSE(g_bootVolumeName.isEmpty());
    EXPECT_TRUE(g_calendar.isGregorian());
    EXPECT_TRUE(g_genericColorSpace.isValid());
    EXPECT_FALSE(g_systemFont.family().isEmpty());
    EXPECT_GT(g_systemFont.pointSizeF(), 0);
    EXPECT_LT(g_smallSystemFont.pointSizeF(), g_systemFont.pointSizeF());
}

TEST(Kernel, AppearanceChangeUpdatesGlobalsBeforePosting) {
    const QPalette light = QApplication::palette();
    Kernel();
    EXPECT_EQ(g_darkMode, 0);
    EXPECT_EQ(g_formatPanelBackground, QColor(230, 230, 230));
    EXPECT_EQ(g_outlineViewBackground, QColor(229, 236, 248));
    int posts = 0;
    // Neither 0 nor 1, so the later checks can pass only if the observer really ran and wrote a
    // value.
    uint8_t seenDark = 9;
    QColor seenPanel;
    // The address of posts serves as the observer's identity for removal at the end. The lambda
    // captures locals by reference, so it must not stay registered after the test returns.
    KLNotificationCenter::defaultCenter().addObserver(&posts, QString::fromLatin1(notification::kDarkMode),
                                                      nullptr, [&](const KLNotification&) {
                                                          ++posts;
                                                          seenDark = g_darkMode;
                                                          seenPanel = g_outlineViewBackground;
                                                      });
    // No event loop runs here, so the notification has to arrive before setPalette returns.
    QApplication::setPalette(DarkPalette());
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(seenDark, 1);
    // Recorded inside the observer: the outline colour had already gone from 229, 236, 248 to 38,
    // 38, 38 when the post arrived.
    EXPECT_EQ(seenPanel, QColor(38, 38, 38));
    EXPECT_EQ(g_formatPanelBackground, QColor(38, 38, 38));
    QApplication::setPalette(light);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(seenDark, 0);
    EXPECT_EQ(seenPanel, QColor(229, 236, 248));
    KLNotificationCenter::defaultCenter().removeObserver(&posts);
}

TEST(Kernel, ContextHelpModeTurnsIntoOneHelpRequest) {
    Kernel();
    // Two windows are shown so that a request made once per window would count 2 instead of 1.
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    Delegate().answersHelp = true;
    Delegate().helpRequests = 0;
    QWhatsThis::enterWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(Delegate().helpRequests, 1);

    // The counter is not reset, so a total still at 1 means the refusing delegate was not called,
    // while the mode was left all the same.
    Delegate().answersHelp = false;
    QWhatsThis::enterWhatsThisMode();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_EQ(Delegate().helpRequests, 1);
}

TEST(Kernel, AdvancedUserMarkerMayBeFileOrFolder) {
    const QString path = AdvancedUserMarkerPath();
    EXPECT_EQ(path, QDir::homePath() + QStringLiteral("/.local/share/Harrowmint/Harrowmint Advanced User"));
    EXPECT_FALSE(AdvancedUserMarkerExists());
    // mkpath also makes the parent folders, which opening the file below relies on; rmdir then
    // removes just the last level and frees the path.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_TRUE(AdvancedUserMarkerExists());
    ASSERT_TRUE(QDir().rmdir(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(AdvancedUserMarkerExists());
}

}  // namespace
