// The text view's flash of the selection on "lxb.flash".
#include "platform/base/notification_center.h"
#include "tests/text/view/shown_document.h"
#include "text/model/find_state.h"
#include "text/model/pane_record.h"
#include "text/view/found_text.h"
#include "text/view/selection_core.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <vector>

using namespace view_testing;

namespace {

// Records, for each paint of the view, the flash rectangle it was drawn with.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(LXDraftView* view) : view_(view) { view->installEventFilter(this); }
    std::vector<QRectF> flashes;

  protected:
    // The filter runs before the view handles the paint, so flashRect is read as this paint will
    // find it; returning false lets the paint go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Paint) {
            flashes.push_back(view_->flashRect());
        }
        return false;
    }

  private:
    LXDraftView* view_;
};

// object says which view is meant; a view with another address leaves the notification alone.
void PostFlash(const void* object) {
    KLNotificationCenter::defaultCenter().post(QString::fromLatin1(kFlashNotification), object);
}

}  // namespace

TEST(DraftViewFlash, TheSelectionFlashesAndTheAreaIsCleanAfter) {
    ShownDocument shown(ParagraphsDocument(20), ViewOfLines(6.5));
    shown.showFrom(ParaCp(0));
    shown.paint();
    SelectCpsCore(shown.doc(), ParaCp(2), ParaCp(2) + 4);
    // The picture with the selection drawn, kept to check that the flash leaves no pixel behind.
    const QImage selected = shown.paint();
    PaintRecorder recorder(shown.view);
    PostFlash(shown.view);
    // Frames were drawn at once, each with the flash; then it is gone.
    ASSERT_GE(recorder.flashes.size(), 2u);
    for (const QRectF& flash : recorder.flashes) {
        EXPECT_FALSE(flash.isEmpty());
        EXPECT_EQ(flash, recorder.flashes.front());
    }
    EXPECT_TRUE(shown.view->flashRect().isEmpty());
    EXPECT_EQ(shown.pane->flashDrawing, 0);
    EXPECT_EQ(shown.paint(), selected);

    // Another object's flash, or a view with no document, does nothing.
    recorder.flashes.clear();
    PostFlash(nullptr);
    // The recorder's address stands for an object that is no view at all.
    PostFlash(&recorder);
    EXPECT_TRUE(recorder.flashes.empty());
    shown.document->documentWillClose();
    PostFlash(shown.view);
    EXPECT_TRUE(recorder.flashes.empty());
}

TEST(DraftViewFlash, ACaretFlashesButASelectionOffTheLinesDoesNot) {
    ShownDocument shown(ParagraphsDocument(40), ViewOfLines(4.5));
    shown.showFrom(ParaCp(0));
    shown.paint();
    PaintRecorder recorder(shown.view);
    SelectCpsCore(shown.doc(), ParaCp(1) + 2, ParaCp(1) + 2);
    PostFlash(shown.view);
    ASSERT_FALSE(recorder.flashes.empty());
    // A caret has no width of its own to flash, so it gets a rectangle 16 wide.
    EXPECT_EQ(recorder.flashes.front().width(), 16);
    recorder.flashes.clear();
    // Paragraph 30 is far below the four and a half lines shown, and the flash does not scroll to
    // it.
    SelectCpsCore(shown.doc(), ParaCp(30), ParaCp(31));
    PostFlash(shown.view);
    EXPECT_TRUE(recorder.flashes.empty());
    EXPECT_TRUE(shown.view->flashRect().isEmpty());
}

TEST(DraftViewFlash, AFoundTextIsBroughtIntoViewAndFlashed) {
    ShownDocument shown(ParagraphsDocument(40), ViewOfLines(4.5));
    shown.showFrom(ParaCp(0));
    shown.paint();
    PaintRecorder recorder(shown.view);
    // The find state is shared by the whole process, so the string and type set here are cleared
    // again at the end.
    FindState& state = FindState::shared();
    state.findType = kFindText;
    state.findOptions = kFindIgnoreCase;
    state.setFindString(QStringLiteral("PARA 0U"));  // paragraph 30, in base 36
    ASSERT_TRUE(shown.document->performFind(true, true));
    EXPECT_EQ(shown.pane->selection.start, ParaCp(30));
    // Seven characters are matched, so the paragraph mark, the eighth, is left out.
    EXPECT_EQ(shown.pane->selection.end, ParaCp(30) + 7);
    // The search has to scroll: with 4.5 lines shown from paragraph 0, a match in paragraph 30 is
    // out of view.
    EXPECT_GT(shown.pane->firstVisibleCp, ParaCp(20));
    ASSERT_FALSE(recorder.flashes.empty());
    EXPECT_FALSE(recorder.flashes.front().isEmpty());
    state.setFindString(std::nullopt);
    state.findType = kFindNothing;
}
