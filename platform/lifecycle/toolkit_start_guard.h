#pragma once

#include <QString>

#include <functional>

// While the application object is made, a fatal message of the toolkit (a
// platform that finds no device, no screen, no plugin) ends the program with
// an answer of its own instead of the toolkit's abort, which would read as a
// crash and leave a crash report. Only one guard is active at a time; the
// toolkit's other messages go on as before.
class KLToolkitStartGuard {
  public:
    // Says on standard error why the program can't start, given the
    // toolkit's own reason, and answers the exit status.
    using Answer = std::function<int(const QString& toolkitReason)>;

    explicit KLToolkitStartGuard(Answer answer);
    ~KLToolkitStartGuard();
    KLToolkitStartGuard(const KLToolkitStartGuard&) = delete;
    KLToolkitStartGuard& operator=(const KLToolkitStartGuard&) = delete;

    // The toolkit's reason as a phrase to follow a colon: its first line,
    // without the closing mark ("Could not find DRM device!" gives "could
    // not find DRM device").
    static QString reasonPhrase(const QString& message);
};
