/*
 * Keeps a list of registrations and calls the matching handlers, either at once through post or
 * later through postWhenIdle, which ends in post as well. Ids tell registrations apart, so one
 * removed during a post can be recognised. The lists have no lock.
 */
#include "platform/base/notification_center.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

KLNotificationCenter& KLNotificationCenter::defaultCenter() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static KLNotificationCenter* center = new KLNotificationCenter;
    return *center;
}

void KLNotificationCenter::addObserver(const void* observer, const QString& name, const void* object,
                                       Handler handler) {
    entries_.push_back(Entry{nextId_++, observer, name, object, std::move(handler)});
}

void KLNotificationCenter::removeObserver(const void* observer) {
    std::erase_if(entries_, [observer](const Entry& e) { return e.observer == observer; });
}

void KLNotificationCenter::removeObserver(const void* observer, const QString& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

bool KLNotificationCenter::isRegistered(uint64_t id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

void KLNotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    const KLNotification notification{name, object, userInfo};
    // Handlers may add or remove observers; walk a snapshot and skip removed ones.
    std::vector<std::pair<uint64_t, Handler>> targets;
    // Handlers are copied, so one that removes its own registration doesn't destroy the function
    // being run. If the first handler removes the second, the second is skipped; one added
    // meanwhile waits for the next post.
    for (const Entry& e : entries_) {
        if (e.name == name && (e.object == nullptr || e.object == object)) {
            targets.emplace_back(e.id, e.handler);
        }
    }
    for (auto& [id, handler] : targets) {
        if (isRegistered(id)) {
            handler(notification);
        }
    }
}

void KLNotificationCenter::postWhenIdle(const QString& name, const void* object,
                                        const QVariantMap& userInfo) {
    const bool queued = std::any_of(pending_.begin(), pending_.end(),
                                    [&](const Pending& p) { return p.name == name && p.object == object; });
    // The first request's userInfo is the one delivered; that of the merged request is dropped.
    if (queued) {
        return;
    }
    pending_.push_back(Pending{name, object});
    QTimer::singleShot(0, QCoreApplication::instance(), [this, name, object, userInfo] {
        // Cleared before posting, so a handler can queue the same notification again.
        std::erase_if(pending_, [&](const Pending& p) { return p.name == name && p.object == object; });
        post(name, object, userInfo);
    });
}

// Counts registrations: an observer added under two names counts twice.
size_t KLNotificationCenter::observerCount() const {
    return entries_.size();
}
