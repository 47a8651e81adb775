/*
 * Reads the primary selection as a short-lived X client. The coroutine hands a blocking read to
 * the thread pool; the read opens its own connection, has the selection's owner write the text
 * into a property of an unmapped window, then waits for the notice and fetches it. No value means
 * failure or timeout, an empty string means the request was refused, and callers rely on the two
 * staying distinct.
 */
#include "xwayland_selection.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <poll.h>

#include "logging.h"
#include "xcb_reply.h"

namespace voxaly {

namespace {
using xcb::Reply;

// Blocking: runs on a thread of the pool, on a connection of its own.
std::optional<QString> readPrimary(const QByteArray &display, std::chrono::milliseconds limit)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &screenNumber);
    // A failed xcb_connect still returns an object that must be disconnected, so the guard comes
    // before the check.
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name picks the screen: ":0.1" gives 1, and one step reaches the second root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t utf8 = xcb::atom(connection, "UTF8_STRING", true);
    const xcb_atom_t property = xcb::atom(connection, "VOXALY_SELECTION", true);
    const xcb_atom_t incremental = xcb::atom(connection, "INCR", true);
    xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(connection);

    QDeadlineTimer deadline(limit);
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!deadline.hasExpired()) {
        // Drained before polling: an event xcb has already read into its queue would not wake the
        // socket.
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            // The owner's answer comes through SendEvent, which sets the top bit: 31 arrives as
            // 159.
            if ((event->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
            if (notify->property == XCB_NONE)
                return QString(); // nobody holds it, or not as text
            // The length counts 4-byte units, so 1u << 22 asks for up to 16 MiB.
            const Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22),
                nullptr));
            if (!value || value->type == incremental) {
                qCInfo(lcPlatform) << "The selection is too large to read from XWayland";
                return std::nullopt;
            }
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(value.get())),
                                     xcb_get_property_value_length(value.get()));
        }
        if (xcb_connection_has_error(connection))
            return std::nullopt;
        socket.revents = 0;
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    qCInfo(lcPlatform) << "XWayland did not hand over the selection in time";
    return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<QString>> primaryThroughXWayland(std::chrono::milliseconds limit)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        co_return std::nullopt;
    co_return co_await QtConcurrent::run(readPrimary, display, limit);
}

} // namespace voxaly
