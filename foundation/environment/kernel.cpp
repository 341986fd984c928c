/*
 * Fills the process-wide environment globals and keeps the appearance-dependent ones current. The
 * first sharedInstance() call builds the kernel, whose constructor reads versions, names, the
 * advanced-user marker and fonts in one pass. After that it only reacts: the dark-mode monitor's
 * callback rewrites the flag and both panel colours, and an application-wide event filter turns
 * context-help mode into a delegate request.
 */
#include "foundation/environment/kernel.h"

#include "foundation/files/file_helpers.h"
#include "foundation/graphics/kolor.h"
#include "platform/base/bundle_info.h"
#include "platform/base/os_release.h"
#include "platform/look/dark_mode.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QWhatsThis>

uint32_t g_systemVersion = kLinuxSystemVersion;
QString g_systemVersionString;
QString g_appVersionString;
QString g_appName;
QString g_bootVolumeName;
QCalendar g_calendar;
uint8_t g_advancedUser = 0;
QColorSpace g_genericColorSpace;
uint8_t g_darkMode = 0;
QColor g_formatPanelBackground;
QColor g_outlineViewBackground;
QFont g_systemFont;
QFont g_smallSystemFont;

namespace {

constexpr Kolor kLightPanel = 0x64E6E6E6;    // grey 230
constexpr Kolor kDarkPanel = 0x64262626;     // grey 38
// The low byte is red: E5, EC, F8 read from the right give 229, 236, 248.
constexpr Kolor kLightOutline = 0x64F8ECE5;  // pale blue 229, 236, 248

// The platform's small size where the theme has one, else the usual ratio
// of the small system font to the regular one (11 to 13 points).
QFont SmallSystemFont(const QFont& regular) {
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    // A readable font as large as the regular one is no use as the small one, so it falls through
    // to scaling.
    if (small.pointSizeF() > 0 && small.pointSizeF() < regular.pointSizeF()) {
        return small;
    }
    small = regular;
    // A font sized in pixels reports a point size of -1; it is then returned unscaled. Otherwise
    // 13 points become 11.
    if (regular.pointSizeF() > 0) {
        small.setPointSizeF(regular.pointSizeF() * 11.0 / 13.0);
    }
    return small;
}

}  // namespace

QString AdvancedUserMarkerPath() {
    const QString support = PathForUserFolder(kApplicationSupportFolder);
    if (support.isEmpty()) {
        return {};
    }
    return support + QLatin1Char('/') + QString::fromLatin1(bundle::kOrganization) +
           QStringLiteral("/Harrowmint Advanced User");
}

bool AdvancedUserMarkerExists() {
    const QString path = AdvancedUserMarkerPath();
    // An empty path, when there is no support folder, counts as not advanced.
    return !path.isEmpty() && QFileInfo::exists(path);
}

KLKernel& KLKernel::sharedInstance() {
    // Held by pointer so that no destructor runs during static teardown at exit.
    static KLKernel* kernel = new KLKernel;
    return *kernel;
}

KLKernel::KLKernel() {
    fillEnvironment();
}

void KLKernel::fillEnvironment() {
    // g_systemVersion holds the fixed Linux word from the start.
    const QString description = RunningSystemDescription();
    g_systemVersionString = description.isEmpty() ? QStringLiteral("Unknown") : description;
    g_appVersionString = QString::fromLatin1(bundle::kVersion);
    g_appName = QString::fromLatin1(bundle::kName);
    appDelegate_ = ApplicationDelegate();
    g_bootVolumeName = BootVolumeName();
    g_calendar = QCalendar(QCalendar::System::Gregorian);
    g_advancedUser = AdvancedUserMarkerExists() ? 1 : 0;
    g_genericColorSpace = QColorSpace(QColorSpace::SRgb);
    darkModeMonitor_ = new DarkModeMonitor([this](bool dark) { appearanceChanged(dark); }, this);
    darkModeMonitor_->refresh();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A filter on the application object sees events for every object in its thread, so no
        // window has to register itself.
        app->installEventFilter(this);
    }
    g_systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Needs g_systemFont from the line above, as it is scaled from it.
    g_smallSystemFont = SmallSystemFont(g_systemFont);
}

void KLKernel::appearanceChanged(bool dark) {
    g_darkMode = dark ? 1 : 0;
    g_formatPanelBackground = ColorFromKolor(dark ? kDarkPanel : kLightPanel);
    // In the dark both backgrounds are the same grey, so the panel colour must be set first.
    g_outlineViewBackground = dark ? g_formatPanelBackground : ColorFromKolor(kLightOutline);
}

void KLKernel::bypassContextHelp() {
    // The mode ends before the delegate is asked, so windows notified later find it off and don't
    // ask again.
    QWhatsThis::leaveWhatsThisMode();
    if (appDelegate_ && appDelegate_->hasShowNonContextualHelp()) {
        appDelegate_->showNonContextualHelp();
    }
}

bool KLKernel::eventFilter(QObject* watched, QEvent* event) {
    // Every top-level window hears the mode start; the first one that still
    // finds the mode on ends it, so the help is asked for once.
    if (event->type() == QEvent::EnterWhatsThisMode && QWhatsThis::inWhatsThisMode()) {
        bypassContextHelp();
    }
    // The event is passed on, not swallowed, so its target still receives it.
    return QObject::eventFilter(watched, event);
}
