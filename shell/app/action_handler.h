#pragma once

#include "platform/keys/action_dispatch.h"

#include <QString>

class QAction;

// The target of the framework's own menu commands, shared by every
// application built on it: the next document window, the logs for support
// (copied, or mailed to the support address), a mail to support, the update
// and news checks, the about box and the maker's web pages.
class KLActionHandler : public KLActionResponder {
  public:
    static KLActionHandler& sharedInstance();
    KLActionHandler(const KLActionHandler&) = delete;
    KLActionHandler& operator=(const KLActionHandler&) = delete;

    void nextWindow();
    void copyLogs();
    void emailLogs();
    // problemReport: the sender reports a problem ("isHMProblem").
    void contactHarrowmint(bool problemReport);
    void checkUpdates();
    void checkNewsUpdates();
    void showAbout();
    void donations();
    void visitWebsite();

    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    // Closes the open popovers first. Visiting the web site is always
    // enabled, the other commands while no modal window runs (and the
    // update and news checks only once they are part of the application).
    bool validateAction(const QString& action, QAction* item) override;

  private:
    KLActionHandler();

    KLActionTable actions_;
};

// A QAction property: YES when the item reports a problem.
inline constexpr const char kProblemReportProperty[] = "isHMProblem";
