/*
 * Makes one shared KLSubsystemServices on first use and leaves it undeleted.
 */
#include "shell/subsystem_services.h"

KLSubsystemServices& SubsystemServices() {
    static KLSubsystemServices* services = new KLSubsystemServices;
    return *services;
}
