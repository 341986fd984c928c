#pragma once

#include <QObject>
#include <QStringList>

#include <sys/types.h>

#include <functional>

class QLocalServer;

// One running copy per user and display: the first launch listens on a local
// socket in a folder only the user can enter; a later launch hands its file
// paths to it and exits.
class KLOpenRequestServer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(const QStringList& paths)>;

    // An empty path: there is no safe place for the socket; the launch
    // neither hands over nor listens.
    explicit KLOpenRequestServer(const QString& socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~KLOpenRequestServer() override;

    // The socket of this application for this user and display, in
    // socketFolder(); empty when there is none.
    static QString defaultSocketPath();
    // $XDG_RUNTIME_DIR when it is a private folder of the user, else a 0700
    // folder of the user's own below the temporary folder, made when missing;
    // empty when neither is private to the user.
    static QString socketFolder(const QString& runtimeFolder, const QString& temporaryFolder, uid_t owner);
    // A real folder (no link) of the owner that nobody else may enter.
    static bool isPrivateFolder(const QString& path, uid_t owner);
    // Nothing there yet, or a socket of the owner.
    static bool isUsableSocket(const QString& path, uid_t owner);
    QString socketPath() const { return socketPath_; }

    // Hands the paths to a running copy. True when one took them.
    bool sendToRunningInstance(const QStringList& paths, int timeoutMs = 2000) const;
    // Starts listening; false when the name cannot be taken. Listening stops
    // as the application quits, before the rest of its quit runs, so that a
    // launch meanwhile takes the name and opens its own window at once
    // instead of handing its files to a copy that no longer opens any.
    bool listen();
    bool isListening() const;
    // Stops listening and gives the name up.
    void close();

    // Paths that arrive from later launches, already absolute; called from
    // the event loop once the request has left the socket, so the handler
    // may run modal alerts.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Absolute, clean paths (canonical where the file exists) of command-line
    // arguments, relative to the given folder.
    static QStringList absolutePaths(const QStringList& arguments, const QString& workingFolder);

  private:
    void acceptConnections();

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
};
