#pragma once

#include <QObject>
#include <QPalette>

#include <functional>

// Qt 6.4 has no colour-scheme query: a palette whose window text is lighter
// than its window background is a dark appearance.
bool IsDarkPalette(const QPalette& palette);
bool IsApplicationDark();

// Follows the application palette. Each change of it (and each refresh())
// first hands the state to the update hook, so the program's globals are
// current, and then posts "harrowmint.darkMode", also when the state did not
// change. Lives on the main thread.
class DarkModeMonitor : public QObject {
  public:
    using UpdateHook = std::function<void(bool dark)>;

    explicit DarkModeMonitor(UpdateHook update, QObject* parent = nullptr);
    ~DarkModeMonitor() override;

    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UpdateHook update_;
};
