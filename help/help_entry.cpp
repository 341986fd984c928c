// How the application asks for help: the built-in help window, reused while
// it is open, or a document file shown as help; and loading a document into
// a new help window.

#include "foundation/environment/kernel.h"
#include "foundation/logging/log_entry.h"
#include "help/help_document_loading.h"
#include "help/help_resource.h"
#include "help/help_window_controller.h"
#include "platform/base/platform_types.h"
#include "shell/windows/application_windows.h"
#include "shell/windows/focus_return.h"
#include "text/model/doc_record.h"
#include "text/view/lx_document.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr float kHelpTopOffset = 6.0f;

// Every open help window's controller, oldest first.
std::vector<QPointer<KLLumovexHelpWC>>& HelpControllers() {
    static std::vector<QPointer<KLLumovexHelpWC>> controllers;
    return controllers;
}

void Remember(KLLumovexHelpWC* controller) {
    std::vector<QPointer<KLLumovexHelpWC>>& controllers = HelpControllers();
    std::erase_if(controllers, [](const QPointer<KLLumovexHelpWC>& c) { return c.isNull(); });
    controllers.emplace_back(controller);
}

// While the help runs modally, a click on a window below it activates that
// window (the window manager decides it), and modality keeps every key from
// a window it blocks: the keys would go nowhere. The modal window on top,
// the help or a panel over it, is activated again in its place.
class BlockedWindowActivation : public QObject {
  public:
    BlockedWindowActivation() { QCoreApplication::instance()->installEventFilter(this); }
    ~BlockedWindowActivation() override { QCoreApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowActivate && window && window->isWindow() && isBlocked(window)) {
            QTimer::singleShot(0, this, [] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->raise();
                    modal->activateWindow();
                }
            });
        }
        return false;
    }

  private:
    static bool isBlocked(const QWidget* window) {
        const QWidget* modal = QApplication::activeModalWidget();
        const Qt::WindowType type = window->windowType();
        return modal && window != modal && !modal->isAncestorOf(window) && type != Qt::Popup &&
               type != Qt::ToolTip;
    }
};

void Present(KLLumovexHelpWC* controller) {
    QMainWindow* window = controller->window();
    if (ModalWindow() && ModalWindow() != window) {
        // Under an application-modal dialog only another modal window takes
        // input: the help runs modally until it closes.
        // Qt reads the modality only when a window is shown: an open help
        // window is hidden first, and keeps its frame.
        if (window->windowModality() != Qt::ApplicationModal) {
            const QRect frame = window->geometry();
            const bool wasVisible = window->isVisible();
            window->hide();
            window->setWindowModality(Qt::ApplicationModal);
            if (wasVisible) {
                window->setGeometry(frame);
            }
        }
        window->show();
        window->raise();
        window->activateWindow();
        QEventLoop loop;
        QObject::connect(controller, &QObject::destroyed, &loop, &QEventLoop::quit);
        const BlockedWindowActivation keysToTheModalWindow;
        loop.exec();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void KLLumovexHelpWC::initialize() {
    g_lumovexConfig.bytes[18] = 1;
    std::memcpy(&g_lumovexConfig.bytes[28], &kHelpTopOffset, sizeof kHelpTopOffset);
}

KLLumovexHelpWC* KLLumovexHelpWC::builtInHelp() {
    for (const QPointer<KLLumovexHelpWC>& controller : HelpControllers()) {
        if (controller && controller->filePath().isEmpty()) {
            return controller;
        }
    }
    return nullptr;
}

KLLumovexHelpWC* KLLumovexHelpWC::helpForFile(const QString& path) {
    for (const QPointer<KLLumovexHelpWC>& controller : HelpControllers()) {
        if (controller && !controller->filePath().isEmpty() && controller->filePath() == path) {
            return controller;
        }
    }
    return nullptr;
}

QMainWindow* KLLumovexHelpWC::displayHelp(int64_t topic) {
    return displayHelp(topic, kNotFound);
}

QMainWindow* KLLumovexHelpWC::displayHelp(int64_t topic, int64_t bookmark) {
    // Where the user was: closing the help goes back there.
    QPointer<QWidget> focusBefore = QApplication::focusWidget();
    KLLumovexHelpWC* controller = builtInHelp();
    if (controller) {
        if (topic != kNotFound) {
            controller->jumpToTopic(topic, bookmark, true);
        }
    } else {
        const QString path = HelpResourcePath();
        if (path.isEmpty()) {
            LogString(QStringLiteral("Can't load help file"));
            return nullptr;
        }
        controller = helpWindowController(path, false);
        if (!controller) {
            return nullptr;
        }
        controller->jumpToTopic(topic, topic == kNotFound ? kNotFound : bookmark, true);
    }
    QPointer<QMainWindow> window = controller->window();
    ReturnFocusAfterClose(window, focusBefore);
    Present(controller);
    return window;
}

QMainWindow* KLLumovexHelpWC::displayFileAsHelp(const QString& path) {
    KLLumovexHelpWC* controller = helpForFile(path);
    if (!controller) {
        controller = helpWindowController(path, true);
        if (!controller) {
            return nullptr;
        }
        controller->jumpToTopic(0, kNotFound, true);
    }
    controller->window()->show();
    controller->window()->raise();
    controller->window()->activateWindow();
    return controller->window();
}

KLLumovexHelpWC* KLLumovexHelpWC::helpWindowController(const QString& path, bool asFile) {
    static const bool initialized = (initialize(), true);
    (void)initialized;
    auto* controller = new KLLumovexHelpWC();
    if (!controller->doc_) {
        delete controller;
        return nullptr;
    }
    // A failed read is logged with its reason.
    if (!ReadHelpDocument(*controller->doc_, path, static_cast<void*>(controller))) {
        controller->closed_ = true;
        delete controller;
        return nullptr;
    }
    if (asFile) {
        controller->setFilePath(path);
    }
    controller->prepareToShow();
    Remember(controller);
    return controller;
}
