/*
 * Tests the window and panel services of the shell: closing shared panels, choosing views to
 * redraw, building and fitting link text, steering a file dialog, revealing files and finding the
 * modal window. The tests drive real Qt widgets and compare the state these end up in. Several
 * look at state of the whole application, such as its top-level widgets or its modal window, so a
 * widget left behind by one test could change the result of another.
 */
#include "shell/controls/link_text.h"
#include "shell/documents/save_panel_folder.h"
#include "shell/services/shared_panels.h"
#include "shell/services/workspace_reveal.h"
#include "shell/windows/application_windows.h"
#include "shell/windows/view_helpers.h"
#include "shell/windows/view_redisplay.h"

#include "tests/support/test_environment.h"
#include "tests/support/url_catcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The || yields a bool, so each window adds 0 or 1. Hidden dialogs count too, because
// topLevelWidgets() lists them as well; a panel that was created but not shown would be noticed.
int PanelCount() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += qobject_cast<QFontDialog*>(window) || qobject_cast<QColorDialog*>(window);
    }
    return count;
}

TEST(ClosePanels, MakesNoPanelsThatDoNotExist) {
    ClosePanels();
    EXPECT_EQ(PanelCount(), 0);
}

// Both counters are connected before the panels close, and the font and colour are changed only
// afterwards. Counts of 0 therefore show that the connections are gone, not just that the dialogs
// are hidden.
TEST(ClosePanels, HidesOpenPanelsAndCutsTheirReceivers) {
    QFontDialog fonts;
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    int fontChanges = 0;
    int colourChanges = 0;
    QObject::connect(&fonts, &QFontDialog::currentFontChanged, [&] { ++fontChanges; });
    QObject::connect(&colours, &QColorDialog::currentColorChanged, [&] { ++colourChanges; });
    fonts.show();
    colours.show();
    ClosePanels();
    EXPECT_FALSE(fonts.isVisible());
    EXPECT_FALSE(colours.isVisible());
    QFont other = fonts.currentFont();
    other.setPointSize(other.pointSize() + 7);
    fonts.setCurrentFont(other);
    // Picks whichever colour is not current, since setting the same one again would emit no signal
    // even with the receiver connected.
    colours.setCurrentColor(colours.currentColor() == Qt::red ? Qt::blue : Qt::red);
    EXPECT_EQ(fontChanges, 0);
    EXPECT_EQ(colourChanges, 0);
}

// Differs from the dialog in the test above by its modality, which is what makes ClosePanels()
// leave it open.
TEST(ClosePanels, LeavesAModalColourChoiceAlone) {
    QColorDialog modal;
    modal.setOption(QColorDialog::DontUseNativeDialog);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ClosePanels();
    EXPECT_TRUE(modal.isVisible());
}

// A plain widget is listed along with its children, while a control is listed without them: group
// brings in inGroup and field, but button does not bring in insideButton.
TEST(RedisplaySubviewsOfView, DoesNotDescendIntoControls) {
    QWidget content;
    auto* group = new QWidget(&content);
    auto* inGroup = new QWidget(group);
    auto* button = new QPushButton(QStringLiteral("OK"), &content);
    auto* insideButton = new QWidget(button);
    auto* field = new QLineEdit(group);
    const QList<QWidget*> marked = ViewsToRedisplay(&content);
    EXPECT_TRUE(marked.contains(&content));
    EXPECT_TRUE(marked.contains(group));
    EXPECT_TRUE(marked.contains(inGroup));
    EXPECT_TRUE(marked.contains(button));
    EXPECT_TRUE(marked.contains(field));
    EXPECT_FALSE(marked.contains(insideButton));
    // Covers whatever child widgets QLineEdit makes for itself; with none, the loop checks
    // nothing.
    for (QWidget* child : field->findChildren<QWidget*>()) {
        EXPECT_FALSE(marked.contains(child));
    }
    content.show();
    RedisplaySubviewsOfView(&content);  // marks without painting at once
    // A null view is accepted and gives an empty list.
    EXPECT_TRUE(ViewsToRedisplay(nullptr).isEmpty());
}

