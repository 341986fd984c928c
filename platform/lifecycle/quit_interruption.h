#pragma once

// A quit from outside (a signal) ends Qt's event loops, but not all that may
// hold the main thread: a native dialog of the platform theme (GTK's file
// chooser under GNOME) runs a loop of its own, and long work lets the event
// loop run between its steps (a print's pages). Both are asked to end here,
// so that the quit goes through at once.
namespace quit_interruption {

// Records that the application is ending and closes, as Cancel would, every
// shown application-modal dialog. Called with Qt's event loop at its first
// level, where only a native dialog can be running such a dialog: Qt's own
// would run a nested loop of Qt's.
void interrupt();

// YES once interrupt() ran: work that lets the event loop run between its
// steps stops as its Cancel would stop it.
bool interrupted();

// Forgets the interruption (tests).
void reset();

}  // namespace quit_interruption
