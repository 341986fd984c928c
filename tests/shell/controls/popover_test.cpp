/*
 * Opens real popovers, closes them in several ways (a close-all call, a press outside, Escape) and
 * checks what remains. The fixture counts close-all notifications and builds a popover with its
 * controller over a visible anchor. The number of registered controllers and the last closing
 * event are read through static functions, so tests share them. Deletion is deferred, so closed
 * objects are examined first and flushed afterwards.
 */
#include "shell/controls/popover_base_vc.h"

#include "platform/base/notification_center.h"
#include "platform/base/notification_names.h"
#include "shell/controls/popover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {

struct CountingDependent : KLPopoverDependent {
    int told = 0;
    void popoverWillClose() override { ++told; }
};

class PopoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture's address is the observer key, so TearDown can remove this registration;
        // left in place, the callback would write to a destroyed fixture.
        KLNotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(notification::kClosePopovers), nullptr,
            [this](const KLNotification&) { ++posts; });
        anchor.resize(300, 200);
        anchor.show();
    }
    void TearDown() override { KLNotificationCenter::defaultCenter().removeObserver(this); }

    // A controller owned by nobody but the popover that shows it.
    KLPopover* Open(KLPopoverBaseVC* controller) {
        controller->setView(new QLabel(QStringLiteral("Details")));
        auto* popover = new KLPopover(&anchor);
        popover->setContentViewController(controller);
        popover->setDelegate(controller);
        controller->setPopover(popover);
        popover->showRelativeTo(QRect(10, 10, 40, 20), &anchor);
        return popover;
    }
    // Deferred deletions wait for control to return to the event loop, which does not happen
    // inside a test body, so they are sent by hand.
    static void FinishTurn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    int posts = 0;
    QWidget anchor;
};

TEST_F(PopoverTest, ClosingAllWithNoneOpenPostsNothing) {
    KLPopoverBaseVC::closePopovers();
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(KLPopoverBaseVC::arePopoversRegistered());
}

TEST_F(PopoverTest, ClosePopoversClosesTheOpenOneOnce) {
    CountingDependent dependent;
    // QPointers turn null on deletion, so the checks after FinishTurn can tell that both objects
    // are gone.
    QPointer<KLPopoverBaseVC> controller = new KLPopoverBaseVC;
    controller->setDependent(&dependent);
    QPointer<KLPopover> popover = Open(controller);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(KLPopoverBaseVC::popoverCount(), 1u);

    KLPopoverBaseVC::closePopovers();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(dependent.told, 1);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(KLPopoverBaseVC::popoverCount(), 0u);
    ASSERT_FALSE(controller.isNull());  // alive until the current event is done
    EXPECT_EQ(controller->popover(), nullptr);
    EXPECT_EQ(popover->contentViewController(), nullptr);
    FinishTurn();
    EXPECT_TRUE(popover.isNull());
    EXPECT_TRUE(controller.isNull());

    KLPopoverBaseVC::closePopovers();
    EXPECT_EQ(posts, 1);
}

TEST_F(PopoverTest, ClickOutsideClosesAndIsRememberedForOneTurn) {
    auto* controller = new KLPopoverBaseVC;
    QPointer<KLPopover> popover = Open(controller);
    // The point lies above and left of the popover's own origin, so the press falls outside it.
    QTest::mouseClick(popover, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_FALSE(popover->isVisible());
    const QEvent* closing = KLPopoverBaseVC::lastCloseEvent();
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->type(), QEvent::MouseButtonPress);
    // One pass of the event loop makes the remembered event null again, so its type has to be read
    // before this.
    QCoreApplication::processEvents();
    EXPECT_EQ(KLPopoverBaseVC::lastCloseEvent(), nullptr);
}

TEST_F(PopoverTest, ControllerWithAnotherOwnerOutlivesItsPopoverAndIsNotCountedAgain) {
    KLPopoverBaseVC owned;
    owned.setParent(&anchor);  // someone else keeps it
    QPointer<KLPopover> first = Open(&owned);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(KLPopoverBaseVC::popoverCount(), 0u);
    FinishTurn();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(owned.view(), nullptr);

    auto* second = new KLPopover(&anchor);
    second->setContentViewController(&owned);
    second->setDelegate(&owned);
    owned.setPopover(second);
    second->showRelativeTo(QRect(0, 0, 10, 10), &anchor);
    // The first close took the controller off the register and showing it again does not put it
    // back, so the close-all call below leaves this popover open.
    EXPECT_EQ(KLPopoverBaseVC::popoverCount(), 0u);
    KLPopoverBaseVC::closePopovers();
    EXPECT_TRUE(second->isVisible());  // no longer hears "kl.86popovers"
    second->close();
    owned.setParent(nullptr);
}

TEST_F(PopoverTest, NewControllerForgetsTheLastCloseEvent) {
    auto* controller = new KLPopoverBaseVC;
    KLPopover* popover = Open(controller);
    QTest::mouseClick(popover, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    ASSERT_NE(KLPopoverBaseVC::lastCloseEvent(), nullptr);
    // Construction registers a controller and resets the last closing event; the first controller
    // left the register when its popover closed.
    KLPopoverBaseVC another;
    EXPECT_EQ(KLPopoverBaseVC::lastCloseEvent(), nullptr);
    EXPECT_TRUE(KLPopoverBaseVC::arePopoversRegistered());  // never shown, still counted
}

}  // namespace
