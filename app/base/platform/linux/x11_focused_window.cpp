#include "focused_window.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include "xcb_reply.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace voxaly {

namespace {
using xcb::atom;
using xcb::Reply;

xcb_window_t activeWindow(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

/// WM_CLASS as instance and class; false when the window has none.
bool wmClassOf(xcb_connection_t *c, xcb_window_t window, FocusedWindow &out)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply || reply->format != 8)
        return false;
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0)
        return false;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    const QList<QByteArray> parts = value.split('\0');
    out.instanceName = QString::fromLocal8Bit(parts.value(0));
    out.className = QString::fromLocal8Bit(parts.value(1));
    return true;
}

/// Without a window manager that names the active window, the window with the input focus, or
/// the nearest of its ancestors that names its program.
xcb_window_t focusedClient(xcb_connection_t *c, xcb_window_t root, FocusedWindow &out)
{
    const Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None and PointerRoot name no window.
    xcb_window_t window =
        focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    while (window != XCB_WINDOW_NONE && window != root) {
        if (wmClassOf(c, window, out))
            return window;
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        window = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    return XCB_WINDOW_NONE;
}
} // namespace

std::optional<FocusedWindow> focusedWindow()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.data)
        return std::nullopt;
    const xcb_window_t root = screens.data->root;

    FocusedWindow found;
    xcb_window_t window = activeWindow(c, root);
    if (window == XCB_WINDOW_NONE || !wmClassOf(c, window, found))
        window = focusedClient(c, root, found);
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    // The server hands each client its own range of resource ids, so the bits above the mask
    // name the program that made the window: the selection's owner is often a hidden window of
    // its own, never the top-level one.
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    const uint32_t client = ~setup->resource_id_mask;
    found.holdsPrimarySelection =
        owner && owner->owner != XCB_WINDOW_NONE && (owner->owner & client) == (window & client);
    return found;
}

} // namespace voxaly
