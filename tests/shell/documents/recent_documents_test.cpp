/*
 * Fills a menu from the shared list of recent documents and checks its titles: files that exist
 * show under their own names, the last one noted first, and a path with no file behind it is
 * dropped.
 */
#include "shell/documents/recent_documents.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// What a menu item reads on screen: the toolkit's mnemonic marks taken out.
QStringList ShownTitles(const QMenu& menu) {
    QStringList titles;
    for (const QAction* item : menu.actions()) {
        if (!item->isSeparator()) {
            titles.append(item->iconText());
        }
    }
    return titles;
}

TEST(RecentDocumentsMenu, EachFileReadsAsItsNameWithAmpersandsAndAFileGoneIsLeftOut) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names = {QStringLiteral("R&D.HMpennyroll"), QStringLiteral("&&Home.HMpennyroll"),
                               QStringLiteral("Plain.HMpennyroll")};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    KLRecentDocuments& recents = KLRecentDocuments::sharedInstance();
    recents.clear();
    recents.noteNewRecentDocument(folder.filePath(QStringLiteral("Gone.HMpennyroll")));
    // Noted backwards, since the newest goes to the top: R&D is noted last and so reads first, as
    // in names.
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        recents.noteNewRecentDocument(folder.filePath(*name));
    }
    QMainWindow window;
    QMenu menu;
    recents.fillMenu(&menu, &window);
    EXPECT_EQ(ShownTitles(menu), QStringList(names) << QStringLiteral("Clear Menu"));
    // The list is shared by the whole process, so what was noted here is taken out again.
    recents.clear();
}

}  // namespace
