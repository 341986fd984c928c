#pragma once

#include <cstdint>
#include <functional>

// Joins the help viewer to the application before any window exists: the
// shell's help entry (the Help command, F1 and context help) and, through
// the setter the application hands in, the register dialogs' Help buttons
// open the built-in help.
using DialogHelpSetter = std::function<void(std::function<void(int32_t topic)>)>;
void InstallHelpViewer(const DialogHelpSetter& setDialogHelpHandler);
