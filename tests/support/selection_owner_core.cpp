/*
 * Holds an X selection on a connection of its own and serves whoever asks for it, whole or in
 * parts. take() must succeed before events are handled; handleNextEvent() and handleEvents() then
 * pass what arrives to handle(). A request goes to answer(), which replies at once or opens an
 * entry in transfers_. From then on the requestor's deletions of the property drive sendPart(), so
 * a transfer advances only while events are being handled.
 */
#include "tests/support/selection_owner_core.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

// Xcb allocates replies with malloc and leaves them to the caller, so they go back through free();
// a null reply, the sign of an error, is harmless there.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
};

}  // namespace

SelectionOwnerCore::~SelectionOwnerCore() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

uint32_t SelectionOwnerCore::atom(const std::string& name) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.c_str()), nullptr)};
    return reply.reply ? reply.reply->atom : uint32_t(XCB_ATOM_NONE);
}

// An atom the server doesn't know, XCB_ATOM_NONE among them, brings an error instead of a reply
// and is told as "None".
std::string SelectionOwnerCore::atomName(uint32_t atom) {
    Freed<xcb_get_atom_name_reply_t> reply{
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)};
    return reply.reply ? std::string(xcb_get_atom_name_name(reply.reply),
                                     size_t(xcb_get_atom_name_name_length(reply.reply)))
                       : std::string("None");
}

bool SelectionOwnerCore::take(const std::string& display, const std::string& selection,
                              SelectionOwnerOptions options, std::string* failure) {
    options_ = std::move(options);
    int screenNumber = 0;
    connection_ = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect() never returns null: a failure shows only here, and the destructor still has to
    // disconnect the object.
    if (xcb_connection_has_error(connection_)) {
        *failure = "can't open the display " + display;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selectionAtom = atom(selection);
    xcb_set_selection_owner(connection_, window, selectionAtom, XCB_CURRENT_TIME);
    // Taking a selection has no reply, so the owner is asked for afterwards; the round trip also
    // makes sure the server has handled the request before success is reported.
    Freed<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selectionAtom), nullptr)};
    if (!owner.reply || owner.reply->owner != window) {
        *failure = "can't take the selection " + selection;
        return false;
    }
    return true;
}

int SelectionOwnerCore::descriptor() const {
    return connection_ ? xcb_get_file_descriptor(connection_) : -1;
}

bool SelectionOwnerCore::handleEvents(
    const std::function<void(const std::string& target, const std::string& property)>& told) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool going = handle(event, told);
        std::free(event);
        if (!going) {
            return false;
        }
    }
    // A poll gives null both for an empty queue and for a broken connection; only the error state
    // tells them apart.
    return !xcb_connection_has_error(connection_);
}

bool SelectionOwnerCore::handleNextEvent(
    const std::function<void(const std::string& target, const std::string& property)>& told) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection_);
    if (!event) {
        return false;
    }
    const bool going = handle(event, told);
    std::free(event);
    return going && handleEvents(told);
}

bool SelectionOwnerCore::handle(
    const void* raw,
    const std::function<void(const std::string& target, const std::string& property)>& told) {
    const auto& event = *static_cast<const xcb_generic_event_t*>(raw);
    // The top bit marks events that a client sent with SendEvent; without the mask those would
    // match no case.
    switch (event.response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
            told(atomName(request.target), atomName(request.property));
            if (!options_.silent) {
                answer(request);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // Own writes to the property come back here too, as new values, and must not count as
            // deletions. With stall set, deleting the announcement still brings a part, as sent is
            // 0 then; later deletions bring none.
            const auto found = transfers_.find(change.window);
            // The reader took the last part: the next one follows.
            if (found != transfers_.end() && change.state == XCB_PROPERTY_DELETE &&
                change.atom == found->second.property && !found->second.done &&
                !(options_.stall && found->second.sent > 0)) {
                std::this_thread::sleep_for(options_.partDelay);
                sendPart(change.window, found->second);
            }
            break;
        }
        case XCB_SELECTION_CLEAR:
            return false;
        default:
            break;
    }
    // Requests may sit in xcb's buffer until here; without the flush the reader could wait for an
    // answer that never left.
    xcb_flush(connection_);
    return true;
}

void SelectionOwnerCore::notify(const xcb_selection_request_event_t& request, uint32_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // An X event is 32 bytes and xcb_send_event() reads that many, more than the struct holds, so
    // the rest is zero.
    char event[32] = {};
    std::memcpy(event, &notify, sizeof notify);
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
}

// An empty part ends the transfer, so one more write follows the data: 10 bytes in parts of 4 go
// as 4, 4, 2 and 0, and only the last sets done. By then sent equals the size, where substr()
// gives an empty string.
void SelectionOwnerCore::sendPart(uint32_t requestor, Transfer& transfer) {
    const std::string part = transfer.data.substr(transfer.sent, options_.parts);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, transfer.property, transfer.type, 8,
                        uint32_t(part.size()), part.data());
    transfer.sent += part.size();
    transfer.done = part.empty();
}

void SelectionOwnerCore::answer(const xcb_selection_request_event_t& request) {
    // Older clients may name no property; the convention is then to use the target's atom as the
    // property.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    const std::string target = atomName(request.target);
    if (target == "TARGETS") {
        std::vector<xcb_atom_t> atoms{request.target};
        for (const auto& entry : options_.contents) {
            atoms.push_back(atom(entry.first));
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, uint32_t(atoms.size()), atoms.data());
        notify(request, property);
        return;
    }
    const auto found = options_.contents.find(target);
    if (found == options_.contents.end()) {
        // No property in the notice means refusal.
        notify(request, XCB_ATOM_NONE);
        return;
    }
    const std::string& data = found->second;
    if (options_.parts == 0 || data.size() <= options_.parts) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target,
                            8, uint32_t(data.size()), data.data());
        notify(request, property);
        return;
    }
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asked for before the announcement is written, so that its deletion, which calls for the
    // first part, can't be missed.
    xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
    const uint32_t size = uint32_t(data.size());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, atom("INCR"), 32, 1,
                        &size);
    transfers_[request.requestor] = Transfer{property, request.target, data, 0, false};
    notify(request, property);
}

}  // namespace testing_support
