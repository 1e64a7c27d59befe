// The window manager's request to close a window, told from the window system's own events.
#include "ui/CloseRequests.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#if GASTOOL_XCB_XKB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace ui {

namespace {

#if GASTOOL_XCB_XKB
// An atom of the X server by name, asked once per connection's life (0 when it cannot be had).
xcb_atom_t Atomo(xcb_connection_t* c, const char* nome) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(nome)), nome), nullptr);
    const xcb_atom_t atomo = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atomo;
}
#endif

}  // namespace

bool IsCloseRequest(const QByteArray& eventType, void* message) {
#if GASTOOL_XCB_XKB
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* evento = static_cast<const xcb_generic_event_t*>(message);
    if ((evento->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* messaggio = static_cast<const xcb_client_message_event_t*>(message);
    if (messaggio->format != 32) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    static const xcb_atom_t protocolli = Atomo(c, "WM_PROTOCOLS");
    static const xcb_atom_t chiudi = Atomo(c, "WM_DELETE_WINDOW");
    return protocolli != XCB_ATOM_NONE && messaggio->type == protocolli && messaggio->data.data32[0] == chiudi;
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}

}  // namespace ui
