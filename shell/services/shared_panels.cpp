/*
 * Finds the non-modal font and colour dialogs among the application's top-level widgets, detaches
 * and hides them, and readies a font for display in a font panel. No pointer to a panel is kept
 * here: each ClosePanels call searches again by type.
 */
#include "shell/services/shared_panels.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>

namespace {

bool IsSharedPanel(const QWidget* window) {
    return window->windowModality() == Qt::NonModal;
}

void ClosePanel(QFontDialog* panel) {
    // With a null receiver and slot, disconnect drops every connection of the signal, whoever made
    // it. This comes before the hide, so hiding cannot reach a former receiver through these two
    // signals.
    QObject::disconnect(panel, &QFontDialog::currentFontChanged, nullptr, nullptr);
    QObject::disconnect(panel, &QFontDialog::fontSelected, nullptr, nullptr);
    if (panel->isVisible()) {
        panel->hide();
    }
}

void ClosePanel(QColorDialog* panel) {
    QObject::disconnect(panel, &QColorDialog::currentColorChanged, nullptr, nullptr);
    QObject::disconnect(panel, &QColorDialog::colorSelected, nullptr, nullptr);
    if (panel->isVisible()) {
        panel->hide();
    }
}

}  // namespace

void ClosePanels() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!IsSharedPanel(window)) {
            continue;
        }
        if (auto* fontPanel = qobject_cast<QFontDialog*>(window)) {
            ClosePanel(fontPanel);
        } else if (auto* colorPanel = qobject_cast<QColorDialog*>(window)) {
            ClosePanel(colorPanel);
        }
    }
}

void ShowFontInPanel(QFontDialog* panel, const QFont& font) {
    const QFontInfo face(font);
    QFont shown = font;
    // A generic family ("Sans Serif") is not in the panel's list.
    shown.setFamily(face.family());
    if (shown.styleName().isEmpty()) {
        shown.setStyleName(face.styleName());
    }
    panel->setCurrentFont(shown);
}
