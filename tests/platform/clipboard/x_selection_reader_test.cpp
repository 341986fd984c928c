#include "platform/clipboard/x_selection_reader.h"

#include "tests/support/event_waits.h"
#include "tests/support/selection_owner_core.h"
#include "tests/support/test_environment.h"
#include "tests/support/x_test_display.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using testing_support::BecomesEqual;
using testing_support::Eventually;
using testing_support::SelectionOwner;
using testing_support::XTestDisplay;
using namespace std::chrono_literals;

// Ample for an owner that answers, however busy the machine; an owner that
// never answers is given up on after the short one.
constexpr auto kPatientBound = 30000ms;
constexpr auto kShortBound = 100ms;
constexpr int kWaitMs = 60000;

const QByteArray kRows = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<transactions>\n</transactions>\n";
const QByteArray kText = "Movie \xe2\x9c\x93";

QByteArray LongContents(qsizetype size = 300000) {
    QByteArray contents;
    for (int i = 0; contents.size() < size; ++i) {
        contents += QByteArray::number(i) + ' ';
    }
    return contents;
}

// An owner that answers every part in good time but brings 7 KB each half
// second: its 2 MB would take two and a half minutes.
const QStringList kTrickle{"--parts", "7168", "--delay", "500"};
constexpr qsizetype kTrickleSize = qsizetype(2) << 20;
constexpr auto kTrickleTakes = std::chrono::milliseconds(kTrickleSize / 7168 * 500);

class XSelectionReaderTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!XTestDisplay::serverInstalled()) {
            return;
        }
        display_ = new XTestDisplay;
        QString failure;
        if (!display_->start(&failure)) {
            ADD_FAILURE() << failure.toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_FALSE(display_->name().isEmpty());
    }

    QString file(const char* name, const QByteArray& contents) const {
        const QString path = QDir(testing_support::TestHome()).filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }

    QStringList answering(const QStringList& more = {}) const {
        return QStringList{"answer"} + more +
               QStringList{"hmpennyroll.transactions=" + file("rows", kRows),
                           "UTF8_STRING=" + file("text", kText)};
    }

    static SelectionReply ask(XSelectionReader& reader, const QByteArray& target, qsizetype maxBytes) {
        std::optional<SelectionReply> reply;
        const auto done = [&reply](const SelectionReply& got) { reply = got; };
        if (target == "TARGETS") {
            reader.requestTargets("CLIPBOARD", done);
        } else {
            reader.requestData("CLIPBOARD", target, maxBytes, done);
        }
        EXPECT_FALSE(reply) << "answered before the request returned";
        EXPECT_TRUE(Eventually([&reply] { return reply.has_value(); }, kWaitMs));
        return reply.value_or(SelectionReply());
    }

    static inline XTestDisplay* display_ = nullptr;
};

TEST_F(XSelectionReaderTest, WithoutAnOwnerTheAnswerComesAtOnce) {
    XSelectionReader reader(display_->name().toLatin1());
    ASSERT_TRUE(reader.isConnected());
    EXPECT_EQ(reader.owner("CLIPBOARD"), 0u);
    EXPECT_EQ(ask(reader, "UTF8_STRING", 100).answer, SelectionAnswer::NoOwner);
    EXPECT_EQ(ask(reader, "TARGETS", 0).answer, SelectionAnswer::NoOwner);
}

