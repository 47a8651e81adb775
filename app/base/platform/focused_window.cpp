#include "focused_window.h"

#include <QStringView>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// WM_CLASS names, lower case, as the terminals set them (instance or class).
constexpr QStringView kTerminals[]{
    u"alacritty",
    u"aterm",
    u"com.mitchellh.ghostty",
    u"contour",
    u"cool-retro-term",
    u"deepin-terminal",
    u"eterm",
    u"foot",
    u"footclient",
    u"gnome-terminal",
    u"gnome-terminal-server",
    u"guake",
    u"hyper",
    u"io.elementary.terminal",
    u"kgx",
    u"kitty",
    u"konsole",
    u"kterm",
    u"lilyterm",
    u"lxterminal",
    u"mate-terminal",
    u"mlterm",
    u"org.gnome.console",
    u"org.gnome.ptyxis",
    u"org.wezfurlong.wezterm",
    u"qterminal",
    u"roxterm",
    u"rxvt",
    u"sakura",
    u"st",
    u"st-256color",
    u"tabby",
    u"terminator",
    u"terminology",
    u"termite",
    u"tilda",
    u"tilix",
    u"urxvt",
    u"uxterm",
    u"wezterm",
    u"xfce4-terminal",
    u"xterm",
    u"yakuake",
};

bool isTerminalName(const QString &name)
{
    const QString lower = name.toLower();
    if (std::find(std::begin(kTerminals), std::end(kTerminals), QStringView(lower)) != std::end(kTerminals))
        return true;
    // Terminals not listed mostly say so in their name (a desktop's own, new ones);
    // mistaking another program for one costs only the keystroke fallback.
    return lower.endsWith(u"terminal"_s) || lower.startsWith(u"rxvt"_s) || lower.startsWith(u"urxvt"_s);
}
} // namespace

bool isTerminalEmulator(const FocusedWindow &window)
{
    return isTerminalName(window.instanceName) || isTerminalName(window.className);
}

} // namespace voxaly
