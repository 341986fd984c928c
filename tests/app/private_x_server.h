#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb, on a display number it finds free),
// with no window manager: a launched program's window takes the keyboard
// focus it asks for, and keys typed through xdotool reach it as a user's
// keys do. Ended with the object.
class PrivateXServer {
  public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Why it can't start: Xvfb or xdotool is missing (./dev installs both);
    // empty when both are there.
    static QString missingTools();
    // Starts the server; false when it does not come up.
    bool start();
    // ":N"
    QString display() const { return display_; }
    // The environment with this display and no other platform.
    QProcessEnvironment environmentFor(QProcessEnvironment environment) const;

    // The window whose title is exactly `title`; 0 when none is shown.
    qulonglong windowTitled(const QString& title) const;
    // The window that has the keyboard focus; 0 for none.
    qulonglong focusedWindow() const;
    // Types the keys (xdotool's names: "Delete", "ctrl+w") into the window
    // that has the focus.
    bool type(const QString& keys) const;

  private:
    // xdotool's answer, or nothing when it fails.
    std::optional<QString> xdotool(const QStringList& arguments) const;

    QProcess server_;
    QString display_;
};
