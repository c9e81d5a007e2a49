/*
 * Shapes how an X11 window manager treats a tray panel, in two steps around its showing.
 * keepOffTaskbarAndPager writes window states through Qt's connection before the window is mapped;
 * askFocusAsOfNow sends a focus request once it is shown. The second uses a connection of its own,
 * so waiting there for an event takes none from Qt. On platforms other than xcb both return at
 * once.
 */
#include "platform/tray/panel_window_state.h"

#include "platform/tray/x11_display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace fw {

namespace {

// Waits for the server's answer. The 0 lets the server create a name it does not know yet, so
// XCB_ATOM_NONE here means that the request failed.
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The display's time now: the time stamp of a change to a property of a window of ours,
// which the server reports at once.
xcb_timestamp_t displayTimeNow(const OwnX11Connection& x11) {
    xcb_connection_t* connection = x11.xcb();
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped, so nothing appears on the screen. The event mask is set at creation, before
    // the change it has to report.
    xcb_create_window(connection, 0, probe, x11.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Appending zero bytes alters no content, yet the server still sends a PropertyNotify with its
    // time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    // A broken connection yields null and ends the loop, leaving XCB_CURRENT_TIME as the sign of
    // failure.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool changed = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (changed) now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (changed) break;
    }
    xcb_destroy_window(connection, probe);
    return now;
}

}  // namespace

void keepOffTaskbarAndPager(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // winId creates the native window if there is none yet, so the property can be set before
    // showing.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(connection, QByteArrayLiteral("_NET_WM_STATE"));
    if (state == XCB_ATOM_NONE) return;

    // States already on the window are collected first, because the write below replaces the whole
    // property.
    QList<xcb_atom_t> states;
    xcb_get_property_reply_t* current = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current));
        // The length is in bytes and an atom takes four: 8 bytes are two atoms.
        states = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(current) / 4);
    }
    std::free(current);
    for (const QByteArray& name : {QByteArrayLiteral("_NET_WM_STATE_SKIP_TASKBAR"), QByteArrayLiteral("_NET_WM_STATE_SKIP_PAGER")}) {
        const xcb_atom_t wanted = atom(connection, name);
        if (wanted != XCB_ATOM_NONE && !states.contains(wanted)) states.push_back(wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.constData());
    xcb_flush(connection);
}

void askFocusAsOfNow(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const OwnX11Connection x11;
    if (!x11) return;
    const xcb_timestamp_t now = displayTimeNow(x11);
    const xcb_atom_t activate = atom(x11.xcb(), QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
    // Without a real time stamp the request would lack what it is sent for, so none goes out.
    if (now == XCB_CURRENT_TIME || activate == XCB_ATOM_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = activate;
    message.data.data32[0] = 1;  // asked by the application itself
    message.data.data32[1] = now;
    // Goes to the root window with the substructure masks, which is where a window manager listens
    // for such requests.
    xcb_send_event(x11.xcb(), 0, x11.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x11.xcb());
}

}  // namespace fw
