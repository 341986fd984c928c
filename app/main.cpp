#include "register/app_controller.h"
#include "shell/document_application.h"

int main(int argc, char** argv) {
    return RunDocumentApplication(
        argc, argv, []() -> std::unique_ptr<KLDocumentAppDelegate> { return PRAppController::create(); });
}
