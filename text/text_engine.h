#pragma once

// Joins the text engine to the application: fills the launch step that
// makes the preference and clipboard documents, the document vocabulary and
// the font-name table. Called once from main before the application runs.
void InstallTextEngine();

// The launch step itself: false when either document cannot be made, and
// launching then goes on without the vocabulary and the font table.
bool SetUpTextEngine();
