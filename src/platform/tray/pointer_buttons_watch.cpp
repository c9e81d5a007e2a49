#include "platform/tray/pointer_buttons_watch.h"

#include "platform/tray/x11_display.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace fw {

namespace {

// Buttons 4 to 7 are the wheel's steps: scrolling over another window is no click there.
bool isWheel(uint32_t button) { return button >= 4 && button <= 7; }

}  // namespace

// Our own: selecting raw events on the root window through Qt's connection would change
// what Qt itself selected there.
struct PointerButtonsWatch::Connection : OwnX11Connection {
    uint8_t inputOpcode = 0;

    // Asks the server for the buttons' raw events on the whole screen, or for none.
    bool select(bool buttons) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0u};
        if (buttons)
            selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        xcb_generic_error_t* error =
            xcb_request_check(xcb(), xcb_input_xi_select_events_checked(xcb(), root(), 1, &selection.head));
        const bool selected = !error;
        std::free(error);
        return selected;
    }
};

std::unique_ptr<PointerButtonsWatch> PointerButtonsWatch::create() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto connection = std::make_unique<Connection>();
    if (!*connection) return nullptr;

    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection->xcb(), &xcb_input_id);
    if (!input || !input->present) return nullptr;
    connection->inputOpcode = input->major_opcode;
    // Raw events reach a client also while another one holds the pointer from 2.1 on,
    // and only for clients that say they know 2.1 or later.
    xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
        connection->xcb(), xcb_input_xi_query_version(connection->xcb(), 2, 2), nullptr);
    const bool recentEnough = version && (version->major_version > 2 ||
                                          (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recentEnough) return nullptr;

    if (!connection->select(true)) return nullptr;
    return std::unique_ptr<PointerButtonsWatch>(new PointerButtonsWatch(std::move(connection)));
}

PointerButtonsWatch::PointerButtonsWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_->xcb()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PointerButtonsWatch::readEvents);
}

PointerButtonsWatch::~PointerButtonsWatch() = default;

void PointerButtonsWatch::setListening(bool listening) {
    if (listening == listening_ || xcb_connection_has_error(connection_->xcb())) return;
    if (!connection_->select(listening)) return;
    listening_ = listening;
    // What came before the server stopped sending is dropped unread.
    if (!listening_) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb())) std::free(event);
    }
}

void PointerButtonsWatch::readEvents() {
    if (xcb_connection_has_error(connection_->xcb())) {
        // The display went away: nothing more will come.
        notifier_->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb())) {
        const bool generic = (event->response_type & 0x7f) == XCB_GE_GENERIC;
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        const bool ours = generic && raw->extension == connection_->inputOpcode && !isWheel(raw->detail);
        const uint16_t type = ours ? raw->event_type : 0;
        std::free(event);
        if (!listening_ || (type != XCB_INPUT_RAW_BUTTON_PRESS && type != XCB_INPUT_RAW_BUTTON_RELEASE)) continue;
        if (type == XCB_INPUT_RAW_BUTTON_PRESS)
            emit pressed();
        else
            emit released();
    }
}

}  // namespace fw
