#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;

// One running copy per user: the first launch listens on a local socket; a
// later launch hands its file paths to it and exits.
class KLOpenRequestServer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QStringList& paths)>;

    explicit KLOpenRequestServer(const QString& serverName = defaultServerName(), QObject* parent = nullptr);
    ~KLOpenRequestServer() override;

    // The per-user socket name of this application.
    static QString defaultServerName();

    // Hands the paths to a running copy. True when one took them.
    bool sendToRunningInstance(const QStringList& paths, int timeoutMs = 2000) const;
    // Starts listening; false when the name cannot be taken.
    bool listen();
    bool isListening() const;

    // Paths that arrive from later launches, already absolute.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Absolute, clean paths (canonical where the file exists) of command-line
    // arguments, relative to the given folder.
    static QStringList absolutePaths(const QStringList& arguments, const QString& workingFolder);

  private:
    void acceptConnections();

    QString serverName_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
};
