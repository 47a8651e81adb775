// Our Linux default keys against the keys stock GNOME and KDE Plasma bind: a global key that
// the desktop holds either fails to register or steals the desktop's own action.

#include <QRegularExpression>
#include <QTest>

#include "app_translation.h"
#include "default_shortcuts.h"
#include "platform_wording.h"
#include "shortcut_controller.h"
#include "shortcut_model.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

// One key held by one desktop for one action. An action with several keys has a row for each, as
// switch-applications has for <Super>Tab and <Alt>Tab, so that every key is compared by itself.
struct DesktopBinding
{
    // "GNOME" or "KDE". parse() compares it with "GNOME" and reads any other value in KDE's
    // notation, so a third desktop with a notation of its own needs a branch there.
    const char *desktop;
    const char *component; ///< the GSettings schema, or KDE's kglobalaccel component
    // Goes into the report of a collision together with the component; neither takes part in the
    // comparison.
    const char *action;
    // GNOME puts each modifier in angle brackets before the key, KDE joins them with plus signs
    // and puts the key last. A row in a form that parse() cannot read is caught by
    // everyDesktopBindingReads.
    const char *keys; ///< in the desktop's own notation
};

// Debian 12's stock bindings. GNOME's are the defaults of its keybinding schemas, as the
// packages named ship them; no binding left out.
const DesktopBinding kDesktopBindings[] = {
    // org.gnome.desktop.wm.keybindings (gsettings-desktop-schemas 43.0-1)
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-1", "<Super>Home"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-left", "<Super>Page_Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-left", "<Super><Alt>Left"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-left", "<Control><Alt>Left"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-right", "<Super>Page_Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-right", "<Super><Alt>Right"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-right", "<Control><Alt>Right"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-up", "<Control><Alt>Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-down", "<Control><Alt>Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-last", "<Super>End"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-group", "<Super>Above_Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-group", "<Alt>Above_Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-group-backward", "<Shift><Super>Above_Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-group-backward", "<Shift><Alt>Above_Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-applications", "<Super>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-applications", "<Alt>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-applications-backward", "<Shift><Super>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-applications-backward", "<Shift><Alt>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-panels", "<Control><Alt>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-panels-backward", "<Shift><Control><Alt>Tab"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-group", "<Alt>F6"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-group-backward", "<Shift><Alt>F6"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-windows", "<Alt>Escape"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-windows-backward", "<Shift><Alt>Escape"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-panels", "<Control><Alt>Escape"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "cycle-panels-backward", "<Shift><Control><Alt>Escape"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "panel-run-dialog", "<Alt>F2"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "activate-window-menu", "<Alt>space"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "toggle-maximized", "<Alt>F10"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "maximize", "<Super>Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "unmaximize", "<Super>Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "unmaximize", "<Alt>F5"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "minimize", "<Super>h"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "close", "<Alt>F4"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "begin-move", "<Alt>F7"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "begin-resize", "<Alt>F8"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-1", "<Super><Shift>Home"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-last", "<Super><Shift>End"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-left", "<Super><Shift>Page_Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-left", "<Super><Shift><Alt>Left"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-left", "<Control><Shift><Alt>Left"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-right", "<Super><Shift>Page_Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-right", "<Super><Shift><Alt>Right"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-right", "<Control><Shift><Alt>Right"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-up", "<Control><Shift><Alt>Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-workspace-down", "<Control><Shift><Alt>Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-monitor-left", "<Super><Shift>Left"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-monitor-right", "<Super><Shift>Right"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-monitor-up", "<Super><Shift>Up"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "move-to-monitor-down", "<Super><Shift>Down"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-input-source", "<Super>space"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-input-source", "XF86Keyboard"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-input-source-backward", "<Shift><Super>space"},
    {"GNOME", "org.gnome.desktop.wm.keybindings", "switch-input-source-backward", "<Shift>XF86Keyboard"},
    // Debian's override of the same schema (10_gsettings-desktop-schemas.gschema.override)
    {"GNOME", "org.gnome.desktop.wm.keybindings", "panel-main-menu", "<Alt>F1"},
    // org.gnome.mutter.keybindings (mutter-common 43.8-0+deb12u1)
    {"GNOME", "org.gnome.mutter.keybindings", "toggle-tiled-left", "<Super>Left"},
    {"GNOME", "org.gnome.mutter.keybindings", "toggle-tiled-right", "<Super>Right"},
    {"GNOME", "org.gnome.mutter.keybindings", "switch-monitor", "<Super>p"},
    {"GNOME", "org.gnome.mutter.keybindings", "switch-monitor", "XF86Display"},
    {"GNOME", "org.gnome.mutter.keybindings", "rotate-monitor", "XF86RotateWindows"},
    // org.gnome.mutter.wayland.keybindings (mutter-common 43.8-0+deb12u1)
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-1", "<Primary><Alt>F1"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-2", "<Primary><Alt>F2"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-3", "<Primary><Alt>F3"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-4", "<Primary><Alt>F4"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-5", "<Primary><Alt>F5"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-6", "<Primary><Alt>F6"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-7", "<Primary><Alt>F7"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-8", "<Primary><Alt>F8"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-9", "<Primary><Alt>F9"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-10", "<Primary><Alt>F10"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-11", "<Primary><Alt>F11"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "switch-to-session-12", "<Primary><Alt>F12"},
    {"GNOME", "org.gnome.mutter.wayland.keybindings", "restore-shortcuts", "<Super>Escape"},
    // org.gnome.shell.keybindings (gnome-shell-common 43.9-0+deb12u2)
    {"GNOME", "org.gnome.shell.keybindings", "open-application-menu", "<Super>F10"},
    {"GNOME", "org.gnome.shell.keybindings", "shift-overview-up", "<Super><Alt>Up"},
    {"GNOME", "org.gnome.shell.keybindings", "shift-overview-down", "<Super><Alt>Down"},
    {"GNOME", "org.gnome.shell.keybindings", "toggle-application-view", "<Super>a"},
    {"GNOME", "org.gnome.shell.keybindings", "toggle-overview", "<Super>s"},
    {"GNOME", "org.gnome.shell.keybindings", "toggle-message-tray", "<Super>v"},
    {"GNOME", "org.gnome.shell.keybindings", "toggle-message-tray", "<Super>m"},
    {"GNOME", "org.gnome.shell.keybindings", "focus-active-notification", "<Super>n"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-1", "<Super>1"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-2", "<Super>2"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-3", "<Super>3"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-4", "<Super>4"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-5", "<Super>5"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-6", "<Super>6"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-7", "<Super>7"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-8", "<Super>8"},
    {"GNOME", "org.gnome.shell.keybindings", "switch-to-application-9", "<Super>9"},
    {"GNOME", "org.gnome.shell.keybindings", "show-screenshot-ui", "Print"},
    {"GNOME", "org.gnome.shell.keybindings", "show-screen-recording-ui", "<Ctrl><Shift><Alt>R"},
    {"GNOME", "org.gnome.shell.keybindings", "screenshot-window", "<Alt>Print"},
    {"GNOME", "org.gnome.shell.keybindings", "screenshot", "<Shift>Print"},
    // org.gnome.settings-daemon.plugins.media-keys (gnome-settings-daemon-common 43.0-4)
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "help", "<Super>F1"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "logout", "<Control><Alt>Delete"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screensaver", "<Super>l"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screenreader", "<Alt><Super>s"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "magnifier", "<Alt><Super>8"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "magnifier-zoom-in", "<Alt><Super>equal"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "magnifier-zoom-out", "<Alt><Super>minus"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "calculator-static", "XF86Calculator"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "control-center-static", "XF86Tools"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "email-static", "XF86Mail"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "eject-static", "XF86Eject"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "home-static", "XF86Explorer"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "media-static", "XF86AudioMedia"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "next-static", "XF86AudioNext"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "next-static", "<Ctrl>XF86AudioNext"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "pause-static", "XF86AudioPause"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "play-static", "XF86AudioPlay"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "play-static", "<Ctrl>XF86AudioPlay"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "previous-static", "XF86AudioPrev"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "previous-static", "<Ctrl>XF86AudioPrev"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screensaver-static", "XF86ScreenSaver"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "search-static", "XF86Search"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "stop-static", "XF86AudioStop"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-static", "XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-static",
     "<Ctrl>XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-mute-static", "XF86AudioMute"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-static", "XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-static",
     "<Ctrl>XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-quiet-static",
     "<Alt>XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-quiet-static",
     "<Alt><Ctrl>XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-mute-quiet-static",
     "<Alt>XF86AudioMute"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-quiet-static",
     "<Alt>XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-quiet-static",
     "<Alt><Ctrl>XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-precise-static",
     "<Shift>XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-down-precise-static",
     "<Ctrl><Shift>XF86AudioLowerVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-precise-static",
     "<Shift>XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "volume-up-precise-static",
     "<Ctrl><Shift>XF86AudioRaiseVolume"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "mic-mute-static", "XF86AudioMicMute"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "www-static", "XF86WWW"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "touchpad-toggle-static", "XF86TouchpadToggle"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "touchpad-toggle-static",
     "<Ctrl><Super>XF86TouchpadToggle"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "touchpad-on-static", "XF86TouchpadOn"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "touchpad-off-static", "XF86TouchpadOff"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "playback-rewind-static", "XF86AudioRewind"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "playback-forward-static", "XF86AudioForward"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "playback-repeat-static", "XF86AudioRepeat"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "playback-random-static",
     "XF86AudioRandomPlay"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rotate-video-lock-static", "<Super>o"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rotate-video-lock-static",
     "XF86RotationLockToggle"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "power-static", "XF86PowerOff"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "hibernate-static", "XF86Suspend"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "hibernate-static", "XF86Hibernate"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "suspend-static", "XF86Sleep"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screen-brightness-up-static",
     "XF86MonBrightnessUp"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screen-brightness-down-static",
     "XF86MonBrightnessDown"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "screen-brightness-cycle-static",
     "XF86MonBrightnessCycle"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "keyboard-brightness-up-static",
     "XF86KbdBrightnessUp"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "keyboard-brightness-down-static",
     "XF86KbdBrightnessDown"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "keyboard-brightness-toggle-static",
     "XF86KbdLightOnOff"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "battery-status-static", "XF86Battery"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rfkill-static", "XF86WLAN"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rfkill-static", "XF86UWB"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rfkill-static", "XF86RFKill"},
    {"GNOME", "org.gnome.settings-daemon.plugins.media-keys", "rfkill-bluetooth-static", "XF86Bluetooth"},
    // KDE Plasma 5.27 (Debian 12): shortcuts its packages ship as files.
    // plasma-workspace 5.27.5: /usr/share/kglobalaccel/org.kde.krunner.desktop
    {"KDE", "krunner", "Run Command", "Alt+Space"},
    {"KDE", "krunner", "Run Command", "Alt+F2"},
    {"KDE", "krunner", "Run Command", "Search"},
    {"KDE", "krunner", "RunClipboard", "Alt+Shift+F2"},
    // plasma-desktop-data 5.27.5: /usr/share/kglobalaccel/org.kde.plasma.emojier.desktop
    {"KDE", "org.kde.plasma.emojier", "Emoji Selector", "Meta+."},
    {"KDE", "org.kde.plasma.emojier", "Emoji Selector", "Meta+Ctrl+Alt+Shift+Space"},
    // kwin-data 5.27.5: /usr/share/kwin/scripts/minimizeall
    {"KDE", "kwin", "MinimizeAll", "Meta+Shift+D"},
    // khotkeys-data 5.27.5: /usr/share/khotkeys/defaults.khotkeys
    {"KDE", "khotkeys", "Search", "Search"},
    // kde-spectacle 22.12: org.kde.spectacle.desktop
    {"KDE", "org.kde.spectacle", "Launch", "Print"},
    {"KDE", "org.kde.spectacle", "FullScreenScreenShot", "Shift+Print"},
    {"KDE", "org.kde.spectacle", "ActiveWindowScreenShot", "Meta+Print"},
    {"KDE", "org.kde.spectacle", "RectangularRegionScreenShot", "Meta+Shift+Print"},
    {"KDE", "org.kde.spectacle", "WindowUnderCursorScreenShot", "Meta+Ctrl+Print"},
    // konsole 22.12 and systemsettings 5.27.5: their desktop entries
    {"KDE", "org.kde.konsole", "Launch", "Ctrl+Alt+T"},
    {"KDE", "systemsettings", "Launch", "Tools"},
    // KDE Plasma 5.27: the defaults kwin, plasmashell, ksmserver, kaccess and kxkb register
    // with kglobalaccel from their code (they ship no file that lists them).
    {"KDE", "kwin", "Show Desktop", "Meta+D"},
    {"KDE", "kwin", "Overview", "Meta+W"},
    {"KDE", "kwin", "Grid View", "Meta+G"},
    {"KDE", "kwin", "Edit Tiles", "Meta+T"},
    {"KDE", "kwin", "Kill Window", "Meta+Ctrl+Esc"},
    {"KDE", "kwin", "Window Close", "Alt+F4"},
    {"KDE", "kwin", "Window Operations Menu", "Alt+F3"},
    {"KDE", "kwin", "Walk Through Windows", "Alt+Tab"},
    {"KDE", "kwin", "Walk Through Windows (Reverse)", "Alt+Shift+Tab"},
    {"KDE", "kwin", "Walk Through Windows of Current Application", "Alt+`"},
    {"KDE", "kwin", "Walk Through Windows of Current Application (Reverse)", "Alt+~"},
    {"KDE", "kwin", "Window Maximize", "Meta+PgUp"},
    {"KDE", "kwin", "Window Minimize", "Meta+PgDown"},
    {"KDE", "kwin", "Window Quick Tile Left", "Meta+Left"},
    {"KDE", "kwin", "Window Quick Tile Right", "Meta+Right"},
    {"KDE", "kwin", "Window Quick Tile Top", "Meta+Up"},
    {"KDE", "kwin", "Window Quick Tile Bottom", "Meta+Down"},
    {"KDE", "kwin", "Window to Next Screen", "Meta+Shift+Right"},
    {"KDE", "kwin", "Window to Previous Screen", "Meta+Shift+Left"},
    {"KDE", "kwin", "Switch One Desktop to the Left", "Meta+Ctrl+Left"},
    {"KDE", "kwin", "Switch One Desktop to the Right", "Meta+Ctrl+Right"},
    {"KDE", "kwin", "Switch One Desktop Up", "Meta+Ctrl+Up"},
    {"KDE", "kwin", "Switch One Desktop Down", "Meta+Ctrl+Down"},
    {"KDE", "kwin", "Switch to Desktop 1", "Ctrl+F1"},
    {"KDE", "kwin", "Switch to Desktop 2", "Ctrl+F2"},
    {"KDE", "kwin", "Switch to Desktop 3", "Ctrl+F3"},
    {"KDE", "kwin", "Switch to Desktop 4", "Ctrl+F4"},
    {"KDE", "kwin", "Switch Window Left", "Meta+Alt+Left"},
    {"KDE", "kwin", "Switch Window Right", "Meta+Alt+Right"},
    {"KDE", "kwin", "Switch Window Up", "Meta+Alt+Up"},
    {"KDE", "kwin", "Switch Window Down", "Meta+Alt+Down"},
    {"KDE", "kwin", "Suspend Compositing", "Alt+Shift+F12"},
    {"KDE", "kwin", "ExposeClass", "Ctrl+F7"},
    {"KDE", "kwin", "ShowDesktopGrid", "Ctrl+F8"},
    {"KDE", "kwin", "Expose", "Ctrl+F9"},
    {"KDE", "kwin", "ExposeAll", "Ctrl+F10"},
    {"KDE", "kwin", "view_zoom_in", "Meta++"},
    {"KDE", "kwin", "view_zoom_in", "Meta+="},
    {"KDE", "kwin", "view_zoom_out", "Meta+-"},
    {"KDE", "kwin", "view_actual_size", "Meta+0"},
    {"KDE", "kwin", "MoveMouseToFocus", "Meta+F5"},
    {"KDE", "kwin", "MoveMouseToCenter", "Meta+F6"},
    {"KDE", "kwin", "ToggleMouseClick", "Meta+*"},
    {"KDE", "kwin", "Invert", "Meta+Ctrl+I"},
    {"KDE", "kwin", "InvertWindow", "Meta+Ctrl+U"},
    {"KDE", "plasmashell", "activate task manager entry 1", "Meta+1"},
    {"KDE", "plasmashell", "activate task manager entry 2", "Meta+2"},
    {"KDE", "plasmashell", "activate task manager entry 3", "Meta+3"},
    {"KDE", "plasmashell", "activate task manager entry 4", "Meta+4"},
    {"KDE", "plasmashell", "activate task manager entry 5", "Meta+5"},
    {"KDE", "plasmashell", "activate task manager entry 6", "Meta+6"},
    {"KDE", "plasmashell", "activate task manager entry 7", "Meta+7"},
    {"KDE", "plasmashell", "activate task manager entry 8", "Meta+8"},
    {"KDE", "plasmashell", "activate task manager entry 9", "Meta+9"},
    {"KDE", "plasmashell", "activate task manager entry 10", "Meta+0"},
    {"KDE", "plasmashell", "manage activities", "Meta+Q"},
    {"KDE", "plasmashell", "next activity", "Meta+Tab"},
    {"KDE", "plasmashell", "previous activity", "Meta+Shift+Tab"},
    {"KDE", "plasmashell", "stop current activity", "Meta+S"},
    {"KDE", "plasmashell", "show dashboard", "Ctrl+F12"},
    {"KDE", "plasmashell", "activate application launcher", "Alt+F1"},
    {"KDE", "plasmashell", "cycle-panels", "Meta+Alt+P"},
    {"KDE", "plasmashell", "clipboard_action", "Meta+Ctrl+X"},
    {"KDE", "plasmashell", "repeat_action", "Meta+Ctrl+R"},
    {"KDE", "plasmashell", "show-on-mouse-pos", "Meta+V"},
    {"KDE", "ksmserver", "Log Out", "Ctrl+Alt+Del"},
    {"KDE", "ksmserver", "Lock Session", "Meta+L"},
    {"KDE", "ksmserver", "Lock Session", "Screensaver"},
    {"KDE", "kaccess", "Toggle Screen Reader On and Off", "Meta+Alt+S"},
    {"KDE", "KDE Keyboard Layout Switcher", "Switch to Next Keyboard Layout", "Meta+Alt+K"},
};

