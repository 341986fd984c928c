#pragma once

#include "platform/keys/action_dispatch.h"

// Show Next Tab and Show Previous Tab of the Window menu: they step through
// the tabs of the window whose menu holds them, wrapping at both ends, and
// are offered only while that window has tabs to step to.
class KLWindowTabCommands : public KLActionResponder {
  public:
    static KLWindowTabCommands& sharedInstance();

    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QAction* sender) override;
    bool validateAction(const QString& action, QAction* item) override;

  private:
    KLWindowTabCommands() = default;
};
