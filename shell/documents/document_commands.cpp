/*
 * Turns menu actions on a document window into calls on its window controller, document and undo
 * manager. The constructor fills a table of handlers and puts the object in the window's responder
 * chain; actions then come in through validateAction and performAction. The controller is looked
 * up afresh for each request, because it can close while the window still exists.
 */
#include "shell/documents/document_commands.h"

#include "platform/keys/edit_commands.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/document.h"
#include "shell/documents/document_window_controller.h"
#include "shell/services/undo_manager.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QMainWindow>
#include <QPrinter>

namespace {

bool Is(const QString& action, const char* name) {
    return action == QLatin1String(name);
}

}  // namespace

// The window is the parent, so this object is deleted with it. The handlers use controller()
// without a null check and rely on performAction having made one. Close goes through the window's
// close event, where the controller can ask about unsaved changes.
KLDocumentCommands::KLDocumentCommands(QMainWindow* window) : QObject(window), window_(window) {
    actions_.add(framework_command::kClose, [this](QAction*) { window_->close(); });
    actions_.add(framework_command::kSave, [this](QAction*) { save(); });
    actions_.add(framework_command::kSaveAs,
                 [this](QAction*) { controller()->showSavePanel(kSaveOrSaveAs, false); });
    actions_.add(framework_command::kSaveCopy,
                 [this](QAction*) { controller()->showSavePanel(kSaveCopy, false); });
    actions_.add(framework_command::kRevert, [this](QAction*) { controller()->showRevertAlert(); });
    actions_.add(framework_command::kPrint, [this](QAction*) {
        controller()->printWithInfo(std::make_unique<QPrinter>(QPrinter::HighResolution), true);
    });
    actions_.add(edit_command::kUndo, [this](QAction*) {
        if (KLUndoManager* undo = controller()->undoManager()) {
            undo->undo();
        }
    });
    actions_.add(edit_command::kRedo, [this](QAction*) {
        if (KLUndoManager* undo = controller()->undoManager()) {
            undo->redo();
        }
    });
    action_dispatch::setResponder(window, this);
}

KLDocumentCommands::~KLDocumentCommands() {
    action_dispatch::removeResponder(this);
}

// Asked each time: the controller goes away before its window.
KLDocumentWC* KLDocumentCommands::controller() const {
    // A controller that has closed but is not yet deleted counts as none.
    KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window_);
    return controller && !controller->isClosed() ? controller : nullptr;
}

bool KLDocumentCommands::respondsToAction(const QString& action) const {
    return actions_.contains(action) && controller();
}

void KLDocumentCommands::performAction(const QString& action, QAction* sender) {
    if (controller()) {
        actions_.perform(action, sender);
    }
}

// Save turns into the save panel when there is no file to write to or the controller insists on
// Save As. The panel's path calls prepareToSave itself, so it is called here only for the save in
// place.
void KLDocumentCommands::save() {
    KLDocumentWC* wc = controller();
    KLDocument* document = wc->doc();
    if (!document || document->filePath().isEmpty() || wc->forceSaveAs()) {
        wc->showSavePanel(kSaveOrSaveAs, false);
        return;
    }
    document->prepareToSave(true);
    document->save();
}

bool KLDocumentCommands::validateAction(const QString& action, QAction* item) {
    KLDocumentWC* wc = controller();
    // A modal window or a sheet on this window disables every command here, so no second question
    // or panel starts over an open one.
    if (!wc || ModalWindow() || AttachedSheet(window_)) {
        return false;
    }
    // Revert needs both a file to read back and changes to drop.
    if (Is(action, framework_command::kRevert)) {
        return wc->doc() && !wc->doc()->filePath().isEmpty() && wc->doc()->isDirty();
    }
    if (Is(action, edit_command::kUndo) || Is(action, edit_command::kRedo)) {
        KLUndoManager* undo = wc->undoManager();
        return undo && undo->validateMenuItem(item);
    }
    return true;
}
