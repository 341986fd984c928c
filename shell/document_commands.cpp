/*
 * Answers the close, save, revert, print, undo and redo actions for one document window. The
 * object registers itself as the window's responder and looks up the document controller anew for
 * each question or command. respondsToAction says which actions it takes, validateAction whether
 * one is enabled now, and performAction carries it out.
 */
#include "shell/document_commands.h"

#include "shell/application_windows.h"
#include "shell/document.h"
#include "shell/document_window_controller.h"
#include "shell/undo_manager.h"

#include <QAction>
#include <QMainWindow>
#include <QPrinter>

namespace {

bool Is(const QString& action, const char* name) {
    return action == QLatin1String(name);
}

}  // namespace

KLDocumentCommands::KLDocumentCommands(QMainWindow* window) : QObject(window), window_(window) {
    action_dispatch::setResponder(window, this);
}

KLDocumentCommands::~KLDocumentCommands() {
    action_dispatch::removeResponder(this);
}

// Asked each time: the controller goes away before its window.
KLDocumentWC* KLDocumentCommands::controller() const {
    KLDocumentWC* controller = KLDocumentWC::controllerOfWindow(window_);
    // A closed controller counts as none, so no action is answered from then on.
    return controller && !controller->isClosed() ? controller : nullptr;
}

bool KLDocumentCommands::respondsToAction(const QString& action) const {
    // Keep this list in step with performAction, whose last branch takes every action not named
    // before it: a name added only here would run redo.
    static const char* const kActions[] = {kCloseAction,  kSaveAction,  kSaveAsAction, kSaveCopyAction,
                                           kRevertAction, kPrintAction, kUndoAction,   kRedoAction};
    for (const char* name : kActions) {
        if (Is(action, name)) {
            return controller() != nullptr;
        }
    }
    return false;
}

void KLDocumentCommands::performAction(const QString& action, QAction* sender) {
    KLDocumentWC* wc = controller();
    if (!wc) {
        return;
    }
    if (Is(action, kCloseAction)) {
        // close() sends the window a close event, which can still be refused.
        window_->close();
    } else if (Is(action, kSaveAction)) {
        save();
    } else if (Is(action, kSaveAsAction)) {
        wc->showSavePanel(kSaveOrSaveAs, false);
    } else if (Is(action, kSaveCopyAction)) {
        wc->showSavePanel(kSaveCopy, false);
    } else if (Is(action, kRevertAction)) {
        wc->showRevertAlert();
    } else if (Is(action, kPrintAction)) {
        wc->printWithInfo(std::make_unique<QPrinter>(QPrinter::HighResolution), true);
    } else if (KLUndoManager* undo = wc->undoManager()) {
        Is(action, kUndoAction) ? undo->undo() : undo->redo();
    }
}

// Expects a controller to exist, which performAction has checked just before. Without a file path
// there is nothing to save to, so the save panel asks for one.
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
    // While a modal window is up or a sheet is attached to this window, every action here is
    // disabled, close included.
    if (!wc || ModalWindow() || AttachedSheet(window_)) {
        return false;
    }
    if (Is(action, kRevertAction)) {
        // Revert needs both a file to read back and changes to give up.
        return wc->doc() && !wc->doc()->filePath().isEmpty() && wc->doc()->isDirty();
    }
    if (Is(action, kUndoAction) || Is(action, kRedoAction)) {
        KLUndoManager* undo = wc->undoManager();
        return undo && undo->validateMenuItem(item);
    }
    return true;
}
