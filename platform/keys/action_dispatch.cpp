/*
 * Keeps one registry of which responder is attached to which widget and uses it to deliver named
 * actions. A send or a validation builds the chain from the focus outwards, takes the first
 * responder that answers the action and calls that one alone. The registry holds plain pointers
 * and owns neither widgets nor responders: an entry goes when its widget is destroyed, while a
 * responder has to be taken out with removeResponder before it dies.
 */
#include "platform/keys/action_dispatch.h"

#include "platform/keys/text_edit_responder.h"

#include <QHash>
#include <QMainWindow>
#include <QObject>
#include <QWidget>

bool KLActionTable::perform(const QString& action, QAction* sender) const {
    const auto found = handlers_.constFind(action);
    if (found == handlers_.constEnd()) {
        return false;
    }
    found.value()(sender);
    return true;
}

namespace action_dispatch {
namespace {

// Both hashes have the same keys: setResponder fills them together and Detach empties them
// together.
struct Registry {
    QHash<const QWidget*, KLActionResponder*> byWidget;
    QHash<const QWidget*, QMetaObject::Connection> watches;
    KLActionResponder* application = nullptr;
};

Registry& TheRegistry() {
    // Never deleted, so a widget destroyed late in shutdown can still detach itself.
    static Registry* registry = new Registry;
    return *registry;
}

void Detach(const QWidget* widget) {
    Registry& registry = TheRegistry();
    registry.byWidget.remove(widget);
    // For a widget that was not attached, take gives an empty connection and the disconnect does
    // nothing.
    QObject::disconnect(registry.watches.take(widget));
}

}  // namespace

void setResponder(QWidget* widget, KLActionResponder* responder) {
    if (!widget) {
        return;
    }
    // Replacing a responder drops the old destroyed connection too; otherwise one would pile up
    // with each call.
    Detach(widget);
    if (!responder) {
        return;
    }
    Registry& registry = TheRegistry();
    registry.byWidget.insert(widget, responder);
    registry.watches.insert(widget,
                            QObject::connect(widget, &QObject::destroyed, [widget] { Detach(widget); }));
}

KLActionResponder* responder(const QWidget* widget) {
    return TheRegistry().byWidget.value(widget, nullptr);
}

void removeResponder(KLActionResponder* responder) {
    Registry& registry = TheRegistry();
    // keys returns a list of its own, so Detach may change the hash during the loop.
    for (const QWidget* widget : registry.byWidget.keys(responder)) {
        Detach(widget);
    }
    if (registry.application == responder) {
        registry.application = nullptr;
    }
}

void setApplicationResponder(KLActionResponder* responder) {
    TheRegistry().application = responder;
}

KLActionResponder* applicationResponder() {
    return TheRegistry().application;
}

QList<KLActionResponder*> responderChain(const QWidget* window) {
    QList<KLActionResponder*> chain;
    const auto add = [&chain](KLActionResponder* responder) {
        // A responder attached to several widgets of the chain keeps its innermost place and is
        // asked once.
        if (responder && !chain.contains(responder)) {
            chain.append(responder);
        }
    };
    if (window) {
        const QWidget* top = window->window();
        QWidget* focus = top->focusWidget();
        // A text field without a controller of its own answers the edit
        // commands itself.
        if (focus && !responder(focus)) {
            add(TextEditResponderFor(focus));
        }
        // The walk leaves out the window itself, which is added further down so that it comes
        // after the central widget's responders.
        for (const QWidget* widget = focus; widget && widget != top;
             widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
            add(responder(widget));
        }
        // With the focus outside the window's content (on the menu bar after
        // a menu was closed with Escape, say) the content's controller still
        // answers before the window's.
        if (const auto* main = qobject_cast<const QMainWindow*>(top)) {
            for (const QWidget* widget = main->centralWidget(); widget && widget != top;
                 widget = widget->parentWidget()) {
                add(responder(widget));
            }
        }
        add(responder(top));
    }
    // Without a window this is the whole chain.
    add(TheRegistry().application);
    return chain;
}

KLActionResponder* targetForAction(const QString& action, const QWidget* window) {
    for (KLActionResponder* candidate : responderChain(window)) {
        if (candidate->respondsToAction(action)) {
            return candidate;
        }
    }
    return nullptr;
}

bool sendAction(const QString& action, const QWidget* window, QAction* sender) {
    KLActionResponder* target = targetForAction(action, window);
    if (!target) {
        return false;
    }
    target->performAction(action, sender);
    return true;
}

bool validateAction(const QString& action, const QWidget* window, QAction* item) {
    KLActionResponder* target = targetForAction(action, window);
    return target && target->validateAction(action, item);
}

}  // namespace action_dispatch
