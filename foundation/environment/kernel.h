#pragma once

#include "foundation/environment/kernel_delegate.h"

#include <QCalendar>
#include <QColor>
#include <QColorSpace>
#include <QFont>
#include <QObject>
#include <QString>

#include <cstdint>

class DarkModeMonitor;

// System version word, major<<16 | minor<<8 | patch. Linux reports one fixed
// current word, so every newer-system path is taken, from process start on.
inline constexpr uint32_t kLinuxSystemVersion = 0x0F0000;

// Process-wide environment. Written only by KLKernel: once while it is made,
// and for the dark-mode flag and the two panel colours on every appearance
// change (main thread).
extern uint32_t g_systemVersion;
extern QString g_systemVersionString;
extern QString g_appVersionString;
extern QString g_appName;
extern QString g_bootVolumeName;
extern QCalendar g_calendar;
extern uint8_t g_advancedUser;
extern QColorSpace g_genericColorSpace;
extern uint8_t g_darkMode;
extern QColor g_formatPanelBackground;
extern QColor g_outlineViewBackground;
extern QFont g_systemFont;
extern QFont g_smallSystemFont;

// <Application Support>/Harrowmint/Harrowmint Advanced User; the Application
// Support folder is made when missing, and the path is empty when it cannot be.
QString AdvancedUserMarkerPath();
// Anything at the marker path (file or folder) makes an advanced user.
bool AdvancedUserMarkerExists();

// Fills the environment at the start of launching, follows the appearance
// and turns the platform's context-help ("What's This?") mode into an
// ordinary help request of the application delegate. Made once on the main
// thread, after the QApplication, and never destroyed.
class KLKernel : public QObject {
  public:
    static KLKernel& sharedInstance();

    KLKernelDelegate* appDelegate() const { return appDelegate_; }

    // Context-help mode was switched on: switch it off again and ask the
    // delegate for the application's help when it answers that request.
    void bypassContextHelp();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KLKernel();
    ~KLKernel() override = default;

    void fillEnvironment();
    void appearanceChanged(bool dark);

    KLKernelDelegate* appDelegate_ = nullptr;
    DarkModeMonitor* darkModeMonitor_ = nullptr;
};
