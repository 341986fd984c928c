#include "platform/clipboard/x_selection_reader.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The property the owner writes its answer to, on a window of each request.
constexpr char kReplyProperty[] = "PENNYROLL_SELECTION";
// A get-property request reads this many 32-bit units at most.
constexpr uint32_t kUnitsPerRead = 1u << 20;
// A transfer in parts must bring at least this much in each span of this
// many steps' time: an owner that answers every step but only with a trickle
// would otherwise hold the paste for hours before the size cap is reached.
constexpr int kStepsPerSpan = 10;
constexpr qsizetype kLeastBytesPerSpan = qsizetype(64) << 10;
// A read waits this long before it shows the busy cursor; from then on
// Escape stops it.
constexpr std::chrono::milliseconds kBusyCursorAfter{250};
constexpr uint32_t kEscapeKeysym = 0xff1b;
// More forms than any owner offers.
constexpr qsizetype kMaximumTargets = 4096;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// The program's shown top-level windows, as the X server knows them.
std::vector<uint32_t> ProgramWindows() {
    std::vector<uint32_t> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->handle()) {
            windows.push_back(uint32_t(window->winId()));
        }
    }
    return windows;
}

SelectionReply Answered(SelectionAnswer answer) {
    SelectionReply reply;
    reply.answer = answer;
    return reply;
}

}  // namespace

struct XSelectionReader::Request {
    uint32_t window = 0;
    uint32_t property = 0;
    bool wantsTargets = false;
    bool incremental = false;
    // Asked by readData, whose wait Escape stops.
    bool waited = false;
    qsizetype maxBytes = 0;
    SelectionReply reply;
    // The span of steps under way, and the bytes that had come at its start.
    QElapsedTimer span;
    qsizetype spanStartBytes = 0;
    QTimer step;
    QTimer whole;
    Done done;
};

struct XSelectionReader::PropertyRead {
    bool present = false;
    bool tooLarge = false;
    uint32_t type = 0;
    QByteArray data;
};

XSelectionReader::XSelectionReader(const QByteArray& display) {
    int screenNumber = 0;
    connection_ = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.rem > 0 ? screens.data->root : 0;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    if (display.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        stopWindows_ = ProgramWindows;
    }
}

XSelectionReader::~XSelectionReader() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

bool XSelectionReader::isConnected() const {
    return connection_ && root_ && !xcb_connection_has_error(connection_);
}

void XSelectionReader::setAnswerBound(std::chrono::milliseconds step) {
    step_ = std::max(step, std::chrono::milliseconds(1));
}

void XSelectionReader::setReadBound(std::chrono::milliseconds whole) {
    whole_ = std::max(whole, std::chrono::milliseconds(1));
}

void XSelectionReader::setStopWindows(Windows windows) {
    stopWindows_ = std::move(windows);
}

uint32_t XSelectionReader::atom(const QByteArray& name) {
    if (const auto known = atoms_.constFind(name); known != atoms_.constEnd()) {
        return *known;
    }
    const auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()), nullptr));
    const uint32_t value = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE) {
        atoms_.insert(name, value);
    }
    return value;
}

uint32_t XSelectionReader::owner(const QByteArray& selection) {
    if (!isConnected()) {
        return 0;
    }
    const auto reply = Owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom(selection)), nullptr));
    scheduleDrain();
    return reply ? reply->owner : 0;
}

void XSelectionReader::requestTargets(const QByteArray& selection, Done done) {
    start(selection, QByteArrayLiteral("TARGETS"), kMaximumTargets * 4, std::move(done));
}

void XSelectionReader::requestData(const QByteArray& selection, const QByteArray& target, qsizetype maxBytes,
                                   Done done) {
    start(selection, target, maxBytes, std::move(done));
}

