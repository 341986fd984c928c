/*
 * Fills four entries of the shared services object with lambdas. Each one fetches its updater
 * singleton only when called, so installing them starts no check and opens no window.
 */
#include "updates/install_update_checks.h"

#include "shell/app/subsystem_services.h"
#include "updates/app_updater.h"
#include "updates/news_updater.h"

void InstallUpdateChecks() {
    KLSubsystemServices& services = SubsystemServices();
    services.startUpdateAutoCheck = [] { KLAppUpdater::sharedInstance().startAutoCheck(); };
    services.startNewsAutoCheck = [] { KLNewsUpdater::sharedInstance().startAutoCheck(); };
    services.displayUpdateDialog = [] { KLAppUpdater::sharedInstance().displayUpdateDialog(); };
    services.displayNewsDialog = [] { KLNewsUpdater::sharedInstance().displayUpdateDialog(); };
}
