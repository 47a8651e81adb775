#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace voxaly::xcb {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
/// A reply of the X server, which the caller frees.
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

/// The atom named @p name; none when the server has no such atom yet, unless @p create.
inline xcb_atom_t atom(xcb_connection_t *c, const char *name, bool create = false)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, create ? 0 : 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace voxaly::xcb