/// A combination as X sees it: the modifiers, and the key by its name in lower case (letters
/// and digits, the only keys we bind, are named by themselves in both notations).
struct Combination
{
    // The order has to be fixed because comparing two lists compares them place by place: Alt,
    // Meta and Meta, Alt are the same keys but different lists until sorted.
    QList<HotKeyModifier> modifiers; // sorted
    // Names are not unified between the desktops: "page_up" from GNOME and "pgup" from KDE stay
    // different. That does no harm while our own keys are letters and digits, but a default on a
    // named key would need a common name first.
    QString key;
    // Compares the sorted modifiers and then the key. The comparison with parse()'s optional
    // result in collisions() rests on this operator.
    bool operator==(const Combination &) const = default;
};

// Brings one of our hot keys into the same form that parse() gives a desktop's binding. The key
// code is taken as a character, so 's' and 'S' both become "s" and '8' becomes "8"; a key without
// a character, such as F1, cannot be expressed this way.
Combination combinationOf(const HotKey &hotKey)
{
    // The modifiers are copied, so the sort below leaves the caller's hot key in the order it was
    // written.
    Combination c{hotKey.modifiers, QString(QChar(hotKey.key)).toLower()};
    std::sort(c.modifiers.begin(), c.modifiers.end());
    return c;
}

