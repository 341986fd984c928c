#pragma once

// Closes the shared font and colour panels (the non-modal font and colour
// dialogs that exist): their receivers are disconnected and visible ones are
// hidden. Panels that were never made are not made.
void ClosePanels();
