// A quit from outside closes, as Cancel would, the application-modal dialogs
// that are shown (with Qt's loop at its first level only a native dialog runs
// such a one, in a loop of its own), and leaves every other window alone.
#include "platform/lifecycle/quit_interruption.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace {

class QuitInterruptionTest : public testing::Test {
  protected:
    void TearDown() override { quit_interruption::reset(); }

    // A shown dialog of the modality, whose answers are counted.
    std::unique_ptr<QDialog> shownDialog(Qt::WindowModality modality, QWidget* parent = nullptr) {
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setWindowModality(modality);
        QObject::connect(dialog.get(), &QDialog::rejected, [this] { ++rejections_; });
        dialog->show();
        return dialog;
    }

    int rejections_ = 0;
};

TEST_F(QuitInterruptionTest, RejectsOnlyTheShownApplicationModalDialogs) {
    QMainWindow window;
    window.show();
    std::unique_ptr<QDialog> applicationModal = shownDialog(Qt::ApplicationModal);
    std::unique_ptr<QDialog> sheet = shownDialog(Qt::WindowModal, &window);
    std::unique_ptr<QDialog> panel = shownDialog(Qt::NonModal);
    std::unique_ptr<QDialog> hidden = shownDialog(Qt::ApplicationModal);
    hidden->hide();
    EXPECT_FALSE(quit_interruption::interrupted());

    quit_interruption::interrupt();

    EXPECT_TRUE(quit_interruption::interrupted());
    EXPECT_EQ(rejections_, 1);
    EXPECT_FALSE(applicationModal->isVisible());
    EXPECT_EQ(applicationModal->result(), QDialog::Rejected);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QuitInterruptionTest, ADialogThatClosesAnotherAsItIsRejectedIsNoTrouble) {
    std::unique_ptr<QDialog> first = shownDialog(Qt::ApplicationModal);
    auto* second = shownDialog(Qt::ApplicationModal).release();
    QPointer<QDialog> watched(second);
    // Whichever is rejected first, the other may be gone by its turn.
    QObject::connect(first.get(), &QDialog::rejected, [second] { delete second; });

    quit_interruption::interrupt();

    EXPECT_FALSE(first->isVisible());
    if (watched) {
        EXPECT_FALSE(watched->isVisible());
        delete watched.data();
    }
}

}  // namespace
