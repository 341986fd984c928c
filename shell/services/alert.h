#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class KLAlertController;
class QObject;
class QWidget;

// The one way to tell the user something or ask a short question: as an
// application-modal alert that answers at once, or as a sheet on a document
// window that answers later through a callback. Main thread only.
class KLAlert {
  public:
    // Called once the sheet's button is used, before its window closes. The
    // controller lives until the callback returns.
    using SheetCallback =
        std::function<void(KLAlertController& controller, int64_t button, uint64_t context)>;

    static KLAlert& sharedInstance();
    KLAlert(const KLAlert&) = delete;
    KLAlert& operator=(const KLAlert&) = delete;

    // The modal alert; answers the index of the button used (0 first). With no
    // titles the alert shows one button and, when it cannot run now, is shown
    // again on the next turn of the event loop.
    int64_t giveAlertMessage(const QString& message, const QString& moreInfo = {},
                             const QStringList& buttonStrings = {}, bool* suppressFutureAlerts = nullptr);
    // The same with the choice of showing the alert again later when it
    // cannot run; such an alert answers 0.
    int64_t giveAlertMessage(const QString& message, const QString& moreInfo,
                             const QStringList& buttonStrings, bool* suppressFutureAlerts, bool allowDelay);
    // {message, explanation}: a plain modal alert that is not deferred again.
    void giveAlertWithStrings(const QStringList& strings);

    // Starts a sheet alert on the host window and returns at once. With
    // showSuppressButton the checkbox writes into suppressFutureAlerts().
    void startAlertMessage(const QString& message, const QString& moreInfo, const QStringList& buttonStrings,
                           bool showSuppressButton, QWidget* hostWindow, SheetCallback callback,
                           uint64_t context);

    std::unique_ptr<KLAlertController> createAlertWithMessage(const QString& message, const QString& moreInfo,
                                                              const QStringList& buttonStrings,
                                                              bool* suppressFutureAlerts);

    // True while a modal alert runs.
    static bool isAlertActive();
    // Runs the work at once when no modal alert runs, else once the last
    // has ended, before the code that ran it goes on; never when the
    // context is gone by then.
    static void whenNoAlertRuns(QObject* context, std::function<void()> work);
    static int64_t alertNesting();
    // The flag behind the checkbox of sheet alerts that show one.
    static bool suppressFutureAlerts();

  private:
    KLAlert() = default;
};
