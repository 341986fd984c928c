#include "shell/documents/print_progress_panel.h"

#include "platform/lifecycle/quit_interruption.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

namespace {

// Often enough for the windows to keep drawing and the Cancel button to
// answer at once; seldom enough to cost nothing beside the pages.
constexpr qint64 kEventPassInterval = 30;

}  // namespace

KLPrintProgressPanel::KLPrintProgressPanel(QWidget* window)
    : dialog_(std::make_unique<QProgressDialog>(window)) {
    dialog_->setWindowTitle(QStringLiteral("Printing"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    // The escape key and the Cancel button both end here.
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    QObject::connect(dialog_.get(), &QDialog::rejected, [this] { cancelled_ = true; });
}

KLPrintProgressPanel::~KLPrintProgressPanel() = default;

void KLPrintProgressPanel::begin(int pages) {
    pages_ = pages;
    dialog_->setRange(0, pages);
    showPrinted(0);
    dialog_->show();
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

bool KLPrintProgressPanel::pagePrinted(int printed) {
    if (!cancelled_ && sinceEvents_.elapsed() >= kEventPassInterval) {
        showPrinted(printed);
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    // A quit from outside, seen while the events ran, stops the job as Cancel does.
    if (quit_interruption::interrupted()) {
        cancelled_ = true;
    }
    return !cancelled_;
}

void KLPrintProgressPanel::showPrinted(int printed) {
    const QLocale locale;
    const int shown = printed < pages_ ? printed + 1 : pages_;
    dialog_->setLabelText(
        QStringLiteral("Printing page %1 of %2").arg(locale.toString(shown), locale.toString(pages_)));
    dialog_->setValue(printed);
}
