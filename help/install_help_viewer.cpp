#include "help/install_help_viewer.h"

#include "help/help_window_controller.h"
#include "shell/app/subsystem_services.h"

void InstallHelpViewer(const DialogHelpSetter& setDialogHelpHandler) {
    KLLumovexHelpWC::initialize();
    SubsystemServices().displayHelp = [](int64_t topic) { KLLumovexHelpWC::displayHelp(topic); };
    if (setDialogHelpHandler) {
        setDialogHelpHandler([](int32_t topic) { KLLumovexHelpWC::displayHelp(topic); });
    }
}
