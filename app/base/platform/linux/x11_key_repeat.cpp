/*
 * Judges a press by the keys still down and the latest release, so events must come in order.
 */
#include "x11_key_repeat.h"

namespace voxaly {

bool X11KeyRepeat::isRepeat(uint8_t keycode, uint32_t time)
{
    const bool releasedJustNow =
        m_lastRelease && m_lastRelease->keycode == keycode && m_lastRelease->time == time;
    const bool repeat = m_down.test(keycode) || releasedJustNow;
    // Set after the test, or each press would look repeated.
    m_down.set(keycode);
    return repeat;
}

void X11KeyRepeat::released(uint8_t keycode, uint32_t time)
{
    m_down.reset(keycode);
    m_lastRelease = Release{keycode, time};
}

} // namespace voxaly
