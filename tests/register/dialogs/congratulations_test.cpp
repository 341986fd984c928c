/*
 * Checks how a picture and a line of text are drawn from a folder to celebrate a finished
 * reconciliation, and what is shown when there is nothing to draw from. The fixture's tests fill a
 * temporary folder and pass in their own picker, so the choice is not left to chance. The later
 * tests use the real folder under the test home, which has to be missing for the plain alert to
 * appear; the test that makes it removes it again.
 */
#include "tests/register/model/register_test_support.h"

#include "register/dialogs/congratulations_dialog.h"
#include "shell/images/kl_image.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using register_testing::AlertRecorder;

namespace {

// The writing helpers are public because the lambdas in the case table call them through a
// reference to this class, which protected access would not allow from a test derived from it.
class CongratulationsTest : public ::testing::Test {
  public:
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // Writes JPEG data whatever the name says, so a file named c.png is a good picture that can be
    // passed over only for its name.
    void writePicture(const QString& name, QSize size = QSize(40, 30)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(path(name), "JPG"));
    }

    void writeText(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Chooses with a picker that notes the count it is given and answers pick, held to the last
    // index: 99 out of 2 gives 1.
    std::optional<CongratulationsChoice> choose(uint32_t pick = 0) {
        counts_.clear();
        return ChooseCongratulations(folder_.path(), [this, pick](uint32_t count) {
            counts_.push_back(count);
            return std::min(pick, count - 1);
        });
    }

    QTemporaryDir folder_;
    // The counts the picker was asked about in the latest choice, in order: pictures first, then
    // messages.
    std::vector<uint32_t> counts_;
};

TEST_F(CongratulationsTest, PicksAPictureAndALine) {
    writePicture(QStringLiteral("a.jpg"));
    writePicture(QStringLiteral("b.JPG"), QSize(20, 10));
    writePicture(QStringLiteral("c.png"));
    writeText(QStringLiteral("Congratulations.txt"), "Well done!\nBalanced to the cent.\nNice work.");
    const std::optional<CongratulationsChoice> choice = choose(1);
    ASSERT_TRUE(choice.has_value());
    // b.JPG counts despite its capitals and c.png does not. Pick 1 then means the second of both
    // lists: b.JPG, 20 by 10, and the middle line.
    EXPECT_EQ(counts_, (std::vector<uint32_t>{2, 3})) << "two jpg pictures, three messages";
    EXPECT_EQ(choice->message, QStringLiteral("Balanced to the cent."));
    ASSERT_TRUE(choice->image);
    EXPECT_EQ(choice->image->size(), QSizeF(20, 10)) << "the second picture by name";
}

TEST_F(CongratulationsTest, ALineBreakAtTheEndIsNoEmptyMessage) {
    writePicture(QStringLiteral("a.jpg"));
    // Three line ends but two messages: the blank line between and the end of the text add none,
    // and the carriage return is not kept in the first message.
    writeText(QStringLiteral("Congratulations.txt"), "Well done!\r\n\nNice work.\n");
    const std::optional<CongratulationsChoice> choice = choose(99);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(counts_.back(), 2u);
    EXPECT_EQ(choice->message, QStringLiteral("Nice work."));
    EXPECT_EQ(choose(0)->message, QStringLiteral("Well done!"));
}

TEST_F(CongratulationsTest, NothingToShowGivesNoChoice) {
    struct Case {
        const char* what;
        std::function<void(CongratulationsTest&)> fill;
    } cases[] = {
        {"an empty folder", [](CongratulationsTest&) {}},
        {"no text file", [](CongratulationsTest& t) { t.writePicture(QStringLiteral("a.jpg")); }},
        {"no picture",
         [](CongratulationsTest& t) { t.writeText(QStringLiteral("Congratulations.txt"), "Well done!"); }},
        {"a picture that does not load",
         [](CongratulationsTest& t) {
             t.writeText(QStringLiteral("a.jpg"), "not a picture");
             t.writeText(QStringLiteral("Congratulations.txt"), "Well done!");
         }},
        {"only blank lines",
         [](CongratulationsTest& t) {
             t.writePicture(QStringLiteral("a.jpg"));
             t.writeText(QStringLiteral("Congratulations.txt"), "\n  \n");
         }},
        {"text that is not UTF-8",
         [](CongratulationsTest& t) {
             t.writePicture(QStringLiteral("a.jpg"));
             // The byte e9 opens a longer sequence in UTF-8, and a line break cannot continue it,
             // so the text cannot be decoded.
             t.writeText(QStringLiteral("Congratulations.txt"), "Bien jou\xe9\n");
         }},
    };
    // The cases share one folder, as the fixture is built once for the whole test, so the files of
    // the case before are removed first.
    for (const Case& c : cases) {
        for (const QString& name : QDir(folder_.path()).entryList(QDir::Files)) {
            QFile::remove(path(name));
        }
        c.fill(*this);
        EXPECT_FALSE(choose().has_value()) << c.what;
    }
    EXPECT_FALSE(ChooseCongratulations(path(QStringLiteral("missing")), [](uint32_t) { return 0u; }));
}

TEST(CongratulationsFolder, LiesInTheMakersApplicationSupportFolder) {
    EXPECT_EQ(CongratulationsFolder(),
              QDir(testing_support::TestHome())
                  .filePath(QStringLiteral(".local/share/Harrowmint/Pennyroll Reconciliation Data")));
    EXPECT_FALSE(QDir(CongratulationsFolder()).exists()) << "the folder is the user's to make";
}

TEST(GiveCongratulations, WithoutTheUsersFolderAPlainAlert) {
    AlertRecorder alerts;
    PRCongratulationsDialog::giveCongratulations();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, QStringLiteral("Reconciliation complete."));
    EXPECT_EQ(alerts.alerts[0].moreInfo,
              QStringLiteral("Your account has been successfully reconciled with the bank statement."));
}

TEST(GiveCongratulations, ShowsThePictureAndTheMessageUntilOK) {
    AlertRecorder alerts;
    const QString folder = CongratulationsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("big.jpg")), "JPG"));
    QFile text(QDir(folder).filePath(QStringLiteral("Congratulations.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Balanced!\n");
    // Closed so that the text is on disk before the dialog's code reads it.
    text.close();

    QString shownMessage;
    QSize shownPicture;
    // Queued before the call below, which does not return until the dialog is answered; the timer
    // fires in the dialog's own event loop. What is shown is copied out there, while the dialog is
    // still open.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PRCongratulationsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownMessage = dialog->messageField->text();
        shownPicture = dialog->imageView->pixmap().deviceIndependentSize().toSize();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    PRCongratulationsDialog::giveCongratulations();
    // Later runs of the tests above need this folder to be missing.
    QDir(folder).removeRecursively();
    EXPECT_EQ(shownMessage, QStringLiteral("Balanced!"));
    // 1200 by 600 shrinks by 0.4 on both sides, keeping its shape.
    EXPECT_EQ(shownPicture, QSize(480, 240)) << "a large picture is scaled down to fit";
    EXPECT_TRUE(alerts.alerts.empty());
}

}  // namespace
