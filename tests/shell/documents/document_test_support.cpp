/*
 * Supplies a document, window controller and application delegate for tests, plus helpers that
 * answer alerts with no user present. The controller owns a document of plain bytes and an undo
 * manager, and builds a print view of numbered pages on request. The hooks object is the
 * application delegate for as long as it lives. The alert answerer polls on a timer, so it keeps
 * working while a modal alert runs its own event loop, and it presses buttons through the free
 * functions further down.
 */
#include "tests/shell/documents/document_test_support.h"

#include "platform/keys/menu_mnemonics.h"
#include "shell/services/alert_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

class PagesView : public KLPrintView {
  public:
    PagesView(int pages, QString refusal) : pages_(pages), refusal_(std::move(refusal)) {}
    int pageCount(QPrinter&) override { return pages_; }
    void drawPage(QPainter& painter, QPrinter&, int page) override {
        painter.drawText(QPointF(20, 40), QStringLiteral("Page %1").arg(page));
    }
    QString refusal(const QPrinter&) const override { return refusal_; }

  private:
    int pages_;
    QString refusal_;
};

}  // namespace

bool TestDocument::loadNativeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    contents = file.readAll();
    return KLDocument::loadNativeFile(path);
}

bool TestDocument::saveCore(const QString& path, bool inPlace, KLError* error) {
    QFile file(path);
    // failWriting is tested first, so a simulated full disk leaves the file unopened and
    // untruncated. It reports ENOSPC; a real failure to open or write reports EACCES whatever its
    // cause.
    if (failWriting || !file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        *error = KLError::fromErrno(failWriting ? ENOSPC : EACCES);
        return false;
    }
    // Closing flushes the bytes, so afterWrite finds the whole contents on disk.
    file.close();
    if (afterWrite) {
        afterWrite(path);
    }
    return true;
}

bool TestDocument::modifyFinderAttributes(FinderAttributes* attributes) {
    if (!hideExtension || attributes->extensionHidden) {
        return false;
    }
    attributes->extensionHidden = 1;
    return true;
}

TestWindowController::TestWindowController(std::unique_ptr<TestDocument> document)
    : KLDocumentWC(std::move(document)), undo_(std::make_unique<KLUndoManager>()) {
    // undoDelegate_ is declared before undo_, so it outlives the manager that refers to it.
    undo_->setDelegate(&undoDelegate_);
    undo_->setBufferSize(8);
    window()->resize(500, 300);
}

std::unique_ptr<KLPrintView> TestWindowController::printView() {
    if (pages <= 0) {
        return nullptr;
    }
    return std::make_unique<PagesView>(pages, refusal);
}

TestAppHooks::TestAppHooks() {
    SetApplicationDelegate(this);
}

TestAppHooks::~TestAppHooks() {
    // Clears the delegate instead of restoring an earlier one, so the lifetimes of two hooks
    // objects must not overlap.
    SetApplicationDelegate(nullptr);
}

void TestAppHooks::allowTabbing(QMainWindow* window) {
    allowedTabbing.append(window);
}

AlertAnswerer::AlertAnswerer(QString buttonTitle, Qt::Key key) : title_(std::move(buttonTitle)), key_(key) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerIfShown(); });
    timer_.start(10);
}

AlertAnswerer::~AlertAnswerer() {
    timer_.stop();
}

void AlertAnswerer::answerIfShown() {
    QWidget* alert = QApplication::activeModalWidget();
    const bool isAlert = qobject_cast<KLAlertController*>(alert) || qobject_cast<QMessageBox*>(alert);
    if (!isAlert || !alert->isVisible() || alert->property("answered").toBool()) {
        return;
    }
    // Marked before anything is pressed: waiting for the focus runs the event loop, where the
    // timer can fire again for the same alert.
    alert->setProperty("answered", true);
    alerts_.append(AlertText(alert));
    if (key_ != Qt::Key_unknown && PressOnAlertButton(alert, title_, key_)) {
        return;
    }
    // A title that no button carries ends in Return too, so an unexpected alert doesn't block the
    // test.
    if (title_.isEmpty() || !ClickAlertButton(alert, title_)) {
        QTest::keyClick(alert, Qt::Key_Return);
    }
}

QString AlertText(QWidget* alert) {
    QStringList texts;
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts.join(QLatin1Char('\n'));
}

bool ClickAlertButton(QWidget* alert, const QString& title) {
    for (QAbstractButton* button : alert->findChildren<QAbstractButton*>()) {
        if (mnemonics::plainText(button->text()) == title) {
            button->click();
            return true;
        }
    }
    return false;
}

bool PressOnAlertButton(QWidget* alert, const QString& title, Qt::Key key) {
    const auto focusIn = [alert] {
        QWidget* focus = QApplication::focusWidget();
        return focus && alert->isAncestorOf(focus) ? focus : nullptr;
    };
    if (!QTest::qWaitFor([&] { return focusIn() != nullptr; }, 5000)) {
        return false;
    }
    // Looks at the widget focused first and at up to seven more reached by Tab, which bounds the
    // search when no button matches.
    for (int step = 0; step < 8; ++step) {
        auto* button = qobject_cast<QAbstractButton*>(focusIn());
        if (button && mnemonics::plainText(button->text()) == title) {
            QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            return true;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return false;
}

void ProcessDeletions() {
    // Ordinary events go first because their handlers may call deleteLater; processEvents doesn't
    // deliver deferred deletions itself, hence the second call.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testing_support
