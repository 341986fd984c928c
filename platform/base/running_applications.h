#pragma once

#include <QString>

// Client applications named by their executable (the Linux stand-in for a
// bundle identifier).

// YES when a process of the current user runs that executable.
bool IsApplicationRunning(const QString& executableName);

// Starts the executable found on PATH, detached, without arguments. There is
// no hidden launch on Linux; clients of this kind start in the background.
bool LaunchApplication(const QString& executableName);
