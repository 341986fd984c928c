/*
 * Starts the program: main puts the crash handler in place first, then installs the text engine,
 * the help viewer and the update checks, and last hands control to RunDocumentApplication, whose
 * result becomes the exit status. The application delegate is passed as a function that makes it,
 * not as a finished object.
 */
#include "help/install_help_viewer.h"
#include "platform/base/bundle_info.h"
#include "platform/base/linux_paths.h"
#include "platform/lifecycle/crash_handler.h"
#include "register/app/app_controller.h"
#include "register/dialogs/register_dialog.h"
#include "shell/app/document_application.h"
#include "text/text_engine.h"
#include "updates/install_update_checks.h"

namespace {

// First of all, so that a crash anywhere in launching leaves a report.
void InstallCrashReports() {
    crash_handler::Install(
        linux_paths::OwnCrashReportFolder(), QString::fromLatin1(bundle::kName),
        QStringLiteral("%1 (%2)").arg(QLatin1String(bundle::kVersion), QLatin1String(bundle::kBuild)));
}

}  // namespace

int main(int argc, char** argv) {
    InstallCrashReports();
    InstallTextEngine();
    InstallHelpViewer(SetRegisterHelpHandler);
    InstallUpdateChecks();
    return RunDocumentApplication(
        argc, argv, []() -> std::unique_ptr<KLDocumentAppDelegate> { return PRAppController::create(); });
}
