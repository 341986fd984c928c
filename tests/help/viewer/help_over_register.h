#pragma once

#include "help/help_settings.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/register_dialog.h"
#include "register/model/find_criteria.h"
#include "tests/register/window/register_window_test_support.h"

#include <QMainWindow>
#include <QTest>

namespace register_testing {

// A click at a point of a widget, delivered to its window as the window
// system delivers it (where modality and the active window count).
inline void ClickThroughWindow(QWidget* widget, const QPoint& at) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
}

// A register window whose dialogs' Help buttons open the help viewer. The
// help starts from no saved place and the shared find criteria from none;
// the criteria are put back afterwards.
class HelpOverRegisterTest : public RegisterWindowTest {
  protected:
    void SetUp() override {
        for (const char* key : {kHelpTopicKey, kHelpPositionKey, kHelpOpenTopicsKey, kHelpZoomKey}) {
            KLUserDefaults::standard().remove(QString::fromLatin1(key));
        }
        InstallHelpViewer(SetRegisterHelpHandler);
        saved_ = PRFindCriteria::sharedInstance();
        PRFindCriteria::sharedInstance() = PRFindCriteria();
        RegisterWindowTest::SetUp();
    }
    void TearDown() override {
        closeHelp();
        PRFindCriteria::sharedInstance() = saved_;
        RegisterWindowTest::TearDown();
    }

    void closeHelp() {
        if (KLLumovexHelpWC* help = KLLumovexHelpWC::builtInHelp()) {
            help->window()->close();
        }
        settle();
    }

  private:
    PRFindCriteria saved_;
};

}  // namespace register_testing