TEST(LinkText, IsOneUnderlinedLinkWithATrailingBlank) {
    const QTextDocumentFragment link = LinkText(QStringLiteral("https://example.org/donate/"),
                                                QStringLiteral("example.org"), Qt::AlignHCenter, false);
    QTextDocument document;
    QTextCursor(&document).insertFragment(link);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("example.org "));
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor, so position 3 reads the format of
    // the "a" in "example", well inside the link.
    cursor.setPosition(3);
    const QTextCharFormat format = cursor.charFormat();
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_TRUE(format.isAnchor());
    EXPECT_EQ(format.anchorHref(), QStringLiteral("https://example.org/donate/"));
    EXPECT_EQ(format.foreground().color(), QGuiApplication::palette().color(QPalette::Link));
    EXPECT_TRUE(document.begin().blockFormat().nonBreakableLines());
    // The mask drops the vertical alignment bits, so only the horizontal part is compared.
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QSizeF regular = LinkTextSize(link);
    // The visible text is the same as in the first link, so the narrower width comes from the
    // small variant and not from the different address, which is not displayed.
    const QSizeF small = LinkTextSize(
        LinkText(QStringLiteral("https://example.org/"), QStringLiteral("example.org"), Qt::AlignLeft, true));
    EXPECT_LT(small.width(), regular.width());
    EXPECT_GT(regular.height(), 0);
}

// The width is the link's plus 4, rounded up: 96.3 + 4 = 100.3 gives 101. Centring moves x by half
// the spare width, (200 - 101) / 2 = 49.5. The height shrinks from 50 to 17 while the top stays at
// 40.
TEST(LinkText, ScrollFrameFitsTheLinkAndKeepsItsTopAndMiddle) {
    const QRectF frame(30, 40, 200, 50);
    const QRectF centred = LinkScrollFrame(frame, QSizeF(96.3, 17), true);
    EXPECT_DOUBLE_EQ(centred.width(), 101);
    EXPECT_DOUBLE_EQ(centred.height(), 17);
    EXPECT_DOUBLE_EQ(centred.x(), 30 + 49.5);
    EXPECT_DOUBLE_EQ(centred.y(), 40);
    const QRectF left = LinkScrollFrame(frame, QSizeF(96.3, 17), false);
    EXPECT_DOUBLE_EQ(left.x(), 30);
    EXPECT_DOUBLE_EQ(left.width(), 101);
}

TEST(LinkText, ShownLinkFitsItsAdjustedView) {
    QWidget window;
    auto* view = new QTextBrowser(&window);
    view->setGeometry(20, 20, 300, 60);
    const QTextDocumentFragment link =
        LinkText(QStringLiteral("https://example.org/"), QStringLiteral("example.org"), Qt::AlignLeft, false);
    ShowLinkText(view, link);
    AdjustScrollViewForLink(view, link, true);
    const QSizeF size = LinkTextSize(link);
    EXPECT_EQ(view->height(), qRound(size.height()));
    EXPECT_EQ(view->width(), static_cast<int>(std::ceil(size.width() + 4)));
    EXPECT_EQ(view->y(), 20);
    window.show();
    QCoreApplication::processEvents();
    // The view's height was rounded to a whole number and may be up to half a point less than the
    // document needs, hence the 0.5.
    EXPECT_LE(view->document()->size().height(), view->viewport()->height() + 0.5);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("example.org "));

    QWidget lonely;  // not in any scroll view: nothing to fit
    AdjustScrollViewForLink(&lonely, link, true);
    // Compares with a fresh widget's size, so the check does not depend on Qt's default.
    EXPECT_EQ(lonely.size(), QWidget().size());
}

// The label is what gets passed in, but the enclosing scroll area is what gets resized.
TEST(LinkText, LabelInsideAScrollAreaFitsTheScrollArea) {
    QScrollArea area;
    area.setGeometry(0, 0, 240, 80);
    auto* label = new QLabel(QStringLiteral("x"));
    area.setWidget(label);
    const QTextDocumentFragment link =
        LinkText(QStringLiteral("https://example.org/"), QStringLiteral("example.org"), Qt::AlignLeft, false);
    AdjustScrollViewForLink(label, link, false);
    EXPECT_EQ(area.width(), static_cast<int>(std::ceil(LinkTextSize(link).width() + 4)));
}

