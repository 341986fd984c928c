/*
 * Keeps the list of recently opened paths in the user defaults and turns it into menu items. The
 * object holds no list of its own: paths() reads the defaults on each call, and
 * noteNewRecentDocument() and clear() both write through store(). fillMenu() only reads, so a
 * vanished file is left out of the menu but keeps its place in the stored list.
 */
#include "shell/documents/recent_documents.h"

#include "foundation/files/path_strings.h"
#include "platform/keys/menu_bar_factory.h"
#include "platform/settings/user_defaults.h"
#include "shell/commands/framework_commands.h"
#include "shell/documents/document_app_hooks.h"
#include "shell/windows/application_windows.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

KLRecentDocuments& KLRecentDocuments::sharedInstance() {
    static KLRecentDocuments* recents = new KLRecentDocuments;
    return *recents;
}

QStringList KLRecentDocuments::paths() const {
    return KLUserDefaults::standard().stringList(QString::fromLatin1(kRecentDocumentsKey));
}

void KLRecentDocuments::noteNewRecentDocument(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    QStringList list = paths();
    // Removed before it is put first: noting c in [a, b, c] gives [c, a, b]. The match is by exact
    // text, so two spellings of one path stay two entries.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaximumCount) {
        list.removeLast();
    }
    store(list);
}

void KLRecentDocuments::clear() {
    store({});
}

void KLRecentDocuments::store(const QStringList& list) {
    const QString key = QString::fromLatin1(kRecentDocumentsKey);
    if (list.isEmpty()) {
        KLUserDefaults::standard().remove(key);
    } else {
        KLUserDefaults::standard().setValue(key, list);
    }
}

void KLRecentDocuments::fillMenu(QMenu* menu, QMainWindow* window) const {
    menu->clear();
    const bool usable = ModalWindow() == nullptr;
    for (const QString& path : paths()) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        QAction* item = menu->addAction(menu_bar_factory::mnemonicEscaped(lastPathComponent(path)));
        item->setToolTip(path);
        item->setEnabled(usable);
        // The path is captured by value because the loop's reference is gone by the time of a
        // click.
        QObject::connect(item, &QAction::triggered, item, [path] {
            if (KLDocumentAppHooks* hooks = DocumentAppHooks()) {
                hooks->openFile(path, true);
            }
        });
    }
    menu->addSeparator();
    menu_bar_factory::addItem(
        menu,
        KLMenuItemSpec::item(QStringLiteral("Clear Menu"),
                             QString::fromLatin1(framework_command::kClearRecentDocuments)),
        window);
}
