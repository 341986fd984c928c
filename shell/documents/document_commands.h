#pragma once

#include "platform/keys/action_dispatch.h"

#include <QObject>
#include <QString>

class KLDocumentWC;
class QMainWindow;

// The document commands of one document window, answered for its window
// controller: Close, Save, Save As, Save a Copy, Revert, Print, Undo and
// Redo. Attached to the window in the responder chain; it goes with the
// window. An application's own window controller may attach its responder
// instead and hand the actions it does not take to one of these.
class KLDocumentCommands : public QObject, public KLActionResponder {
    Q_OBJECT
  public:
    explicit KLDocumentCommands(QMainWindow* window);
    ~KLDocumentCommands() override;

    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;

  private:
    KLDocumentWC* controller() const;
    void save();

    QMainWindow* window_;
    KLActionTable actions_;
};