TEST(JumpToFolder, PointsThePanelAtTheFolderOfAPath) {
    const QString folder = testing_support::TestHome() + QStringLiteral("/Registers");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Home.HMpennyroll");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(file).open(QIODevice::WriteOnly);
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setDirectory(QDir::tempPath());
    JumpToFolder(&panel, file);
    EXPECT_EQ(panel.directory().absolutePath(), folder);
    // Moves the panel away again, so that the next check cannot pass on the folder set by the
    // previous call.
    panel.setDirectory(QDir::tempPath());
    JumpToFolder(&panel, folder);
    EXPECT_EQ(panel.directory().absolutePath(), folder);
    JumpToFolder(&panel, folder + QStringLiteral("/missing"));
    JumpToFolder(&panel, std::nullopt);
    // Neither the missing path nor nullopt has taken the panel away from folder.
    EXPECT_EQ(panel.directory().absolutePath(), folder);
}

TEST(ViewHelpers, NullStringShowsAnEmptyField) {
    QLabel label(QStringLiteral("old"));
    QLineEdit edit(QStringLiteral("old"));
    SetString(&label, QString());
    SetString(&edit, QString());
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(edit.text().isEmpty());
    SetString(&label, QStringLiteral("Pennyroll"));
    EXPECT_EQ(label.text(), QStringLiteral("Pennyroll"));
    // The cast says which widget type is meant, which a bare nullptr cannot. There is no
    // expectation here: the test passes if the call returns.
    SetString(static_cast<QLabel*>(nullptr), QStringLiteral("ignored"));
}

// A null view and one that was never shown both give (0, 0). For the child, its place in the
// window is added first: (10, 20) + (1, 2) = (11, 22).
TEST(ViewHelpers, PointToScreen) {
    QWidget unshown;
    EXPECT_EQ(ConvertPointToScreen(&unshown, QPointF(5, 5)), QPointF(0, 0));
    EXPECT_EQ(ConvertPointToScreen(nullptr, QPointF(5, 5)), QPointF(0, 0));
    QWidget window;
    window.setGeometry(100, 120, 200, 100);
    auto* child = new QWidget(&window);
    child->setGeometry(10, 20, 50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The expected value comes from the window itself, so the test holds even if the window
    // manager did not place it at (100, 120).
    EXPECT_EQ(ConvertPointToScreen(child, QPointF(1, 2)), QPointF(window.mapToGlobal(QPoint(11, 22))));
}

TEST(ShowInFinder, NoPathOrMissingFileAnswersNo) {
    EXPECT_FALSE(ShowInFinder(std::nullopt));
    EXPECT_FALSE(ShowInFinder(testing_support::TestHome() + QStringLiteral("/no such file")));
}

// The folder that holds the item opens when no file manager can select it,
// for a package (a folder) as for a file.
TEST(ShowInFinder, WithoutAFileManagerTheFolderThatHoldsTheItemOpens) {
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Pennyroll Help.HMpenna"));
    ASSERT_TRUE(QDir().mkpath(package));
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    for (const QString& path : {package, file}) {
        // A new catcher for each path starts with an empty list, so the count of 1 below concerns
        // this path alone.
        testing_support::UrlCatcher catcher(QStringLiteral("file"));
        const bool shown = ShowInFinder(path);
        // Success without a caught address means a file manager took the request, so the fallback
        // cannot be observed and the whole test is skipped.
        if (shown && catcher.urls.isEmpty()) {
            GTEST_SKIP() << "a file manager of this desktop selected it";
        }
        EXPECT_TRUE(shown);
        ASSERT_EQ(catcher.urls.size(), 1) << path.toStdString();
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QFileInfo(catcher.urls.front().toLocalFile()).canonicalFilePath().toStdString(),
                  QFileInfo(folder.path()).canonicalFilePath().toStdString())
            << path.toStdString();
    }
}

TEST(ApplicationWindows, ApplicationModalWindowIsTheModalWindow) {
    EXPECT_EQ(ModalWindow(), nullptr);
    QWidget main;
    main.show();
    main.activateWindow();
    // Activation arrives through the window system after the call returns, so MainWindow() is
    // asked only once it has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(MainWindow(), &main);
    EXPECT_EQ(AttachedSheet(&main), nullptr);
    QDialog find;
    find.setWindowModality(Qt::ApplicationModal);
    find.show();
    EXPECT_EQ(ModalWindow(), &find);
    // Hiding the dialog is enough to end its modal state; it need not be destroyed.
    find.hide();
    EXPECT_EQ(ModalWindow(), nullptr);
}

}  // namespace
