// An untitled tab nobody typed in is where the next file opens; a file that
// can't be read (empty, cut short, a folder, missing) is refused and the tab
// stays as it was, still there for the next file.

#include "tests/register/app/window_tabs_test_support.h"
#include "tests/support/event_waits.h"

#include <QDir>

namespace register_testing {
namespace {

enum class Kind { File, Folder, Missing };

struct FailedFile {
    const char* what;
    Kind kind;
    // Of a file: how many of the sample register's bytes it holds.
    qsizetype bytes;
};

constexpr qsizetype kHalf = -1;

class FailedOpenTest : public WindowTabsTest {
  protected:
    QString make(const FailedFile& failed) {
        const QString path =
            folder.filePath(QString::fromLatin1(failed.what) + QStringLiteral(".HMpennyroll"));
        if (failed.kind == Kind::Folder) {
            EXPECT_TRUE(QDir().mkpath(path));
        } else if (failed.kind == Kind::File) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray sample =
                ReadBytes(testing_support::FixturePath(QStringLiteral("household.HMpennyroll")));
            file.write(sample.left(failed.bytes == kHalf ? sample.size() / 2 : failed.bytes));
        }
        return path;
    }
};

TEST_F(FailedOpenTest, AnUntitledTabStaysWhenAFileFailsToOpen) {
    const FailedFile cases[] = {
        {"an empty file", Kind::File, 0},
        {"a file cut short", Kind::File, kHalf},
        {"a folder", Kind::Folder, 0},
        {"a missing file", Kind::Missing, 0},
    };
    paths.append(copyOfFixture(QStringLiteral("A")));
    ASSERT_TRUE(app->openFile(paths.back(), true));
    Settle();
    QMainWindow* fileTab = app->windowForFile(paths.back());
    ASSERT_NE(fileTab, nullptr);
    ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == fileTab; }));
    QTest::keyClick(fileTab->windowHandle(), Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier);
    Settle();
    const QList<QMainWindow*> tabs = window_tabbing::tabbedWindows(fileTab);
    ASSERT_EQ(tabs.size(), 2);
    QMainWindow* untitled = tabs.back();
    PRWindowController* blank = controllerOf(untitled);
    ASSERT_NE(blank, nullptr);
    ASSERT_EQ(blank->miniwindowTitle(), QStringLiteral("Untitled"));
    ASSERT_TRUE(testing_support::Eventually([&] { return QApplication::activeWindow() == untitled; }));

    for (const FailedFile& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = make(c);
        alerts.alerts.clear();
        EXPECT_FALSE(app->openFile(path, true));
        Settle();
        EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Can't open file.")});
        ASSERT_EQ(window_tabbing::tabbedWindows(fileTab), tabs) << "both tabs are there";
        EXPECT_EQ(shownWindows(), QList<QMainWindow*>{untitled});
        EXPECT_EQ(controllerOf(untitled), blank);
        EXPECT_EQ(blank->miniwindowTitle(), QStringLiteral("Untitled"));
        EXPECT_TRUE(blank->document()->filePath().isEmpty());
        EXPECT_FALSE(blank->document()->isDirty());
        EXPECT_TRUE(blank->document()->displayTrans().isEmpty());
    }

    // The tab is still blank: a file that opens takes it.
    paths.append(copyOfFixture(QStringLiteral("B")));
    ASSERT_TRUE(app->openFile(paths.back(), true));
    Settle();
    EXPECT_EQ(window_tabbing::tabbedWindows(fileTab), tabs);
    EXPECT_EQ(app->windowForFile(paths.back()), untitled);
    EXPECT_FALSE(blank->document()->displayTrans().isEmpty());
}

}  // namespace
}  // namespace register_testing
