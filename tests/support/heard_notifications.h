#pragma once

#include "platform/base/notification_center.h"

#include <QString>

namespace testing_support {

// Counts a notification, from any object, while it lives.
struct Heard {
    int count = 0;
    explicit Heard(const QString& name) {
        KLNotificationCenter::defaultCenter().addObserver(this, name, nullptr,
                                                          [this](const KLNotification&) { ++count; });
    }
    ~Heard() { KLNotificationCenter::defaultCenter().removeObserver(this); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;
};

}  // namespace testing_support
