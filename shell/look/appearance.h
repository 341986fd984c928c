#pragma once

// Whether the shell's self-drawn views draw in dark appearance. The process
// environment sets it whenever the appearance changes; views read it at each
// drawing.
bool ShellDarkMode();
void SetShellDarkMode(bool dark);