/// GNOME's "<Alt><Super>s" or KDE's "Meta+Alt+S"; nullopt for a modifier we do not know.
std::optional<Combination> parse(const QString &desktop, const QString &keys)
{
    // The names are matched with their case. Control, Ctrl and Primary are three spellings of one
    // modifier and map to the same value, since the schemas use all three: "<Control><Alt>Left",
    // "<Ctrl>XF86AudioNext" and "<Primary><Alt>F1".
    static const QHash<QString, HotKeyModifier> gnome{
        {u"Super"_s, HotKeyModifier::Meta},      {u"Alt"_s, HotKeyModifier::Alt},
        {u"Control"_s, HotKeyModifier::Control}, {u"Ctrl"_s, HotKeyModifier::Control},
        {u"Primary"_s, HotKeyModifier::Control}, {u"Shift"_s, HotKeyModifier::Shift}};
    // KDE writes Meta for the key GNOME calls Super. Both tables give HotKeyModifier::Meta for it,
    // which is what lets one hot key be compared with both desktops.
    static const QHash<QString, HotKeyModifier> kde{{u"Meta"_s, HotKeyModifier::Meta},
                                                    {u"Alt"_s, HotKeyModifier::Alt},
                                                    {u"Ctrl"_s, HotKeyModifier::Control},
                                                    {u"Shift"_s, HotKeyModifier::Shift}};
    Combination c;
    // The modifiers as text, in the order written. Both branches fill this list and set the key,
    // and the loop after them does the translation for both notations.
    QStringList names;
    if (desktop == u"GNOME"_s) {
        // Anchored to the start, so it takes one bracketed name at a time from the front and never
        // looks into the key's own name.
        static const QRegularExpression modifier(u"^<(\\w+)>"_s);
        QString rest = keys;
        // Takes the modifiers off one by one. For "<Alt><Super>s" the first match gives Alt and
        // leaves "<Super>s", the second gives Super and leaves "s", and the third finds nothing
        // and ends the loop.
        for (auto m = modifier.match(rest); m.hasMatch(); m = modifier.match(rest)) {
            names << m.captured(1);
            // The matched length includes the two brackets, 5 characters for "<Alt>", so the rest
            // starts right at the next modifier or at the key.
            rest = rest.mid(m.capturedLength());
        }
        // What is left is the key. "XF86AudioMute" never enters the loop and becomes
        // "xf86audiomute" as a whole; text made of modifiers alone leaves an empty key, which
        // everyDesktopBindingReads refuses.
        c.key = rest.toLower();
    } else {
        // "Meta++" is Meta and the plus key.
        const bool plusKey = keys.endsWith(u"++"_s);
        // Splitting "Meta++" at the plus signs would lose the key, so its last two characters, the
        // separator and the key, are cut off first and only "Meta" is split. "Meta+Alt+S" is split
        // whole into Meta, Alt and S.
        names = (plusKey ? keys.chopped(2) : keys).split(u'+', Qt::SkipEmptyParts);
        // takeLast() also removes the key from the list. If it stayed there, the loop below would
        // look up "S" as a modifier and reject the binding. It needs a list that is not empty, so
        // a KDE row must name at least a key.
        c.key = plusKey ? u"+"_s : names.takeLast().toLower();
    }
    // Both tables are static and of the same type, so this is a reference to one of them and
    // nothing is copied.
    const auto &table = desktop == u"GNOME"_s ? gnome : kde;
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (const QString &name : std::as_const(names)) {
        // One unknown modifier rejects the whole binding. Skipping it would turn the binding into
        // a different, shorter combination, and value() alone would give a default-made modifier
        // for a name it does not hold, which could pass for a real one.
        if (!table.contains(name))
            return std::nullopt;
        c.modifiers << table.value(name);
    }
    // The same sort as in combinationOf(); the two forms can be equal only if both sides do it.
    std::sort(c.modifiers.begin(), c.modifiers.end());
    return c;
}

