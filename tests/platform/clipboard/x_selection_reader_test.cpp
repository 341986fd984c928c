#include "platform/clipboard/x_selection_reader.h"

#include "tests/support/event_waits.h"
#include "tests/support/selection_owner_core.h"
#include "tests/support/test_environment.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_test_display.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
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

bool ShowsBusyCursor() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

// Runs `then` once a read waits under the busy cursor: while the read's loop
// runs, as the user's keys come.
void OnceBusy(QObject* context, std::function<void()> then) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, then = std::move(then)] {
        if (ShowsBusyCursor()) {
            poll->stop();
            then();
        }
    });
    poll->start(10);
}

// A window of another client of the display, which counts the key presses
// it gets while it has the keyboard focus.
class KeyWindow {
  public:
    explicit KeyWindow(const QString& display) {
        connection_ = xcb_connect(display.toLatin1().constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        id_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, id_);
    }
    ~KeyWindow() { xcb_disconnect(connection_); }
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

    uint32_t id() const { return id_; }
    void focus() {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, id_, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    int keyPresses() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            presses_ += (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
        }
        return presses_;
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    uint32_t id_ = 0;
    int presses_ = 0;
};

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

// However steadily a slow owner answers, the read ends at its bound, or at
// Escape in a window of the program once the wait shows the busy cursor; no
// other key ends it, nor Escape in another window. Escape goes back to the
// windows when the read is over.
TEST_F(XSelectionReaderTest, ASlowTransferEndsAtTheReadBoundOrAtEscape) {
    if (!XKeys::installed()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    constexpr auto kReadBound = 2000ms;
    const struct {
        const char* name;
        const char* keys;
        bool inStopWindow;
        std::chrono::milliseconds readBound;
        SelectionAnswer answer;
    } cases[] = {
        {"no key", "", true, kReadBound, SelectionAnswer::TooSlow},
        {"Escape", "Escape", true, kPatientBound, SelectionAnswer::Stopped},
        {"Escape with modifiers", "shift+ctrl+Escape", true, kPatientBound, SelectionAnswer::Stopped},
        {"other keys", "a ctrl+v Return space", true, kReadBound, SelectionAnswer::TooSlow},
        {"Escape in another window", "Escape", false, kReadBound, SelectionAnswer::TooSlow},
    };
    const QString contents = file("long", LongContents(kTrickleSize));
    const XKeys keys(display_->name());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner;
        QString failure;
        ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD",
                                QStringList{"answer"} + kTrickle + QStringList{"UTF8_STRING=" + contents},
                                &failure))
            << failure.toStdString();
        KeyWindow program(display_->name());
        KeyWindow other(display_->name());
        (c.inStopWindow ? program : other).focus();
        XSelectionReader reader(display_->name().toLatin1());
        reader.setAnswerBound(kPatientBound);
        reader.setReadBound(c.readBound);
        reader.setStopWindows([&program] { return std::vector<uint32_t>{program.id()}; });
        QObject context;
        OnceBusy(&context, [&keys, &c] {
            if (*c.keys) {
                EXPECT_TRUE(keys.type(QString::fromLatin1(c.keys)));
            }
        });
        QElapsedTimer took;
        took.start();
        const SelectionReply reply = reader.readData("CLIPBOARD", "UTF8_STRING", kTrickleSize);
        EXPECT_EQ(reply.answer, c.answer);
        EXPECT_TRUE(reply.data.isEmpty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.answer == SelectionAnswer::TooSlow) {
            EXPECT_GE(took.elapsed(), c.readBound.count());
        }
        EXPECT_LT(took.elapsed(), kTrickleTakes.count());
        // The keys typed reached the window that had the focus, all but the
        // Escape that stopped the read; the next Escape reaches it too.
        KeyWindow& focused = c.inStopWindow ? program : other;
        const int typed =
            int(QString::fromLatin1(c.keys).split(QRegularExpression("[ +]"), Qt::SkipEmptyParts).size());
        const int reached = typed - (c.answer == SelectionAnswer::Stopped ? 1 : 0);
        EXPECT_TRUE(BecomesEqual([&focused] { return focused.keyPresses(); }, reached, kWaitMs));
        ASSERT_TRUE(keys.type("Escape"));
        EXPECT_TRUE(BecomesEqual([&focused] { return focused.keyPresses(); }, reached + 1, kWaitMs));
    }
}

