#pragma once

#include <QString>

#include <cstdint>

// What the framework asks of the application's delegate (the application
// delegate base of the shell implements it). Optional requests answer
// has...() first; the base answers no and does nothing.
class KLKernelDelegate {
  public:
    virtual ~KLKernelDelegate() = default;

    // The user asked for context help: show the application's help.
    virtual bool hasShowNonContextualHelp() const { return false; }
    virtual void showNonContextualHelp() {}

    // Measure unit code used for "the current distance unit".
    virtual bool hasCurrentDistanceUnit() const { return false; }
    virtual int32_t currentDistanceUnit() const { return 0; }

    virtual bool hasDefaultFontName() const { return false; }
    virtual QString defaultFontName() const { return {}; }

    // A document was saved under this path.
    virtual void recordRecentFile(const QString& path) {}
};

// The process's application delegate, set once by the application before
// launching (not owned). KLKernel keeps the one set when it is made.
void SetApplicationDelegate(KLKernelDelegate* delegate);
KLKernelDelegate* ApplicationDelegate();