SelectionReply XSelectionReader::readData(const QByteArray& selection, const QByteArray& target,
                                          qsizetype maxBytes) {
    // Shared, as the reply may come after this has returned (a quit ending
    // the loop first).
    auto reply = std::make_shared<std::optional<SelectionReply>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    const uint32_t window = start(selection, target, maxBytes, [reply, waiting](const SelectionReply& got) {
        *reply = got;
        if (waiting) {
            waiting->quit();
        }
    });
    if (!*reply) {
        if (Request* request = find(window)) {
            request->waited = true;
        }
        // The input held back waits under the busy cursor once the wait is
        // long enough to be noticed (a large paste in many parts); from then
        // on Escape, taken from the windows by this connection so that no
        // other input comes through, ends it.
        bool busy = false;
        QTimer noticed;
        noticed.setSingleShot(true);
        connect(&noticed, &QTimer::timeout, &loop, [this, &busy] {
            holdEscape();
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            busy = true;
        });
        noticed.start(kBusyCursorAfter);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (busy) {
            QGuiApplication::restoreOverrideCursor();
            releaseEscape();
        }
    }
    if (!*reply) {
        // The program's quit ended every loop before the answer came; the
        // request goes with it.
        finish(window, SelectionAnswer::Stopped);
        return Answered(SelectionAnswer::Stopped);
    }
    return std::move(**reply);
}

