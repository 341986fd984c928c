#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <utility>

namespace testing_support {

// Makes a locale the default for the life of the object, so a test can read and
// write dates and amounts the way a user of that locale sees them. reread runs
// after the locale is set and again after the previous one is back, for state
// the program reads from the locale once.
class ScopedLocale {
  public:
    explicit ScopedLocale(const QString& name, std::function<void()> reread = {})
        : previous_(QLocale()), reread_(std::move(reread)) {
        QLocale::setDefault(QLocale(name));
        if (reread_) {
            reread_();
        }
    }
    ~ScopedLocale() {
        QLocale::setDefault(previous_);
        if (reread_) {
            reread_();
        }
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    QLocale previous_;
    std::function<void()> reread_;
};

}  // namespace testing_support
