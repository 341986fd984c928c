#include "shell/documents/document_commands.h"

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

KLDocumentCommands::KLDocumentCommands(QMainWindow* window) : QObject(window), window_(window) {
    actions_.add(kCloseAction, [this](QAction*) { window_->close(); });
    actions_.add(kSaveAction, [this](QAction*) { save(); });
    actions_.add(kSaveAsAction, [this](QAction*) { controller()->showSavePanel(kSaveOrSaveAs, false); });
    actions_.add(kSaveCopyAction, [this](QAction*) { controller()->showSavePanel(kSaveCopy, false); });
    actions_.add(kRevertAction, [this](QAction*) { controller()->showRevertAlert(); });
    actions_.add(kPrintAction, [this](QAction*) {
        controller()->printWithInfo(std::make_unique<QPrinter>(QPrinter::HighResolution), true);
    });
    actions_.add(kUndoAction, [this](QAction*) {
        if (KLUndoManager* undo = controller()->undoManager()) {
            undo->undo();
        }
    });
    actions_.add(kRedoAction, [this](QAction*) {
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
    if (!wc || ModalWindow() || AttachedSheet(window_)) {
        return false;
    }
    if (Is(action, kRevertAction)) {
        return wc->doc() && !wc->doc()->filePath().isEmpty() && wc->doc()->isDirty();
    }
    if (Is(action, kUndoAction) || Is(action, kRedoAction)) {
        KLUndoManager* undo = wc->undoManager();
        return undo && undo->validateMenuItem(item);
    }
    return true;
}
