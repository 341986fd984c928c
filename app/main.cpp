#include "help/install_help_viewer.h"
#include "register/app/app_controller.h"
#include "register/dialogs/register_dialog.h"
#include "shell/app/document_application.h"
#include "text/text_engine.h"
#include "updates/install_update_checks.h"

int main(int argc, char** argv) {
    InstallTextEngine();
    InstallHelpViewer(SetRegisterHelpHandler);
    InstallUpdateChecks();
    return RunDocumentApplication(
        argc, argv, []() -> std::unique_ptr<KLDocumentAppDelegate> { return PRAppController::create(); });
}
