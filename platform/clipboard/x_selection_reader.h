#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

// What the owner of an X selection did with a request for its contents.
enum class SelectionAnswer {
    Delivered,    // the data came whole
    Refused,      // the owner has nothing in that form
    NoOwner,      // no program holds the selection
    NoAnswer,     // the owner did not answer a step within the bound
    TooSlow,      // the owner answered each step, but the whole came too slowly
    Stopped,      // the user pressed Escape, or the program's quit ended the wait
    TooLarge,     // more than the caller takes
    Unavailable,  // the display can't be reached
};

struct SelectionReply {
    SelectionAnswer answer = SelectionAnswer::Unavailable;
    QByteArray data;
    // Of a request for the forms offered: their atom names, in the owner's order.
    QStringList targets;
    // The owner's window when the request went out; 0 for none.
    uint32_t owner = 0;
};

// Reads an X selection (CLIPBOARD, PRIMARY) on a display connection of its
// own, so that an owner that never answers costs no more than the bound
// (Qt's clipboard waits through a 5 s timeout for each step of each read).
// Replies come through the event loop; so the owner may even be this thread
// (a dialog of the desktop's toolkit), which answers while the loop runs.
class XSelectionReader : public QObject {
  public:
    using Done = std::function<void(const SelectionReply&)>;
    // X windows, by their ids.
    using Windows = std::function<std::vector<uint32_t>()>;

    // Empty: the display $DISPLAY names.
    explicit XSelectionReader(const QByteArray& display = {});
    ~XSelectionReader() override;

    bool isConnected() const;
    // How long the owner may take over each step of its answer (1 s). A
    // transfer in many parts goes on while it keeps coming: each part within
    // the bound, and 64 KiB at least in each span of ten steps' time; its size
    // is bounded by the caller's cap.
    void setAnswerBound(std::chrono::milliseconds step);
    std::chrono::milliseconds answerBound() const { return step_; }
    // How long a whole answer may take, however steadily it comes (30 s).
    void setReadBound(std::chrono::milliseconds whole);
    // The windows in which Escape stops a read that waits under the busy
    // cursor. By default the program's own top-level windows, when the
    // reader is on the display the program shows them on.
    void setStopWindows(Windows windows);

    // The window that holds the selection now, 0 for none; asks the X server,
    // never the owner.
    uint32_t owner(const QByteArray& selection);
    // Asks the owner for the forms it offers, or for its contents in one form
    // (a target's atom name). The reply comes later from the event loop, never
    // before these return.
    void requestTargets(const QByteArray& selection, Done done);
    void requestData(const QByteArray& selection, const QByteArray& target, qsizetype maxBytes, Done done);
    // requestData, waiting for the reply with the event loop running and the
    // user's input held back until it has come. Once the wait shows the busy
    // cursor, Escape in a stop window ends it; every other key, click and
    // close waits for the end as before.
    SelectionReply readData(const QByteArray& selection, const QByteArray& target, qsizetype maxBytes);

  private:
    struct Request;
    struct PropertyRead;

    // The request's window; 0 when the answer is known at once.
    uint32_t start(const QByteArray& selection, const QByteArray& target, qsizetype maxBytes, Done done);
    void answerLater(SelectionReply reply, Done done);
    void finish(uint32_t window, SelectionAnswer answer);
    void nextStep(Request& request);
    void wholeBoundReached(uint32_t window);
    void holdEscape();
    void releaseEscape();
    void escapePressed(uint8_t keycode);
    std::vector<uint8_t> escapeKeycodes();
    void scheduleDrain();
    void drain();
    void selectionNotified(uint32_t window, uint32_t property);
    void propertyChanged(uint32_t window, uint32_t property, bool newValue);
    PropertyRead readProperty(uint32_t window, uint32_t property, qsizetype maxBytes);
    QStringList atomNames(const QByteArray& atoms);
    uint32_t atom(const QByteArray& name);
    Request* find(uint32_t window);

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::chrono::milliseconds step_{1000};
    std::chrono::milliseconds whole_{30000};
    bool drainPending_ = false;
    Windows stopWindows_;
    // While reads wait under the busy cursor: how many, and the Escape keys
    // this connection holds on the stop windows for them.
    int busyReads_ = 0;
    std::vector<uint32_t> escapeWindows_;
    std::vector<uint8_t> escapeKeys_;
    QHash<QByteArray, uint32_t> atoms_;
    std::map<uint32_t, std::unique_ptr<Request>> requests_;
};