TEST_F(XSelectionReaderTest, EachRequestComesToWhatTheOwnerDid) {
    const QByteArray longContents = LongContents();
    const QString longFile = file("long", longContents);
    const QStringList inParts{"answer", "--parts", "65536"};
    struct Case {
        const char* name;
        QStringList owner;
        QByteArray target;
        qsizetype maxBytes;
        SelectionAnswer answer;
        QByteArray data;
    };
    const Case cases[] = {
        {"an owner that never answers", {"silent"}, "UTF8_STRING", 1000, SelectionAnswer::NoAnswer, {}},
        {"the rows", answering(), "hmpennyroll.transactions", 1000, SelectionAnswer::Delivered, kRows},
        {"the text", answering(), "UTF8_STRING", 1000, SelectionAnswer::Delivered, kText},
        {"a form not offered", answering(), "image/png", 1000, SelectionAnswer::Refused, {}},
        {"just what is taken", answering(), "UTF8_STRING", kText.size(), SelectionAnswer::Delivered, kText},
        {"more than is taken", answering(), "UTF8_STRING", kText.size() - 1, SelectionAnswer::TooLarge, {}},
        {"in parts", inParts + QStringList{"UTF8_STRING=" + longFile}, "UTF8_STRING", longContents.size(),
         SelectionAnswer::Delivered, longContents},
        {"in parts, more than is taken",
         inParts + QStringList{"UTF8_STRING=" + longFile},
         "UTF8_STRING",
         longContents.size() - 1,
         SelectionAnswer::TooLarge,
         {}},
        {"the parts stop coming",
         inParts + QStringList{"--stall", "UTF8_STRING=" + longFile},
         "UTF8_STRING",
         longContents.size(),
         SelectionAnswer::NoAnswer,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner;
        QString failure;
        ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD", c.owner, &failure)) << failure.toStdString();
        XSelectionReader reader(display_->name().toLatin1());
        const bool answers = c.answer != SelectionAnswer::NoAnswer;
        reader.setAnswerBound(answers ? kPatientBound : kShortBound);
        EXPECT_NE(reader.owner("CLIPBOARD"), 0u);
        const SelectionReply reply = ask(reader, c.target, c.maxBytes);
        EXPECT_EQ(reply.answer, c.answer);
        EXPECT_EQ(reply.data, c.data);
        EXPECT_TRUE(BecomesEqual([&owner] { return owner.requests(); },
                                 QStringList{QString::fromLatin1(c.target) + " PENNYROLL_SELECTION"},
                                 kWaitMs));
    }
}

// A large paste from a program that answers each part in good time lasts as
// long as it keeps coming, however many bounds that adds up to; one that
// brings only a trickle is given up on, as one that stops is.
TEST_F(XSelectionReaderTest, ATransferInPartsLastsAsLongAsItKeepsComing) {
    constexpr auto kStepBound = 300ms;
    const struct {
        const char* name;
        qsizetype size;
        QStringList parts;
        SelectionAnswer answer;
    } cases[] = {
        // 110 parts, each 30 ms after the last: longer than ten bounds.
        {"slow but steady", 110 * 65536, {"--parts", "65536", "--delay", "30"}, SelectionAnswer::Delivered},
        // Far less than 64 KiB in ten bounds' time: answered, but too slowly.
        {"a trickle", 128 << 10, {"--parts", "64", "--delay", "10"}, SelectionAnswer::TooSlow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray contents = LongContents(c.size);
        SelectionOwner owner;
        QString failure;
        ASSERT_TRUE(owner.start(
            display_->name(), "CLIPBOARD",
            QStringList{"answer"} + c.parts + QStringList{"UTF8_STRING=" + file("long", contents)}, &failure))
            << failure.toStdString();
        XSelectionReader reader(display_->name().toLatin1());
        reader.setAnswerBound(kStepBound);
        QElapsedTimer took;
        took.start();
        // Well into the transfer, the input held back waits under the busy
        // cursor.
        std::optional<bool> busyDuringRead;
        QTimer::singleShot(1000, [&busyDuringRead] {
            busyDuringRead = QGuiApplication::overrideCursor() &&
                             QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        });
        const SelectionReply reply = reader.readData("CLIPBOARD", "UTF8_STRING", contents.size());
        EXPECT_EQ(busyDuringRead, std::optional<bool>(true));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(reply.answer, c.answer);
        EXPECT_EQ(reply.data.size(), c.answer == SelectionAnswer::Delivered ? contents.size() : 0);
        EXPECT_TRUE(reply.data == (c.answer == SelectionAnswer::Delivered ? contents : QByteArray()));
        // Either way the transfer ran past ten steps' bounds.
        EXPECT_GE(took.elapsed(), 10 * kStepBound.count());
    }
}

// However steadily a slow owner answers, the read ends at its bound, as
// answered too slowly.
TEST_F(XSelectionReaderTest, ASlowTransferEndsAtTheReadBound) {
    constexpr auto kReadBound = 2000ms;
    SelectionOwner owner;
    QString failure;
    ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD",
                            QStringList{"answer"} + kTrickle +
                                QStringList{"UTF8_STRING=" + file("long", LongContents(kTrickleSize))},
                            &failure))
        << failure.toStdString();
    XSelectionReader reader(display_->name().toLatin1());
    reader.setAnswerBound(kPatientBound);
    reader.setReadBound(kReadBound);
    QElapsedTimer took;
    took.start();
    const SelectionReply reply = reader.readData("CLIPBOARD", "UTF8_STRING", kTrickleSize);
    EXPECT_EQ(reply.answer, SelectionAnswer::TooSlow);
    EXPECT_TRUE(reply.data.isEmpty());
    EXPECT_GE(took.elapsed(), kReadBound.count());
    EXPECT_LT(took.elapsed(), kTrickleTakes.count());
}

