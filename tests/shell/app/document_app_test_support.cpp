/*
 * Supplies a small note application for launch tests: plain-text documents, their windows and a
 * delegate that records calls in `hooks`. Launch() starts the application with that delegate,
 * whose open functions create a controller, have its document load the file or recovery copy, and
 * then show or close the window. The text field holds the note's text; the controller connects it
 * to the document's dirty state, so loading and typing both pass through the same signal. The
 * remaining helpers find and close windows and read or write files for a test's setup and checks.
 */
#include "tests/shell/app/document_app_test_support.h"

#include "foundation/files/file_locator.h"
#include "foundation/files/path_strings.h"
#include "platform/settings/user_defaults.h"
#include "shell/app/document_application.h"
#include "shell/documents/print_view.h"
#include "shell/documents/window_tab_manager.h"
#include "tests/shell/documents/document_test_support.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>

#include <cerrno>
#include <optional>

namespace testing_support {
namespace {

class OnePageView : public KLPrintView {
  public:
    int pageCount(QPrinter&) override { return 1; }
    void drawPage(QPainter& painter, QPrinter&, int) override { painter.drawText(QPointF(20, 40), "Note"); }
};

}  // namespace

namespace {

// The note's text; nothing when the file can't be read or is damaged.
std::optional<QString> NoteText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    // The prefix is compared byte for byte, so "damaged by rain" is refused and "Damaged" is read.
    // An empty file gives an empty string, which counts as read.
    return text.startsWith("damaged") ? std::nullopt : std::optional<QString>(QString::fromUtf8(text));
}

// The window of a note that loaded, shown; one that did not goes.
QMainWindow* ShownIfLoaded(NoteWindowController& controller, bool loaded, const QString& tabIdentifier) {
    if (!loaded) {
        // The callers pass a controller made with `new` and keep no pointer after this call, so a
        // failed load has to end its window here.
        controller.closeWindow();
        return nullptr;
    }
    KLWindowTabManager::sharedInstance().setTabIdentifier(tabIdentifier, controller.window());
    controller.window()->show();
    return controller.window();
}

}  // namespace

bool NoteDocument::loadNativeFile(const QString& path) {
    const std::optional<QString> text = NoteText(path);
    if (!text) {
        return false;
    }
    editor->setPlainText(*text);
    // Must follow setPlainText: that emits textChanged, whose handler marks the note dirty, and a
    // file just loaded has no changes.
    setDirty(false);
    return KLDocument::loadNativeFile(path);
}

bool NoteDocument::readRecoveredContents(const QString& path, QString* reason) {
    const std::optional<QString> text = NoteText(path);
    if (!text) {
        *reason = QStringLiteral("It is damaged.");
        return false;
    }
    // The dirty mark that textChanged sets is left standing here: recovered text counts as
    // unsaved.
    editor->setPlainText(*text);
    return true;
}

bool NoteDocument::saveCore(const QString& path, bool, KLError* error) {
    QFile file(path);
    const QByteArray text = editor->toPlainText().toUtf8();
    // QFile may fail without setting errno; clearing it keeps an earlier call's value from being
    // told as the reason, and EACCES is used when it is still 0.
    errno = 0;
    // A short write is a failure too: with 65,536 of 262,149 bytes written the sizes differ.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        // The system's reason where it gave one: a full disk is told as such.
        *error = KLError::fromErrno(errno != 0 ? errno : EACCES);
        return false;
    }
    return true;
}

NoteWindowController::NoteWindowController() : KLDocumentWC(std::make_unique<NoteDocument>()) {
    auto* text = new QPlainTextEdit;
    note()->editor = text;
    window()->setCentralWidget(text);
    window()->resize(400, 300);
    QObject::connect(text, &QPlainTextEdit::textChanged, this, [this] {
        note()->setDirty(true);
        window()->setWindowModified(true);
    });
}

std::unique_ptr<KLPrintView> NoteWindowController::printView() {
    return std::make_unique<OnePageView>();
}

NoteAppDelegate::NoteAppDelegate() {
    // Takes the place of ending the process, so a test can quit the application, count it in
    // `terminations` and launch again.
    quitCoordinator().setTerminator([this] {
        hooks << "terminated";
        ++terminations;
    });
}

QString NoteAppDelegate::reopenFilesKey() const {
    hooks << "reopenFilesKey";
    return useReopenKey ? QString::fromLatin1(kReopenKey) : QString();
}

bool NoteAppDelegate::shouldOpenAfterLaunch(const QString& path) {
    hooks << "shouldOpenAfterLaunch:" + lastPathComponent(path);
    return !refuseQueuing;
}

QMainWindow* NoteAppDelegate::openFileWithTabIdentifier(const QString& path, const QString& tabIdentifier) {
    hooks << "openFile:" + lastPathComponent(path);
    auto* controller = new NoteWindowController;
    return ShownIfLoaded(*controller, controller->doc()->loadNativeFile(path), tabIdentifier);
}

QMainWindow* NoteAppDelegate::openUntitled(const QString& tabIdentifier) {
    hooks << "openUntitled";
    auto* controller = new NoteWindowController;
    controller->doc()->setWindowTitle();
    KLWindowTabManager::sharedInstance().setTabIdentifier(tabIdentifier, controller->window());
    controller->window()->show();
    return controller->window();
}

QMainWindow* NoteAppDelegate::openRecoveredCopy(const RecoveryCopy& copy, const QString& filePath,
                                                const QString& tabIdentifier, QString* reason) {
    hooks << "openRecovered:" + lastPathComponent(filePath);
    auto* controller = new NoteWindowController;
    return ShownIfLoaded(*controller, controller->doc()->loadRecoveryCopy(copy, filePath, reason),
                         tabIdentifier);
}

bool NoteAppDelegate::saveWorkspace() {
    hooks << "saveWorkspace";
    return true;
}

bool NoteAppDelegate::rememberShoeboxFile(const QString& path) {
    hooks << "rememberShoeboxFile:" + lastPathComponent(path);
    return rememberShoebox;
}

void Launch(NoteAppDelegate& delegate, const QStringList& paths) {
    StartDocumentApplication(delegate, paths, nullptr);
    // One pass over the events already waiting; what the launch brings up later has to be waited
    // for by the test.
    QCoreApplication::processEvents();
}

QList<NoteWindowController*> OpenNotes() {
    QList<NoteWindowController*> notes;
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        if (auto* note = dynamic_cast<NoteWindowController*>(controller)) {
            notes.append(note);
        }
    }
    return notes;
}

NoteWindowController* NoteOfFile(const QString& path) {
    for (NoteWindowController* note : OpenNotes()) {
        // Paths are compared as text, so the caller has to spell the file as the document does.
        if (note->filePath() == path) {
            return note;
        }
    }
    return nullptr;
}

void CloseAllWindows() {
    for (KLDocumentWC* controller : KLDocumentWC::openControllers()) {
        controller->closeWindow();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->close();
    }
    ProcessDeletions();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    // A file that can't be opened and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFileBytes(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(contents);
    }
}

QStringList ReopenListNames(const QString& key) {
    QStringList names;
    for (const QString& archive : KLUserDefaults::standard().stringList(key)) {
        std::unique_ptr<KLFileLocator> locator = KLFileLocator::createWithArchive(archive);
        // An archive that gives no locator keeps its place in the list as "?".
        names << (locator ? lastPathComponent(locator->path()) : QStringLiteral("?"));
    }
    return names;
}

}  // namespace testing_support
