#include "register/app/app_controller.h"
#include "shell/app/document_application.h"

int main(int argc, char** argv) {
    return RunDocumentApplication(
        argc, argv, []() -> std::unique_ptr<KLDocumentAppDelegate> { return PRAppController::create(); });
}
