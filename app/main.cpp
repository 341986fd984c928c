#include "register/app/app_controller.h"
#include "shell/app/document_application.h"
#include "text/text_engine.h"
#include "updates/install_update_checks.h"

int main(int argc, char** argv) {
    InstallTextEngine();
    InstallUpdateChecks();
    return RunDocumentApplication(
        argc, argv, []() -> std::unique_ptr<KLDocumentAppDelegate> { return PRAppController::create(); });
}
