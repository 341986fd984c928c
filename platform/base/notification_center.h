#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

struct KLNotification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// Named notifications on the main thread. An observer is any address that
// identifies it for removal; an object filter of null hears every sender.
class KLNotificationCenter {
  public:
    using Handler = std::function<void(const KLNotification&)>;

    static KLNotificationCenter& defaultCenter();

    void addObserver(const void* observer, const QString& name, const void* object, Handler handler);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    // Posts once the event loop is idle; a second request for the same name
    // and object before then is merged into the first.
    void postWhenIdle(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    size_t observerCount() const;

  private:
    struct Entry {
        uint64_t id;
        const void* observer;
        QString name;
        const void* object;
        Handler handler;
    };
    struct Pending {
        QString name;
        const void* object;
    };

    bool isRegistered(uint64_t id) const;

    std::vector<Entry> entries_;
    std::vector<Pending> pending_;
    uint64_t nextId_ = 1;
};
