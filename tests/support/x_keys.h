#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Keys typed into the windows of an X display as a user types them, through
// xdotool, and the windows found by their titles. On a display without a
// window manager (a test's own) a window takes the keyboard focus it asks
// for.
class XKeys {
  public:
    explicit XKeys(QString display) : display_(std::move(display)) {}

    // Whether xdotool is there (./dev installs it).
    static bool installed();

    // The window whose title is exactly `title`; 0 when none is shown.
    qulonglong windowTitled(const QString& title) const;
    // The window that has the keyboard focus; 0 for none.
    qulonglong focusedWindow() const;
    // Its title; empty for none. (Two windows may have one title, as a
    // native dialog and the Qt dialog it stands for.)
    QString focusedWindowTitle() const;
    // Types the keys (xdotool's names: "Delete", "ctrl+w"; several one after
    // the other, between spaces: "alt+f Tab") into the window that has the
    // focus.
    bool type(const QString& keys) const;
    // Types the text, character by character.
    bool write(const QString& text) const;

  private:
    // xdotool's answer, or nothing when it fails.
    std::optional<QString> xdotool(const QStringList& arguments) const;

    QString display_;
};
