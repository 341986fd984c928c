#pragma once

#include "shell/documents/print_view.h"

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;
class QWidget;

// The sheet that shows a print job's progress by page on the document's
// window, with Cancel (and Escape) to stop the job; a quit from outside stops
// it too. Between pages it lets the event loop run now and then, so that the
// windows keep drawing; being modal to the window, it keeps the user from
// changing or closing the document meanwhile.
class KLPrintProgressPanel : public KLPrintProgress {
  public:
    explicit KLPrintProgressPanel(QWidget* window);
    ~KLPrintProgressPanel() override;

    void begin(int pages) override;
    bool pagePrinted(int printed) override;
    bool wasCancelled() const { return cancelled_; }

  private:
    void showPrinted(int printed);

    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer sinceEvents_;
    int pages_ = 0;
    bool cancelled_ = false;
};
