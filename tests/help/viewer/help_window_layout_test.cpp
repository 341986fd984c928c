// The shipped help laid out in a help window of the default size: every
// topic's end can be scrolled to, boxes close, and table columns hold their
// words at the zooms a reader uses.
#include "foundation/collections/kl_array_cp.h"
#include "foundation/strings/char_types.h"
#include "help/help_settings.h"
#include "help/help_view.h"
#include "help/help_window_controller.h"
#include "help/install_help_viewer.h"
#include "platform/base/platform_types.h"
#include "platform/settings/user_defaults.h"
#include "register/dialogs/register_dialog.h"
#include "text/layout/continuous_layout.h"
#include "text/layout/line_layout.h"
#include "text/layout/table_geometry.h"
#include "text/model/doc_record.h"
#include "text/model/knots.h"
#include "text/model/panes.h"
#include "text/model/properties.h"
#include "text/model/text_store.h"
#include "text/view/lx_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWheelEvent>

#include <utility>
#include <vector>

namespace {

// Opens the help at its first topic and default size for each test. The document and its pane are
// reached through the window, so they are used only while it is open.
class HelpWindowLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // A topic, place, zoom or font saved earlier would change the layout being measured, so
        // these settings go before the help is opened.
        for (const char* key : {kHelpTopicKey, kHelpPositionKey, kHelpOpenTopicsKey, kHelpZoomKey}) {
            KLUserDefaults::standard().remove(QString::fromLatin1(key));
        }
        KLUserDefaults::shared().remove(QString::fromLatin1(kSharedHelpFontKey));
        InstallHelpViewer(SetRegisterHelpHandler);
        KLLumovexHelpWC::displayHelp(0, kNotFound);
        help = KLLumovexHelpWC::builtInHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help->window()));
        // The test's screen is smaller than the window the help is made for.
        help->window()->resize(help->defaultSize());
        QCoreApplication::processEvents();
        doc = help->doc()->lumovexDoc();
    }
    void TearDown() override {
        if (help) {
            help->window()->close();
            // No event loop runs between tests, so a deletion put off by the close is carried out
            // here and the next test does not meet the old window.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    PaneRecord* pane() const { return CurrentPane(doc); }
    DocRange range() const { return DraftPaneRange(doc, pane()); }
    int64_t topicCount() const { return doc->chapterCps->count(); }
    // The repaint draws at once instead of waiting for the event loop, so the cached lines can be
    // read as soon as this returns.
    void show(int64_t topic) {
        help->jumpToTopic(topic, kNotFound, true);
        QCoreApplication::processEvents();
        help->helpView()->repaint();
    }
    // The topic's last cp a reader sees.
    int32_t lastShownCp() const { return VisibleCpCore(doc, pane(), range().end - 1, false, false); }
    // The cached line holding cp; false when no cached line does.
    bool cachedLineOf(int32_t cp, LineCacheEntry* out) const {
        // Line i holds the cps from its own entry up to the next one. With lines starting at 100
        // and 140, cp 139 is in the first and 140 in the second. The entry after the last line
        // gives that line's end.
        const KLArrayCP* lines = pane()->lines;
        for (int64_t i = 0; i < lines->count(); ++i) {
            if (lines->cpAtIndex(i) <= cp && cp < lines->cpAtIndex(i + 1)) {
                *out = DraftEntryAt(lines, i);
                return true;
            }
        }
        return false;
    }
    void pressCtrlEnd() {
        help->helpView()->setFocus();
        QTest::keyClick(help->helpView(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    // Wheel notches down until the topic scrolls no further (a tall line
    // scrolls through by its partial offset).
    void wheelToTheEnd() {
        KLLumovexHelpView* view = help->helpView();
        // No pane starts at cp -1, so the first notch is always sent. After that the loop ends
        // once a notch changes neither the first cp nor the partial offset, or after 400 notches
        // if the view never settles.
        std::pair<int32_t, float> before{-1, 0.0f};
        for (int notch = 0; notch < 400 && std::pair(pane()->firstVisibleCp, pane()->partialOffset) != before;
             ++notch) {
            before = {pane()->firstVisibleCp, pane()->partialOffset};
            const QPointF at(50, 50);
            // An angle of 120 is one notch of a common wheel, and the minus sign turns it towards
            // the user, which scrolls down.
            QWheelEvent down(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &down);
            view->repaint();
        }
    }

    KLLumovexHelpWC* help = nullptr;
    DocRecord* doc = nullptr;
};

TEST_F(HelpWindowLayout, TheLastLineOfEveryTopicIsInViewAtTheEndOfAScroll) {
    const struct {
        bool wheel;  // else Ctrl+End
        double zoom;
    } cases[] = {
        {false, 1.0}, {false, 1.5}, {false, 2.0}, {true, 1.0}, {true, 1.5}, {true, 2.0},
    };
    for (const auto& c : cases) {
        // The zoom stays in force while all the topics are gone through, so it is set once for
        // each case.
        help->performZoom(c.zoom);
        for (int64_t topic = 0; topic < topicCount(); ++topic) {
            SCOPED_TRACE(testing::Message()
                         << (c.wheel ? "wheel" : "Ctrl+End") << " at " << c.zoom << ", topic " << topic);
            show(topic);
            if (c.wheel) {
                wheelToTheEnd();
            } else {
                pressCtrlEnd();
            }
            help->helpView()->repaint();
            LineCacheEntry last;
            // Fails when the scroll stopped too early for the topic's last line to be among those
            // laid out.
            ASSERT_TRUE(cachedLineOf(lastShownCp(), &last)) << "first shown cp " << pane()->firstVisibleCp;
            // The bounds shrink as the zoom grows, in the same units as the line's top: a view 600
            // pixels wide is 300 wide at zoom 2. No scaling is needed. The line's top edge has to
            // be in view, not its whole height.
            const QRectF visible = help->helpView()->bounds();
            EXPECT_GE(last.top, visible.top());
            EXPECT_LT(last.top, visible.bottom());
            EXPECT_GT(last.height, 0.0);
        }
    }
}

TEST_F(HelpWindowLayout, ABoxThatEndsATopicIsDrawnWithItsBottomLine) {
    int boxed = 0;
    for (int64_t topic = 0; topic < topicCount(); ++topic) {
        show(topic);
        // The border is read from the paragraph of the topic's last visible cp; topics that end
        // without a box are skipped. The count of boxed ones keeps the test from passing when
        // there are none.
        PropsRecord record;
        FetchParaProps(doc, pane(), lastShownCp(), nullptr, &record);
        if (record.para.border.kind == kBorderNone) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "topic " << topic);
        ++boxed;
        pressCtrlEnd();
        const QImage image = help->helpView()->grab().toImage();
        LineCacheEntry last;
        ASSERT_TRUE(cachedLineOf(lastShownCp(), &last));
        // The box's bottom line lies on the line's last pixel row, across
        // most of the view.
        const int row = int(last.top + last.height) - 1;
        ASSERT_LT(row, image.height());
        int ruled = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, row);
            // Counts pixels that are dark enough and close to grey. One of 120, 120, 120 counts;
            // one of 200, 40, 40 is dark enough but its red and blue are 160 apart, so it does
            // not.
            ruled += qGray(pixel) < 200 && qAbs(qRed(pixel) - qBlue(pixel)) < 16;
        }
        EXPECT_GT(ruled, image.width() / 2);
    }
    EXPECT_GT(boxed, 0);
}

// The breaks inside words of the cells of the table that starts at cp, in
// the current pane at its width, as "text|text".
std::vector<QString> WordBreaksInTable(DocRecord* doc, PaneRecord* pane, const DocRange& table) {
    // Lays out each cell again, line by line at its column's width, and looks at the characters on
    // both sides of every line end. One cell context serves all the cells.
    std::vector<QString> breaks;
    DraftContext cell(doc, pane, kCellLayout);
    const DocRange shown = DraftPaneRange(doc, pane);
    for (int32_t at = table.start + 1; at < table.end - 1;) {
        KnotRecord row;
        TableProps props;
        // A row that does not end past the current cp would keep the walk in place for ever, so it
        // ends the walk, as does a failed fetch.
        if (!FetchTable(doc, at, nullptr, &row, &props) || row.range.end <= at) {
            break;
        }
        uint32_t rows = 0;
        const uint32_t index = ApproximateRowNumber(table, row.range, props, shown.start, shown.end, &rows);
        const uint32_t columns = TableColumnCount(props);
        std::vector<CellRect> rects(columns);
        std::vector<int32_t> widths(columns);
        CellRect rowRect{0, 0, DraftLayoutWidth(doc, pane) / 12700.0, 0};
        // The row's index and the number of rows found above go in with the layout width; the
        // widths that come out are what each cell's lines are formatted to.
        GetCellRects(props, index, rows, table, row.range, &rowRect, rects.data(), widths.data());
        for (uint32_t column = 0; column < columns; ++column) {
            DocRange text;
            if (IndexAndRangeForCell(&table, row, kNoCp, int32_t(column), &text) < 0) {
                break;
            }
            for (int32_t cp = text.start; cp < text.end;) {
                FormatLine(cp, widths[column], cell.get());
                const int32_t end = cell.get()->endCp;
                // The next line starts where this one ended, so a line that takes in nothing has
                // to stop the cell.
                if (end <= cp) {
                    break;
                }
                // A break counts only between two letters or digits: "Trans|fers" does, while "see
                // |Transfers" does not, as a space comes before it. The end of the cell's text is
                // no break.
                if (end < text.end && IsLetterOrDigit(CharacterAt(doc, end - 1)) &&
                    IsLetterOrDigit(CharacterAt(doc, end))) {
                    // Shows up to 12 characters on each side, kept within the line and the cell:
                    // for a line from 100 to 130 the left part starts at 118.
                    breaks.push_back(
                        RawTextString(doc, std::max(cp, end - 12), end).value_or(QString()) +
                        QLatin1Char('|') +
                        RawTextString(doc, end, std::min(text.end, end + 12)).value_or(QString()));
                }
                cp = end;
            }
        }
        at = row.range.end;
    }
    return breaks;
}

TEST_F(HelpWindowLayout, NoWordOfATableBreaksInsideUpTo200Percent) {
    int tables = 0;
    for (double zoom : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        help->performZoom(zoom);
        for (int64_t topic = 0; topic < topicCount(); ++topic) {
            show(topic);
            const DocRange shown = range();
            // Each cp is tried, but a table is taken only at the cp where it starts, so its other
            // cps do not have it laid out again.
            for (int32_t cp = shown.start; cp < shown.end; ++cp) {
                DocRange table;
                if (!CpIsWithinKnot(doc, cp, kKnotTable, &table) || table.start != cp) {
                    continue;
                }
                ++tables;
                for (const QString& broken : WordBreaksInTable(doc, pane(), table)) {
                    // Adds a failure without ending the test, so one run lists every broken word
                    // at every zoom.
                    ADD_FAILURE() << "zoom " << zoom << ", topic " << topic << ": " << broken.toStdString();
                }
            }
        }
    }
    // The count goes up once per table and zoom; zero would mean that nothing was checked.
    EXPECT_GT(tables, 0);
}

}  // namespace
