/*
 * Answers whether the desktop blends translucent windows. CompositingManagerRunning checks that a
 * GUI application exists, then reads the platform name: Wayland counts as compositing, and on xcb
 * it asks CompositingSelectionOwned. That function asks the X server for the owner of
 * _NET_WM_CM_S0. Without xcb support both return false.
 */
#include "platform/CompositingManager.h"

#include <QGuiApplication>

#if defined(QUARN_HAVE_XCB)
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace quarn {

bool CompositingSelectionOwned(xcb_connection_t* connection) {
#if defined(QUARN_HAVE_XCB)
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return false;
    }
    constexpr const char* kSelection = "_NET_WM_CM_S0";
    // xcb hands back replies allocated with malloc; this deleter frees both replies on every
    // return path.
    const auto free = [](void* reply) { std::free(reply); };
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(kSelection)), kSelection),
            nullptr),
        free);
    // Only-if-exists: no atom means nobody ever claimed the selection.
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        free);
    return owner && owner->owner != XCB_WINDOW_NONE;
#else
    (void)connection;
    return false;
#endif
}

bool CompositingManagerRunning() {
    // Without a QGuiApplication there is no platform to ask, so the answer is false.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        return true;
    }
#if defined(QUARN_HAVE_XCB) && QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb")) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 != nullptr && CompositingSelectionOwned(x11->connection());
    }
#endif
    return false;
}

} // namespace quarn
