#pragma once

// Fills the framework's entries for the update and news checks: the
// automatic checks started at launch and the two windows of the menu.
void InstallUpdateChecks();
