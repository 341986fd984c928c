/*
 * Runs KLAppUpdater::HandOverDownload on small real files in a temporary directory and checks
 * which file URLs reach a UrlCatcher. The catcher must exist before the call, since its list is
 * the evidence both tests read afterwards.
 */
#include "tests/support/url_catcher.h"
#include "updates/app_updater.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString MakeFile(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("package");
    return path;
}

TEST(HandOverDownloadTest, APackageIsShownAndOpenedWithTheInstaller) {
    QTemporaryDir dir;
    const QString path = MakeFile(dir, QStringLiteral("pennyroll_300.deb"));
    testing_support::UrlCatcher catcher(QStringLiteral("file"));
    EXPECT_TRUE(KLAppUpdater::HandOverDownload(path));
    // Without a file manager on the session bus the folder is opened instead.
    ASSERT_FALSE(catcher.urls.isEmpty());
    EXPECT_EQ(catcher.urls.last(), QUrl::fromLocalFile(path));
    // A single URL is the package itself. With more, the first must be the folder, so showing
    // comes before opening.
    EXPECT_TRUE(catcher.urls.size() == 1 || catcher.urls.first() == QUrl::fromLocalFile(dir.path()));
}

TEST(HandOverDownloadTest, AnArchiveIsOnlyShown) {
    QTemporaryDir dir;
    const QString path = MakeFile(dir, QStringLiteral("pennyroll_300.zip"));
    testing_support::UrlCatcher catcher(QStringLiteral("file"));
    EXPECT_TRUE(KLAppUpdater::HandOverDownload(path));
    // An empty list passes too, because showing the file need not produce a URL here.
    for (const QUrl& url : catcher.urls) {
        EXPECT_NE(url, QUrl::fromLocalFile(path));
    }
}

}  // namespace
