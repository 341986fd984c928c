#include "platform/look/dark_mode.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <utility>

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

bool IsApplicationDark() {
    return IsDarkPalette(QGuiApplication::palette());
}

DarkModeMonitor::DarkModeMonitor(UpdateHook update, QObject* parent)
    : QObject(parent), update_(std::move(update)) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

DarkModeMonitor::~DarkModeMonitor() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void DarkModeMonitor::refresh() {
    if (update_) {
        update_(IsApplicationDark());
    }
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(notification::kDarkMode));
}

bool DarkModeMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Every widget hears the palette change too; the application's own copy
    // of the event counts once.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}