TEST_F(XSelectionReaderTest, TheFormsOfferedAreTheOwnersTargets) {
    SelectionOwner owner;
    QString failure;
    ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD", answering(), &failure)) << failure.toStdString();
    XSelectionReader reader(display_->name().toLatin1());
    reader.setAnswerBound(kPatientBound);
    const SelectionReply reply = ask(reader, "TARGETS", 0);
    EXPECT_EQ(reply.answer, SelectionAnswer::Delivered);
    EXPECT_EQ(reply.targets, QStringList({"TARGETS", "UTF8_STRING", "hmpennyroll.transactions"}));
    EXPECT_TRUE(reply.data.isEmpty());

    SelectionOwner silent;
    ASSERT_TRUE(silent.start(display_->name(), "CLIPBOARD", {"silent"}, &failure)) << failure.toStdString();
    reader.setAnswerBound(kShortBound);
    EXPECT_EQ(ask(reader, "TARGETS", 0).answer, SelectionAnswer::NoAnswer);
}

// The owner may be a dialog of this very thread (the desktop toolkit's file
// dialog holds what was copied in its location field): it answers only
// while the waiting thread runs its event loop.
TEST_F(XSelectionReaderTest, AnOwnerOnTheWaitingThreadAnswersWhileTheReadWaits) {
    testing_support::SelectionOwnerCore owner;
    testing_support::SelectionOwnerOptions options;
    options.contents["UTF8_STRING"] = kText.toStdString();
    std::string failure;
    ASSERT_TRUE(owner.take(display_->name().toStdString(), "CLIPBOARD", options, &failure)) << failure;
    QStringList requests;
    QSocketNotifier events(owner.descriptor(), QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [&owner, &requests] {
        owner.handleEvents([&requests](const std::string& target, const std::string&) {
            requests << QString::fromStdString(target);
        });
    });
    XSelectionReader reader(display_->name().toLatin1());
    reader.setAnswerBound(kPatientBound);
    const SelectionReply reply = reader.readData("CLIPBOARD", "UTF8_STRING", 1000);
    EXPECT_EQ(reply.answer, SelectionAnswer::Delivered);
    EXPECT_EQ(reply.data, kText);
    EXPECT_EQ(requests, QStringList{"UTF8_STRING"});
}

TEST_F(XSelectionReaderTest, AReadGivesUpOnAnOwnerThatNeverAnswers) {
    SelectionOwner owner;
    QString failure;
    ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD", {"silent"}, &failure)) << failure.toStdString();
    XSelectionReader reader(display_->name().toLatin1());
    reader.setAnswerBound(kShortBound);
    EXPECT_EQ(reader.readData("CLIPBOARD", "UTF8_STRING", 1000).answer, SelectionAnswer::NoAnswer);
    // And reads again at once, each time asking afresh.
    EXPECT_EQ(reader.readData("CLIPBOARD", "UTF8_STRING", 1000).answer, SelectionAnswer::NoAnswer);
    EXPECT_TRUE(Eventually([&owner] { return owner.requests().size() == 2; }, kWaitMs));
}

TEST_F(XSelectionReaderTest, WithoutTheDisplayNothingIsAsked) {
    XSelectionReader reader(":65000");
    EXPECT_FALSE(reader.isConnected());
    EXPECT_EQ(reader.owner("CLIPBOARD"), 0u);
    EXPECT_EQ(reader.readData("CLIPBOARD", "UTF8_STRING", 1000).answer, SelectionAnswer::Unavailable);
}

}  // namespace
