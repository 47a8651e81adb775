#include "selected_text.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "focused_window.h"
#include "hot_key_facility.h"
#include "logging.h"
#include "signal_wait.h"
#ifdef Q_OS_LINUX
#include "xwayland_selection.h"
#endif
#include "common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
/// How much longer than the first wait a copy may take to arrive.
constexpr std::chrono::milliseconds kLateCopy{1800};
constexpr std::chrono::milliseconds kRecheck{100};
/// How long a shortcut's keys may stay down before the copy is sent all the same.
constexpr std::chrono::milliseconds kKeysUp{1000};
/// How long XWayland may take to start (on demand) and hand over the selection.
constexpr std::chrono::milliseconds kXWaylandAnswer{3000};

std::shared_ptr<QMimeData> copyOfClipboard()
{
    auto copy = std::make_shared<QMimeData>();
    if (const QMimeData *current = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : current->formats())
            copy->setData(format, current->data(format));
    }
    return copy;
}

void putBack(const std::shared_ptr<QMimeData> &saved)
{
    if (!saved)
        return;
    auto *data = new QMimeData;
    for (const QString &format : saved->formats())
        data->setData(format, saved->data(format));
    QGuiApplication::clipboard()->setMimeData(data);
}

enum class Way { Primary, Nothing, Copy };

struct Source
{
    Way way = Way::Nothing;
    QString text;
};

/// Where the selection is taken from, and the primary selection's text when that is the place.
Source chooseSource()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString platform = QGuiApplication::platformName();
    // macOS types the copy keystroke through System Events; its terminals copy with it.
    if (platform == u"cocoa"_s)
        return {Way::Copy, {}};
    if (platform != u"xcb"_s) {
        // Wayland lets no client type into another (and a keystroke sent through XWayland
        // would land in whichever X window has the focus): the primary selection, where the
        // compositor offers one, is all there is. Read here only without XWayland (see
        // capture()): Qt hears of its changes only while one of our windows has the focus, so
        // it may be older than what the user selected last.
        if (!clipboard->supportsSelection())
            return {Way::Nothing, {}};
        return {Way::Primary, clipboard->text(QClipboard::Selection)};
    }
    const std::optional<FocusedWindow> focused = focusedWindow();
    // With no window to name, the keystroke could land in a terminal.
    if (!focused)
        return {Way::Primary, clipboard->text(QClipboard::Selection)};
    // Read only from the focused program: primary held elsewhere is what was selected in a
    // window left earlier.
    if (focused->holdsPrimarySelection) {
        QString primary = clipboard->text(QClipboard::Selection);
        if (!primary.isEmpty())
            return {Way::Primary, std::move(primary)};
    }
    // A terminal's selection is always the primary one; held elsewhere, the terminal has none.
    // Ctrl+C there would interrupt the program running in it, Ctrl+Shift+C would copy what
    // primary already told.
    if (isTerminalEmulator(*focused)) {
        qCInfo(lcCore) << "SelectedText: nothing selected in the terminal" << focused->className;
        return {Way::Nothing, {}};
    }
    // Some programs never set the primary selection.
    return {Way::Copy, {}};
}
} // namespace

QCoro::Task<SelectedText> SelectedText::capture()
{
    SelectedText selection;
    try {
#ifdef Q_OS_LINUX
        if (QGuiApplication::platformName() == u"wayland"_s && !qEnvironmentVariableIsEmpty("DISPLAY")) {
            // Qt's own Wayland primary may be older than the user's last selection: with
            // XWayland there, a selection it could not hand over is none, not an old one.
            const std::optional<QString> primary = co_await primaryThroughXWayland(kXWaylandAnswer);
            selection.text = primary.value_or(QString());
            co_return selection;
        }
#endif
        const Source source = chooseSource();
        if (source.way != Way::Copy) {
            selection.text = source.text;
            co_return selection;
        }
        // A copy sent while the shortcut is still held would reach this process, not the
        // application whose text is selected.
        co_await HotKeyFacility::instance().keysReleased(kKeysUp);
        selection.m_previous = copyOfClipboard();
        // Without this an application that copies nothing (no selection, or copying not
        // allowed) would leave the old content to be sent as if it had been selected.
        QGuiApplication::clipboard()->clear();
        co_await CommonMethod::_simulateCopyCommand();
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        QClipboard *clipboard = QGuiApplication::clipboard();
        selection.text = clipboard->text();
        // A busy application or display may copy later than that: a selection that arrives a
        // little late is still the user's, not "nothing selected".
        QElapsedTimer late;
        late.start();
        // The text is read again now and then as well: a change that came before the wait
        // began sends no signal to it.
        while (selection.text.isEmpty() && late.elapsed() < kLateCopy.count()) {
            const auto left = kLateCopy - std::chrono::milliseconds(late.elapsed());
            auto changed = nextSignal(clipboard, &QClipboard::dataChanged, std::min(left, kRecheck));
            co_await changed;
            selection.text = clipboard->text();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "ClipboardUtils: Failed to get selected text:" << e.what();
        selection.text.clear();
    }
    if (selection.text.isEmpty()) {
        putBack(selection.m_previous);
        selection.m_previous.reset();
    }
    co_return selection;
}

void SelectedText::restoreIfUnchanged() const
{
    if (m_previous && QGuiApplication::clipboard()->text() == text)
        putBack(m_previous);
}

} // namespace voxaly