// A read begun while another waits (a second paste from a timer of the
// program) ends with it at Escape, and Escape is the windows' again after.
TEST_F(XSelectionReaderTest, EscapeEndsAReadBegunDuringAnother) {
    if (!XKeys::installed()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    SelectionOwner owner;
    QString failure;
    ASSERT_TRUE(owner.start(display_->name(), "CLIPBOARD",
                            QStringList{"answer"} + kTrickle +
                                QStringList{"UTF8_STRING=" + file("long", LongContents(kTrickleSize)),
                                            "STRING=" + file("text", kText)},
                            &failure))
        << failure.toStdString();
    KeyWindow program(display_->name());
    program.focus();
    XSelectionReader reader(display_->name().toLatin1());
    reader.setAnswerBound(kPatientBound);
    reader.setReadBound(kPatientBound);
    reader.setStopWindows([&program] { return std::vector<uint32_t>{program.id()}; });
    const XKeys keys(display_->name());
    std::optional<SelectionReply> inner;
    QObject context;
    OnceBusy(&context, [&] {
        QTimer::singleShot(0, &context, [&keys] { EXPECT_TRUE(keys.type("Escape")); });
        inner = reader.readData("CLIPBOARD", "UTF8_STRING", kTrickleSize);
    });
    const SelectionReply outer = reader.readData("CLIPBOARD", "UTF8_STRING", kTrickleSize);
    EXPECT_EQ(outer.answer, SelectionAnswer::Stopped);
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->answer, SelectionAnswer::Stopped);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(program.keyPresses(), 0);
    ASSERT_TRUE(keys.type("Escape"));
    EXPECT_TRUE(BecomesEqual([&program] { return program.keyPresses(); }, 1, kWaitMs));
    // And a read after them is answered as ever.
    EXPECT_EQ(reader.readData("CLIPBOARD", "STRING", 1000).data, kText);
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

// A field of the program on the display itself, which keeps the keys it gets
// and tells whether it was closed.
class KeptKeysField : public QLineEdit {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        QLineEdit::keyPressEvent(event);
    }
};

// Asks the window to close, as the window manager does at its close button.
void AskToClose(const QString& display, uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const uint32_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    char event[32] = {};
    std::memcpy(event, &message, sizeof message);
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, event);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

constexpr char kWindowCase[] = "PR_READER_WINDOW_CASE";

// In a window of the program on X, whose input the read holds back: the keys
// typed and a close asked during the read wait for its end; the Escape that
// ends it goes no further; a quit of the program ends it as well. Each case
// runs this test again as a child on an X server of its own.
TEST(XSelectionReaderInTheProgramsWindow, OnlyEscapeComesThroughARead) {
    enum class During { TypeAndClose, Quit };
    const During cases[] = {During::TypeAndClose, During::Quit};
    if (!qEnvironmentVariableIsSet(kWindowCase)) {
        if (!XTestDisplay::serverInstalled() || !XKeys::installed()) {
            GTEST_SKIP() << "Xvfb and xdotool are not both installed";
        }
        XTestDisplay display;
        QString failure;
        ASSERT_TRUE(display.start(&failure)) << failure.toStdString();
        const QString contents = QDir(testing_support::TestHome()).filePath("long");
        QFile out(contents);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(LongContents(kTrickleSize));
        out.close();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(i);
            SelectionOwner owner;
            ASSERT_TRUE(owner.start(display.name(), "CLIPBOARD",
                                    QStringList{"answer"} + kTrickle + QStringList{"UTF8_STRING=" + contents},
                                    &failure))
                << failure.toStdString();
            QByteArray output;
            EXPECT_TRUE(testing_support::PassesOnDisplay(
                display.name(), "XSelectionReaderInTheProgramsWindow.OnlyEscapeComesThroughARead",
                {{kWindowCase, QString::number(i)}}, &output))
                << output.toStdString();
        }
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const During during = cases[qEnvironmentVariableIntValue(kWindowCase)];
    const QString display = qEnvironmentVariable("DISPLAY");
    const XKeys keys(display);
    KeptKeysField field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    XSelectionReader reader;
    reader.setAnswerBound(kPatientBound);
    reader.setReadBound(kPatientBound);
    QObject context;
    OnceBusy(&context, [&] {
        if (during == During::Quit) {
            QCoreApplication::exit(0);
            return;
        }
        EXPECT_TRUE(keys.type("a"));
        AskToClose(display, uint32_t(field.winId()));
        EXPECT_TRUE(keys.type("Escape"));
    });
    const SelectionReply reply = reader.readData("CLIPBOARD", "UTF8_STRING", kTrickleSize);
    EXPECT_EQ(reply.answer, SelectionAnswer::Stopped);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Nothing came through while the read waited.
    EXPECT_TRUE(field.keys.isEmpty());
    EXPECT_TRUE(field.isVisible());
    if (during == During::TypeAndClose) {
        // What waited comes now, in order; the Escape that stopped the read
        // does not.
        EXPECT_TRUE(BecomesEqual([&field] { return field.text(); }, QStringLiteral("a"), kWaitMs));
        EXPECT_TRUE(Eventually([&field] { return !field.isVisible(); }, kWaitMs));
        EXPECT_EQ(field.keys, QList<int>{Qt::Key_A});
        return;
    }
    // Escape is the window's again.
    ASSERT_TRUE(keys.type("Escape"));
    EXPECT_TRUE(BecomesEqual([&field] { return field.keys; }, QList<int>{Qt::Key_Escape}, kWaitMs));
}

}  // namespace
