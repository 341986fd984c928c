#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

// A controller that answers named actions (menu commands). Controllers are
// attached to widgets; an action sent without a target goes to the first
// controller that answers it: the focused widget's, then those of its parent
// widgets, then the window's, then the application's.
class KLActionResponder {
  public:
    virtual ~KLActionResponder() = default;

    // YES when this controller carries out the action; the walk stops here.
    virtual bool respondsToAction(const QString& action) const = 0;
    virtual void performAction(const QString& action, QAction* sender) = 0;
    // Whether the item may be used now; may also retitle or check it.
    virtual bool validateAction(const QString& action, QAction* item) { return true; }
};

// The named actions of one controller and what each does.
class KLActionTable {
  public:
    using Handler = std::function<void(QAction* sender)>;

    void add(const char* action, Handler handler) {
        handlers_.insert(QString::fromLatin1(action), std::move(handler));
    }
    bool contains(const QString& action) const { return handlers_.contains(action); }
    // NO when the action is not in the table.
    bool perform(const QString& action, QAction* sender) const;

  private:
    QHash<QString, Handler> handlers_;
};

namespace action_dispatch {

// Attaches the controller to the widget (null detaches). The attachment ends
// with the widget; a controller that goes away first detaches itself.
void setResponder(QWidget* widget, KLActionResponder* responder);
KLActionResponder* responder(const QWidget* widget);
// Forgets the controller wherever it is attached (and as the application's).
void removeResponder(KLActionResponder* responder);

// The controller of the application, asked last.
void setApplicationResponder(KLActionResponder* responder);
KLActionResponder* applicationResponder();

// The controllers an action sent from the window reaches, in order: from
// the window's focus widget (a text field answers the edit commands itself)
// up to the window, the main window's content wherever the focus is, the
// window, then the application's.
QList<KLActionResponder*> responderChain(const QWidget* window);
// The first of them that answers the action, or null.
KLActionResponder* targetForAction(const QString& action, const QWidget* window);
// Performs the action with its target; NO when nothing answers it.
bool sendAction(const QString& action, const QWidget* window, QAction* sender);
// The target's validation; an action that nothing answers is disabled.
bool validateAction(const QString& action, const QWidget* window, QAction* item);

}  // namespace action_dispatch