uint32_t XSelectionReader::start(const QByteArray& selection, const QByteArray& target, qsizetype maxBytes,
                                 Done done) {
    SelectionReply reply;
    if (!isConnected()) {
        answerLater(reply, std::move(done));
        return 0;
    }
    reply.owner = owner(selection);
    if (!reply.owner) {
        reply.answer = SelectionAnswer::NoOwner;
        answerLater(reply, std::move(done));
        return 0;
    }
    auto request = std::make_unique<Request>();
    request->window = xcb_generate_id(connection_);
    request->property = atom(kReplyProperty);
    request->wantsTargets = target == "TARGETS";
    request->maxBytes = maxBytes;
    request->reply = reply;
    request->done = std::move(done);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, request->window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(connection_, request->window, atom(selection), atom(target), request->property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    request->step.setSingleShot(true);
    const uint32_t window = request->window;
    connect(&request->step, &QTimer::timeout, this,
            [this, window] { finish(window, SelectionAnswer::NoAnswer); });
    request->step.start(step_);
    request->whole.setSingleShot(true);
    request->whole.setTimerType(Qt::PreciseTimer);  // never before the bound
    connect(&request->whole, &QTimer::timeout, this, [this, window] { wholeBoundReached(window); });
    request->whole.start(whole_);
    requests_[window] = std::move(request);
    scheduleDrain();
    return window;
}

void XSelectionReader::answerLater(SelectionReply reply, Done done) {
    QTimer::singleShot(0, this, [reply = std::move(reply), done = std::move(done)] { done(reply); });
}

void XSelectionReader::finish(uint32_t window, SelectionAnswer answer) {
    const auto found = requests_.find(window);
    if (found == requests_.end()) {
        return;
    }
    std::unique_ptr<Request> request = std::move(found->second);
    requests_.erase(found);
    // A late answer goes to a window that is gone, which the owner survives.
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
    request->reply.answer = answer;
    if (answer == SelectionAnswer::Delivered && request->wantsTargets) {
        request->reply.targets = atomNames(request->reply.data);
        request->reply.data.clear();
    } else if (answer != SelectionAnswer::Delivered) {
        request->reply.data.clear();
    }
    // From the event loop, so that the caller may read again at once.
    answerLater(std::move(request->reply), std::move(request->done));
}

void XSelectionReader::nextStep(Request& request) {
    if (!request.span.isValid()) {
        request.span.start();
    } else if (request.span.elapsed() >= (step_ * kStepsPerSpan).count()) {
        if (request.reply.data.size() - request.spanStartBytes < kLeastBytesPerSpan) {
            finish(request.window, SelectionAnswer::TooSlow);
            return;
        }
        request.span.start();
        request.spanStartBytes = request.reply.data.size();
    }
    request.step.start(step_);
}

// An owner that has begun its answer in parts was answering, only too slowly.
void XSelectionReader::wholeBoundReached(uint32_t window) {
    if (const Request* request = find(window)) {
        finish(window, request->incremental ? SelectionAnswer::TooSlow : SelectionAnswer::NoAnswer);
    }
}

// Escape, with any modifiers, is taken from the stop windows while the first
// read waits under the busy cursor: the keyboard's other keys, the clicks and
// the window manager's closes still reach the program, which holds them back
// until the read is over. A key held there by another program is left to it;
// the bounds end the read then.
void XSelectionReader::holdEscape() {
    if (busyReads_++ > 0 || !isConnected() || !stopWindows_) {
        return;
    }
    escapeWindows_ = stopWindows_();
    escapeKeys_ = escapeKeycodes();
    std::vector<xcb_void_cookie_t> grabs;
    for (uint32_t window : escapeWindows_) {
        for (uint8_t key : escapeKeys_) {
            grabs.push_back(xcb_grab_key_checked(connection_, 0, window, XCB_MOD_MASK_ANY, key,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    // Once these have come back, the server holds the keys for this reader.
    for (const xcb_void_cookie_t& grab : grabs) {
        std::free(xcb_request_check(connection_, grab));
    }
    scheduleDrain();
}

void XSelectionReader::releaseEscape() {
    if (--busyReads_ > 0 || !connection_) {
        return;
    }
    for (uint32_t window : escapeWindows_) {
        for (uint8_t key : escapeKeys_) {
            xcb_ungrab_key(connection_, key, window, XCB_MOD_MASK_ANY);
        }
    }
    escapeWindows_.clear();
    escapeKeys_.clear();
    xcb_flush(connection_);
}

void XSelectionReader::escapePressed(uint8_t keycode) {
    // The press gave this connection the keyboard until the key is released:
    // the keys typed next go to the windows again.
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    if (std::find(escapeKeys_.begin(), escapeKeys_.end(), keycode) == escapeKeys_.end()) {
        return;
    }
    std::vector<uint32_t> waited;
    for (const auto& entry : requests_) {
        if (entry.second->waited) {
            waited.push_back(entry.first);
        }
    }
    for (uint32_t window : waited) {
        finish(window, SelectionAnswer::Stopped);
    }
}

std::vector<uint8_t> XSelectionReader::escapeKeycodes() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const auto reply = Owned(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, uint8_t(setup->max_keycode - first + 1)),
        nullptr));
    std::vector<uint8_t> keys;
    if (!reply || reply->keysyms_per_keycode == 0) {
        return keys;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    for (int i = 0; i < count; ++i) {
        const auto key = uint8_t(first + i / reply->keysyms_per_keycode);
        if (keysyms[i] == kEscapeKeysym && (keys.empty() || keys.back() != key)) {
            keys.push_back(key);
        }
    }
    return keys;
}

XSelectionReader::Request* XSelectionReader::find(uint32_t window) {
    const auto found = requests_.find(window);
    return found == requests_.end() ? nullptr : found->second.get();
}

void XSelectionReader::scheduleDrain() {
    // Waiting for a reply may have queued events that the socket will not
    // signal again.
    if (drainPending_) {
        return;
    }
    drainPending_ = true;
    QTimer::singleShot(0, this, [this] { drain(); });
}

void XSelectionReader::drain() {
    drainPending_ = false;
    if (!connection_) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto freed = Owned(event);
        switch (event->response_type & 0x7f) {
            case XCB_SELECTION_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
                selectionNotified(notify->requestor, notify->property);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                propertyChanged(change->window, change->atom, change->state == XCB_PROPERTY_NEW_VALUE);
                break;
            }
            case XCB_KEY_PRESS:
                escapePressed(reinterpret_cast<const xcb_key_press_event_t*>(event)->detail);
                break;
            default:
                break;
        }
    }
    if (xcb_connection_has_error(connection_)) {
        notifier_->setEnabled(false);
        std::vector<uint32_t> windows;
        for (const auto& entry : requests_) {
            windows.push_back(entry.first);
        }
        for (uint32_t window : windows) {
            finish(window, SelectionAnswer::Unavailable);
        }
    }
}

void XSelectionReader::selectionNotified(uint32_t window, uint32_t property) {
    Request* request = find(window);
    if (!request || request->incremental) {
        return;
    }
    if (property == XCB_ATOM_NONE) {
        finish(window, SelectionAnswer::Refused);
        return;
    }
    PropertyRead read = readProperty(window, request->property, request->maxBytes);
    if (read.tooLarge || !read.present) {
        finish(window, read.tooLarge ? SelectionAnswer::TooLarge : SelectionAnswer::Refused);
        return;
    }
    if (read.type == atom(QByteArrayLiteral("INCR"))) {
        // The parts follow, each written once the last one was taken; the
        // value is a lower bound of the size.
        uint32_t announced = 0;
        if (read.data.size() >= qsizetype(sizeof announced)) {
            std::memcpy(&announced, read.data.constData(), sizeof announced);
        }
        if (qsizetype(announced) > request->maxBytes) {
            finish(window, SelectionAnswer::TooLarge);
            return;
        }
        request->incremental = true;
        nextStep(*request);
        return;
    }
    request->reply.data = std::move(read.data);
    finish(window, SelectionAnswer::Delivered);
}

void XSelectionReader::propertyChanged(uint32_t window, uint32_t property, bool newValue) {
    Request* request = find(window);
    if (!request || !request->incremental || !newValue || property != request->property) {
        return;
    }
    PropertyRead read = readProperty(window, property, request->maxBytes - request->reply.data.size());
    if (read.tooLarge) {
        finish(window, SelectionAnswer::TooLarge);
        return;
    }
    if (read.data.isEmpty()) {
        finish(window, SelectionAnswer::Delivered);  // an empty part ends the transfer
        return;
    }
    request->reply.data.append(read.data);
    nextStep(*request);
}

// Reads the whole property in parts and deletes it, which tells the owner
// that the answer (or its part) was taken.
XSelectionReader::PropertyRead XSelectionReader::readProperty(uint32_t window, uint32_t property,
                                                              qsizetype maxBytes) {
    PropertyRead read;
    uint32_t offset = 0;
    for (;;) {
        const auto reply =
            Owned(xcb_get_property_reply(connection_,
                                         xcb_get_property(connection_, 0, window, property,
                                                          XCB_GET_PROPERTY_TYPE_ANY, offset, kUnitsPerRead),
                                         nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            break;
        }
        read.present = true;
        read.type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        if (read.data.size() + length + qsizetype(reply->bytes_after) > maxBytes) {
            read.tooLarge = true;
            read.data.clear();
            break;
        }
        read.data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0 || length == 0) {
            break;
        }
        offset += uint32_t(length) / 4;
    }
    xcb_delete_property(connection_, window, property);
    xcb_flush(connection_);
    scheduleDrain();
    return read;
}

QStringList XSelectionReader::atomNames(const QByteArray& atoms) {
    const qsizetype count = std::min(atoms.size() / qsizetype(sizeof(uint32_t)), kMaximumTargets);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, atoms.constData() + i * qsizetype(sizeof value), sizeof value);
        cookies.push_back(xcb_get_atom_name(connection_, value));
    }
    QStringList names;
    for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
        if (const auto reply = Owned(xcb_get_atom_name_reply(connection_, cookie, nullptr))) {
            names.append(QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                             xcb_get_atom_name_name_length(reply.get())));
        }
    }
    scheduleDrain();
    return names;
}
