/*
 * Keeps the one shared services table, made at first use and never freed.
 */
#include "shell/app/subsystem_services.h"

KLSubsystemServices& SubsystemServices() {
    static KLSubsystemServices* services = new KLSubsystemServices;
    return *services;
}