/// The desktop bindings that take @p hotKey, as "GNOME org.gnome…: screenreader (<Alt><Super>s)".
QStringList collisions(const HotKey &hotKey)
{
    // Goes through the whole table and does not stop at the first hit, so a key held by both
    // desktops is reported for both. The result keeps the table's order, GNOME before KDE, and the
    // expected lists in findsWhatTheDesktopsHold depend on it.
    QStringList found;
    for (const DesktopBinding &b : kDesktopBindings) {
        const QString desktop = QString::fromLatin1(b.desktop);
        // Only the exact combination counts: Ctrl+Super+Alt+S does not collide with a binding for
        // Super+Alt+S. A binding that parse() cannot read gives nullopt, which equals no
        // combination, so it would silently never collide; everyDesktopBindingReads exists to rule
        // that out.
        if (parse(desktop, QString::fromLatin1(b.keys)) == combinationOf(hotKey))
            found << desktop + u' ' + QString::fromLatin1(b.component) + u": "_s +
                         QString::fromLatin1(b.action) + u" ("_s + QString::fromLatin1(b.keys) + u')';
    }
    // An empty list means that no binding in the table takes the key. It says nothing about keys
    // the user or another program has bound.
    return found;
}

using Modifiers = QList<HotKeyModifier>;

} // namespace

