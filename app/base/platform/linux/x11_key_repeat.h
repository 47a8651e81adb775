#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

namespace voxaly {

/// Tells the first press of a key from the presses X repeats while the key is held. X repeats
/// a held key in one of two ways: with detectable auto-repeat (which Qt may ask for on the
/// connection it shares with us) as presses with no release between them; without it, as a
/// release and a press that carry the same timestamp.
class X11KeyRepeat
{
public:
    /// True when the press of @p keycode at @p time repeats a held key; otherwise the key
    /// counts as down from now on.
    bool isRepeat(uint8_t keycode, uint32_t time);
    /// The key is up (or X says so for a repeat that follows).
    void released(uint8_t keycode, uint32_t time);

private:
    struct Release
    {
        uint8_t keycode = 0;
        uint32_t time = 0;
    };
    std::bitset<256> m_down;
    std::optional<Release> m_lastRelease;
};

} // namespace voxaly
