#pragma once

class KLActionResponder;
class QWidget;

// The standard edit commands (edit_commands.h) of a focused text field or
// text view, undo and redo only while the field has a step of its own, so
// that the Edit menu reaches it first, as the text view leads the responder
// chain. Null for other widgets. The responder lives as long as the widget.
KLActionResponder* TextEditResponderFor(QWidget* widget);
