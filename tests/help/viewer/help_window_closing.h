#pragma once

// Closes the built-in help window, if one is open, and lets it be deleted.
void CloseHelp();