// Lets the data tables below hold a list of modifiers in a column. The macro stands outside the
// unnamed namespace, since it has to be at global scope, and before the first
// addColumn<Modifiers>().
Q_DECLARE_METATYPE(Modifiers)

class DefaultShortcutsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Gives the collision checks their worth: a row with a mistyped modifier or without a key
    // could match no hot key, and the defaults would then seem free.
    void everyDesktopBindingReads()
    {
        for (const DesktopBinding &b : kDesktopBindings) {
            const std::optional<Combination> c =
                parse(QString::fromLatin1(b.desktop), QString::fromLatin1(b.keys));
            // The optional is tested before it is dereferenced. On failure the message is the
            // row's key text as written, which is enough to find it in the table.
            QVERIFY2(c && !c->key.isEmpty(), b.keys);
        }
    }

    // The reader of both notations, on the forms the table holds.
    void readsBothNotations_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("keys");
        // The expected modifiers have to be written in the order the sort gives, which is Alt,
        // Control, Meta, Shift, and not in the order of the input text. Changing the order of the
        // enum's values would change these rows as well.
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QString>("key");
        using M = HotKeyModifier;
        QTest::newRow("GNOME two modifiers")
            << u"GNOME"_s << u"<Alt><Super>s"_s << Modifiers{M::Alt, M::Meta} << u"s"_s;
        // The text names Ctrl, Shift and Alt in that order, and the result starts with Alt, so
        // this row covers the sort as well as the lower-casing of R.
        QTest::newRow("GNOME upper-case key")
            << u"GNOME"_s << u"<Ctrl><Shift><Alt>R"_s << Modifiers{M::Alt, M::Control, M::Shift} << u"r"_s;
        QTest::newRow("GNOME primary is control")
            << u"GNOME"_s << u"<Primary><Alt>F1"_s << Modifiers{M::Alt, M::Control} << u"f1"_s;
        // The loop that takes off modifiers never runs here: the whole text is the key and the
        // list of modifiers stays empty.
        QTest::newRow("GNOME no modifier")
            << u"GNOME"_s << u"XF86AudioMute"_s << Modifiers{} << u"xf86audiomute"_s;
        // Gives the same modifiers and key as the row "GNOME two modifiers", although the two are
        // written in opposite order; this sameness is what the collision check is built on.
        QTest::newRow("KDE two modifiers")
            << u"KDE"_s << u"Meta+Alt+S"_s << Modifiers{M::Alt, M::Meta} << u"s"_s;
        // The one case that the split cannot handle. "Meta+-" and "Meta+=" need no special care,
        // as their keys are not the separator.
        QTest::newRow("KDE plus key") << u"KDE"_s << u"Meta++"_s << Modifiers{M::Meta} << u"+"_s;
        QTest::newRow("KDE four modifiers") << u"KDE"_s << u"Meta+Ctrl+Alt+Shift+Space"_s
                                            << Modifiers{M::Alt, M::Control, M::Meta, M::Shift} << u"space"_s;
    }

    void readsBothNotations()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, keys);
        QFETCH(Modifiers, modifiers);
        QFETCH(QString, key);
        const std::optional<Combination> c = parse(desktop, keys);
        // Stops the test function if the text was not read, because the next two lines dereference
        // the optional.
        QVERIFY(c);
        QCOMPARE(c->modifiers, modifiers);
        QCOMPARE(c->key, key);
    }

    // The check finds what the earlier Linux defaults took from the desktops.
    void findsWhatTheDesktopsHold_data()
    {
        // An int, as in HotKey, so the rows below convert their character literals: the type
        // streamed into a row has to match the column's type.
        QTest::addColumn<int>("key");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QStringList>("expected");
        // Written with Meta before Alt, the reverse of the sorted order, so the rows that use it
        // would find nothing if combinationOf() did not sort.
        const Modifiers superAlt{HotKeyModifier::Meta, HotKeyModifier::Alt};
        // Held by both desktops under two notations, <Alt><Super>s and Meta+Alt+S. Both are
        // expected, GNOME's first as in the table.
        QTest::newRow("Super+Alt+S") << int('s') << superAlt
                                     << QStringList{
                                            u"GNOME org.gnome.settings-daemon.plugins.media-keys: "
                                            u"screenreader (<Alt><Super>s)"_s,
                                            u"KDE kaccess: Toggle Screen Reader On and Off (Meta+Alt+S)"_s};
        // Only GNOME holds this one. KDE's table has Meta+8 for the task manager, but without Alt
        // that is another combination.
        QTest::newRow("Super+Alt+8") << int('8') << superAlt
                                     << QStringList{u"GNOME org.gnome.settings-daemon.plugins.media-keys: "
                                                    u"magnifier (<Alt><Super>8)"_s};
        // A single modifier with a digit, which each desktop uses to reach the first application
        // in its bar.
        QTest::newRow("Super+1") << int('1') << Modifiers{HotKeyModifier::Meta}
                                 << QStringList{u"GNOME org.gnome.shell.keybindings: switch-to-application-1 "
                                                u"(<Super>1)"_s,
                                                u"KDE plasmashell: activate task manager entry 1 (Meta+1)"_s};
        // The table has bindings on R with other modifiers, <Ctrl><Shift><Alt>R in GNOME and
        // Meta+Ctrl+R in KDE. Neither may be reported, so this row fails if the comparison ever
        // looks at the key alone or at only some of the modifiers.
        QTest::newRow("Super+Alt+R is free") << int('r') << superAlt << QStringList{};
    }

    void findsWhatTheDesktopsHold()
    {
        QFETCH(int, key);
        QFETCH(Modifiers, modifiers);
        QFETCH(QStringList, expected);
        // Compares the full texts and their order, so a change to the wording in collisions() or
        // to the order of the table has to be made in the expected lists too.
        QCOMPARE(collisions(HotKey{key, modifiers}), expected);
    }

    void linuxDefaultsCollideWithNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Modifiers>("modifiers");
        // The rows come from the defaults themselves, so a binding added for Linux is checked
        // without a change here. Its id names the row in a failure.
        for (const ShortcutModel &b : DefaultShortcuts::bindings(u"linux"_s))
            QTest::newRow(qPrintable(b.id)) << b.key << b.modifiers;
        // These two keys are not taken from bindings(), so each needs a row of its own. The same
        // holds for any further default key that is kept apart from that list.
        const HotKey recorder = DefaultShortcuts::recorderKey();
        const HotKey window = DefaultShortcuts::windowKey();
        QTest::newRow("recorder") << recorder.key << recorder.modifiers;
        QTest::newRow("window") << window.key << window.modifiers;
    }

    void linuxDefaultsCollideWithNothing()
    {
        QFETCH(int, key);
        QFETCH(Modifiers, modifiers);
        // Reads the modifiers from the row in whatever order the defaults list them;
        // combinationOf() sorts them before the comparison.
        const QStringList taken = collisions(HotKey{key, modifiers});
        // The message joins all the collisions, so one run shows everything that holds the key on
        // both desktops before a new one is chosen.
        QVERIFY2(taken.isEmpty(), qPrintable(taken.join(u"; "_s)));
    }

    // What a new user sees, per desktop: the macOS keys stay as they were.
    void defaultLabels_data()
    {
        // The platform is given by name rather than taken from the system the test runs on, so
        // both sets of labels are checked on every machine.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("labels");
        // The labels stand in the order of the bindings: record, stop, then the summaries 0 to 9.
        // In the desktop table only KDE's Emoji Selector combines Ctrl, Super and Alt, and it adds
        // Shift and Space, so these twelve are free there.
        QTest::newRow("linux") << u"linux"_s << QStringList{u"Ctrl+Super+Alt+R"_s, u"Ctrl+Super+Alt+S"_s,
                                                            u"Ctrl+Super+Alt+0"_s, u"Ctrl+Super+Alt+1"_s,
                                                            u"Ctrl+Super+Alt+2"_s, u"Ctrl+Super+Alt+3"_s,
                                                            u"Ctrl+Super+Alt+4"_s, u"Ctrl+Super+Alt+5"_s,
                                                            u"Ctrl+Super+Alt+6"_s, u"Ctrl+Super+Alt+7"_s,
                                                            u"Ctrl+Super+Alt+8"_s, u"Ctrl+Super+Alt+9"_s};
        QTest::newRow("macos") << u"macos"_s << QStringList{u"⌘ ⌥ R"_s, u"⌘ ⌥ S"_s, u"⌘ ⌥ 0"_s, u"⌘ ⌥ 1"_s,
                                                            u"⌘ ⌥ 2"_s, u"⌘ ⌥ 3"_s, u"⌘ ⌥ 4"_s, u"⌘ ⌥ 5"_s,
                                                            u"⌘ ⌥ 6"_s, u"⌘ ⌥ 7"_s, u"⌘ ⌥ 8"_s, u"⌘ ⌥ 9"_s};
    }

    void defaultLabels()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, labels);
        QStringList shown;
        QStringList ids;
        // The labels and ids are gathered first and compared as whole lists after the loop, which
        // checks their number and order along with their content.
        for (const ShortcutModel &b : DefaultShortcuts::bindings(platform)) {
            // The wording is that of the same platform as the bindings, which is why the same kind
            // of binding reads "Ctrl+Super+Alt+R" in one row and as signs in the other.
            shown << b.humanLabel(PlatformWording::forPlatform(platform));
            ids << b.id;
            // The flag and the id say the same thing twice and have to agree: true for summary0 to
            // summary9, false for record and stop.
            QCOMPARE(b.isSummarySlot, b.id.startsWith(u"summary"_s));
            // The defaults leave the format unset, for the summary slots as well.
            QVERIFY(!b.format);
        }
        QCOMPARE(shown, labels);
        // The ids are the same on both platforms; only the keys differ. The outer parentheses are
        // needed because the preprocessor would otherwise split the macro's arguments at the
        // commas between the braces.
        QCOMPARE(ids, (QStringList{u"record"_s, u"stop"_s, u"summary0"_s, u"summary1"_s, u"summary2"_s,
                                   u"summary3"_s, u"summary4"_s, u"summary5"_s, u"summary6"_s, u"summary7"_s,
                                   u"summary8"_s, u"summary9"_s}));
    }

    // The notices that tell which key comes next name the default keys while no user's
    // bindings are loaded, in the desktop's words and the user's language.
    void noticesNameTheDefaultKeys_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("id");
        // Chooses the form asked for: signs if true, words if false.
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QString>("expected");
        // The parts are joined with spaces around the plus signs, unlike the labels in
        // defaultLabels, which have none on Linux.
        QTest::newRow("stop, in words") << u"en_US"_s << u"stop"_s << false << u"Ctrl + Super + Alt + S"_s;
        // For these Linux keys the signs read the same as the words, so only the id makes this row
        // differ from the one above.
        QTest::newRow("record, as signs") << u"en_US"_s << u"record"_s << true << u"Ctrl + Super + Alt + R"_s;
        // Only the name of the Control key changes with the language, from Ctrl to Strg; Super and
        // Alt stay as they are.
        QTest::newRow("German") << u"de_DE"_s << u"record"_s << false << u"Strg + Super + Alt + R"_s;
        // The summaries end at summary9, so no binding has this id and the answer is an empty text
        // rather than some other binding's keys. QString treats null and empty as equal, so either
        // would pass.
        QTest::newRow("unknown binding") << u"en_US"_s << u"summary42"_s << false << QString();
    }

    void noticesNameTheDefaultKeys()
    {
        QFETCH(QString, locale);
        QFETCH(QString, id);
        QFETCH(bool, sign);
        QFETCH(QString, expected);
        // The language is set on the shared instance and so holds for everything that runs
        // afterwards until it is set again.
        AppTranslation::instance().setLocale(locale);
        const QString keys = ShortcutController::defaultKeysFor(id, sign ? PlatformWording::Form::Sign
                                                                         : PlatformWording::Form::Word);
        // Set back before the comparison, since a failing QCOMPARE leaves the function at once and
        // the tests after it would go on in the row's language.
        AppTranslation::instance().setLocale(u"en_US"_s);
        QCOMPARE(keys, expected);
    }
};

// No display or running desktop is needed: the defaults are compared with the table above, and no
// key is registered with the system.
QTEST_GUILESS_MAIN(DefaultShortcutsTest)
#include "tst_default_shortcuts.moc"
