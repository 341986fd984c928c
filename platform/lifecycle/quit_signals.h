#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a logout, `systemctl --user stop`, `kill`, a
// closed terminal, Ctrl+C) as an event of the main loop: the handler only
// writes the signal's number into a pipe, whose reading end a socket notifier
// watches, so all the work of quitting runs on the main thread. The first
// signal is told once; the handlers then give way to the default action, so
// a second signal ends a quit that hangs. One instance at a time.
class KLQuitSignals : public QObject {
    Q_OBJECT
  public:
    explicit KLQuitSignals(QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~KLQuitSignals() override;

    // Installs the handlers; NO (nothing installed) when the pipe can't be
    // made or another instance holds the signals.
    bool install();

    // "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for another.
    static QString signalName(int signalNumber);
    // Ends the process by the signal with its default action, as if no
    // handler had ever taken it, so that the parent sees what ended it.
    [[noreturn]] static void endBySignal(int signalNumber);

  Q_SIGNALS:
    // On the main loop, for the first signal only.
    void received(int signalNumber);

  private:
    void readPipe();
    void restoreDefaults();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool told_ = false;
};
