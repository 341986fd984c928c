#pragma once

#include <functional>

class QAbstractSpinBox;
class QLineEdit;
class QMenu;

// The editing menu of a field, as the toolkit's own (Undo, Redo, Cut, Copy,
// Paste, Delete, Select All), whose Paste never waits for the program that
// holds the clipboard. `beforeChange` runs before an item changes the text
// or the selection. The menu deletes itself once closed.
QMenu* NewTextEditingMenu(QLineEdit* field, std::function<void()> beforeChange = {});
// The same for the field of a spin box, with its Step up and Step down.
QMenu* NewSpinBoxEditingMenu(QAbstractSpinBox* box, QLineEdit* field);
