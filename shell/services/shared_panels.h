#pragma once

class QFont;
class QFontDialog;

// Closes the shared font and colour panels (the non-modal font and colour
// dialogs that exist): their receivers are disconnected and visible ones are
// hidden. Panels that were never made are not made.
void ClosePanels();

// Shows the font in a font panel as the face it is drawn in: its family
// (a generic name is not listed) and, unless the font names one, its style.
// The panel looks a style up by name, and a font that names none ("Normal")
// would get the family's first listed style instead: Oblique for DejaVu
// Sans, whose upright face is called Book.
void ShowFontInPanel(QFontDialog* panel, const QFont& font);
