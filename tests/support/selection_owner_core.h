#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct xcb_connection_t;
struct xcb_selection_request_event_t;

namespace testing_support {

// How the stand-in owner of a selection answers.
struct SelectionOwnerOptions {
    bool silent = false;  // never answers
    // Contents longer than this go in parts of this size (the incremental
    // transfer); 0: always whole.
    size_t parts = 0;
    bool stall = false;  // sends the first part only
    // Each part waits this long once the one before (or the announcement of
    // the transfer) was taken: an owner that is slow but steady.
    std::chrono::milliseconds partDelay{0};
    std::map<std::string, std::string> contents;  // by target
};

// Another program holding an X selection, on a display connection of its
// own: it answers each request as told, or never. It runs in a process of
// its own (selection_owner_main.cpp) or, handling its events from the loop of
// the thread that reads, in the reading process itself, as a dialog of the
// desktop's toolkit does.
class SelectionOwnerCore {
  public:
    SelectionOwnerCore() = default;
    SelectionOwnerCore(const SelectionOwnerCore&) = delete;
    SelectionOwnerCore& operator=(const SelectionOwnerCore&) = delete;
    ~SelectionOwnerCore();

    // Connects and takes the selection; NO with the reason when it can't.
    bool take(const std::string& display, const std::string& selection, SelectionOwnerOptions options,
              std::string* failure);
    // The connection's descriptor, readable when events wait.
    int descriptor() const;
    // Answers the events that came; NO once another program took the
    // selection or the connection broke. Each request is told first.
    bool handleEvents(
        const std::function<void(const std::string& target, const std::string& property)>& told);
    // Waits for the next event and answers it.
    bool handleNextEvent(
        const std::function<void(const std::string& target, const std::string& property)>& told);

  private:
    struct Transfer {
        uint32_t property = 0;
        uint32_t type = 0;
        std::string data;
        size_t sent = 0;
        bool done = false;
    };

    // The event as xcb gives it (its type has no name to declare here).
    bool handle(const void* event,
                const std::function<void(const std::string& target, const std::string& property)>& told);
    void answer(const xcb_selection_request_event_t& request);
    void sendPart(uint32_t requestor, Transfer& transfer);
    void notify(const xcb_selection_request_event_t& request, uint32_t property);
    uint32_t atom(const std::string& name);
    std::string atomName(uint32_t atom);

    xcb_connection_t* connection_ = nullptr;
    SelectionOwnerOptions options_;
    std::map<uint32_t, Transfer> transfers_;  // by the requestor's window
};

}  // namespace testing_support
