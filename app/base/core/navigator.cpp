/*
 * Keeps screens and dialogs on one stack and reports changes to it through signals. An operation
 * that shows a screen edits m_stack, emits its own signal, then stackChanged, and calls removed
 * last for the screens that left, so listeners to routeRemoved find the new stack in place. Before
 * screens are replaced, the dialogs above the topmost one are sorted into kept ones, which go back
 * on top, and dismissed ones. requestBack lets the top screen's handler object before it hands
 * over to back.
 */
#include "navigator.h"

#include <QFile>

#include "controller_registry.h"
#include "logging.h"
#include "notice_queue.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// Screens that have a view, by name. A screen joins the table with its QML file: a name
// without a view is refused by every navigation operation.
const std::map<QString, QString> &screenFiles()
{
    static const std::map<QString, QString> files{
        {u"MainHomeScreen"_s, u"Shell/MainHomeScreen.qml"_s},
        {u"OnboardingScreen"_s, u"Shell/OnboardingScreen.qml"_s},
        {u"LandPage"_s, u"Shell/LandPage.qml"_s},
        {u"RecorderScreen"_s, u"Recording/RecorderScreen.qml"_s},
        {u"NoteDetailScreen"_s, u"Notes/NoteDetailScreen.qml"_s},
        {u"ShortcutsScreen"_s, u"Shortcuts/ShortcutsScreen.qml"_s},
        {u"CommonTextEditor"_s, u"Notes/CommonTextEditor.qml"_s},
        {u"DynamicHtmlTable"_s, u"Notes/DynamicHtmlTable.qml"_s},
    };
    return files;
}
} // namespace

Navigator::Navigator()
{
    // The registry gets a callback rather than an id, so its answer is the top at the time of
    // asking.
    ControllerRegistry::instance().setTopRouteProvider([this] { return topPushedRouteId(); });
    connect(this, &Navigator::routeRemoved, this,
            [](int id) { ControllerRegistry::instance().routeRemoved(id); });
    // What the user sees on top; system tests follow the screens through this line.
    connect(this, &Navigator::stackChanged, this, [this] {
        if (const Route *route = top())
            qCInfo(lcUi).noquote() << "Screen shown:" << (route->dialog ? u"dialog"_s : route->screen);
    });
}

void Navigator::setTransitionRunning(bool running)
{
    // System tests wait for the second line before they click.
    qCInfo(lcUi).noquote() << (running ? "Screen transition started" : "Screen transition ended");
}

Navigator &Navigator::instance()
{
    static Navigator *navigator = new Navigator;
    return *navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take the returned object as its own and could delete it
    // while instance() still hands it out.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString Navigator::topRouteName() const
{
    return m_stack.empty() ? QString() : m_stack.back().name;
}

int Navigator::topPushedRouteId() const
{
    // Ids start at 1, so 0 can stand for no such route: an empty stack, or a first page on top. An
    // open dialog counts as pushed.
    return (!m_stack.empty() && m_stack.back().pushed) ? m_stack.back().id : 0;
}

QStringList Navigator::screens()
{
    QStringList names;
    for (const auto &[name, file] : screenFiles())
        names << name;
    return names;
}

QUrl Navigator::urlOf(const QString &screen) const
{
    const auto it = screenFiles().find(screen);
    // A listed name whose QML file is absent from the resources counts as having no view, just
    // like an unknown name.
    if (it == screenFiles().end() || !QFile::exists(u":/Voxaly/"_s + it->second))
        return {};
    return QUrl(u"qrc:/Voxaly/"_s + it->second);
}

bool Navigator::refuseMissing(const QString &screen, const char *operation) const
{
    if (hasScreen(screen))
        return false;
    // An empty page would leave the user stuck with no way back.
    qCWarning(lcUi).noquote() << u"Refusing to %1 \"%2\": it has no view"_s.arg(
        QString::fromLatin1(operation), screen);
    return true;
}

bool Navigator::topIsScreenOfType(const QString &screen) const
{
    return !m_stack.empty() && !m_stack.back().dialog && m_stack.back().screen == screen;
}

int Navigator::topScreenIndex() const
{
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        if (!m_stack[std::size_t(i)].dialog)
            return i;
    }
    return -1;
}

std::vector<Navigator::Route> Navigator::takeDialogsAbove(int index)
{
    // With a screen at index 0 and dialogs 5, 6 and 7 above it, of which 5 and 7 are kept across
    // screens, 6 is dismissed and the result is 5, 7: inserting at the front restores the order.
    // Index -1 takes every entry. stackChanged is left to the caller, whose stack is not complete
    // yet.
    std::vector<Route> kept;
    while (int(m_stack.size()) > index + 1) {
        const Route route = m_stack.back();
        m_stack.pop_back();
        if (route.keepAcrossScreens) {
            kept.insert(kept.begin(), route);
            continue;
        }
        Q_EMIT dialogDismissed(route.id, false);
        removed(route);
    }
    return kept;
}

Navigator::Route Navigator::makeRoute(const QString &screen, const QVariantMap &args, bool pushed)
{
    Route route;
    route.id = m_nextId++;
    route.name = pushed ? u"/"_s + screen : u"/"_s;
    route.screen = screen;
    route.args = args;
    route.pushed = pushed;
    return route;
}

void Navigator::removed(const Route &route)
{
    m_willPop.erase(route.id);
    Q_EMIT routeRemoved(route.id);
}

bool Navigator::push(const QString &screen, const QVariantMap &args)
{
    if (topIsScreenOfType(screen) || refuseMissing(screen, "push"))
        return false;
    m_stack.push_back(makeRoute(screen, args, true));
    const Route &route = m_stack.back();
    Q_EMIT screenPushed(route.id, screen, urlOf(screen), args);
    Q_EMIT stackChanged();
    return true;
}

bool Navigator::replace(const QString &screen, const QVariantMap &args)
{
    // Only a matching screen with nothing above it is left alone. Under an open dialog the same
    // screen is replaced by a fresh one with a new id, and the dialog goes unless it is kept
    // across screens.
    const int index = topScreenIndex();
    if (index >= 0 && m_stack[std::size_t(index)].screen == screen && index == int(m_stack.size()) - 1)
        return false;
    if (refuseMissing(screen, "show"))
        return false;
    if (index < 0) {
        replaceAll(screen, args);
        return true;
    }
    // The dialogs of the screen being replaced go with it; they must not stay open untracked.
    std::vector<Route> kept = takeDialogsAbove(index);
    const Route old = m_stack.back();
    m_stack.back() = makeRoute(screen, args, true);
    const Route route = m_stack.back();
    m_stack.insert(m_stack.end(), kept.begin(), kept.end());
    Q_EMIT screenReplaced(route.id, screen, urlOf(screen), args);
    Q_EMIT stackChanged();
    removed(old);
    return true;
}

void Navigator::replaceAll(const QString &screen, const QVariantMap &args)
{
    if (refuseMissing(screen, "show"))
        return;
    std::vector<Route> kept = takeDialogsAbove(topScreenIndex());
    std::vector<Route> old;
    old.swap(m_stack);
    // Coming back to the first page's kind of screen keeps it the first page, so that it still
    // answers back requests as the first page does.
    const bool firstPageAgain = !old.empty() && !old.front().pushed && old.front().screen == screen;
    // The last argument says whether the entry counts as pushed: a first page shown again is named
    // "/" once more, while another screen gets "/" and its own name.
    m_stack.push_back(makeRoute(screen, args, !firstPageAgain));
    const Route route = m_stack.back();
    m_stack.insert(m_stack.end(), kept.begin(), kept.end());
    Q_EMIT stackReset(route.id, screen, urlOf(screen), args);
    Q_EMIT stackChanged();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        removed(*it);
}

void Navigator::setFirstPage(const QString &screen, const QVariantMap &args)
{
    std::vector<Route> kept = takeDialogsAbove(topScreenIndex());
    std::vector<Route> old;
    old.swap(m_stack);
    // Not pushed, so the route is named "/" and topPushedRouteId gives 0 while it is on top.
    m_stack.push_back(makeRoute(screen, args, false));
    const Route route = m_stack.back();
    m_stack.insert(m_stack.end(), kept.begin(), kept.end());
    Q_EMIT stackReset(route.id, screen, urlOf(screen), args);
    Q_EMIT stackChanged();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        removed(*it);
}

void Navigator::back()
{
    // A showing notice uses up the back request; the stack is left as it is.
    if (NoticeQueue::instance().isShowing()) {
        NoticeQueue::instance().dismiss();
        return;
    }
    // The last entry stays, so going back never empties the stack.
    if (m_stack.size() < 2)
        return;
    const Route old = m_stack.back();
    m_stack.pop_back();
    if (old.dialog)
        Q_EMIT dialogDismissed(old.id, true);
    else
        Q_EMIT screenPopped(old.id);
    Q_EMIT stackChanged();
    removed(old);
}

void Navigator::popScreen()
{
    const int index = topScreenIndex();
    // An index of -1 means there is no screen, and 0 that it is the bottom entry; neither case
    // removes anything. Dialogs above a removed screen stay and move down one place.
    if (index < 1)
        return;
    const Route old = m_stack[std::size_t(index)];
    m_stack.erase(m_stack.begin() + index);
    Q_EMIT screenPopped(old.id);
    Q_EMIT stackChanged();
    removed(old);
}

void Navigator::requestBack()
{
    // Only a handler that returns false stops the request; a screen without one lets it through.
    // Under a notice or a dialog the screen is not asked, because back would not remove it then.
    if (!NoticeQueue::instance().isShowing() && !m_stack.empty() && !m_stack.back().dialog) {
        const auto it = m_willPop.find(m_stack.back().id);
        if (it != m_willPop.end() && !it->second())
            return;
    }
    back();
}

int Navigator::openDialog(bool keepAcrossScreens)
{
    Route route;
    route.id = m_nextId++;
    route.name = u"/dialog"_s;
    route.dialog = true;
    route.pushed = true;
    route.keepAcrossScreens = keepAcrossScreens;
    m_stack.push_back(route);
    Q_EMIT stackChanged();
    return route.id;
}

// Finds the dialog at whatever depth it lies, and ignores an id that has already left the stack.
// The view gets stackChanged and routeRemoved, but no dialogDismissed.
void Navigator::closeDialog(int routeId)
{
    for (auto it = m_stack.begin(); it != m_stack.end(); ++it) {
        if (it->id == routeId) {
            const Route old = *it;
            m_stack.erase(it);
            Q_EMIT stackChanged();
            removed(old);
            return;
        }
    }
}

bool Navigator::isDialogOpen() const
{
    for (const auto &route : m_stack) {
        if (route.dialog)
            return true;
    }
    return false;
}

void Navigator::setWillPopHandler(int routeId, std::function<bool()> handler)
{
    m_willPop[routeId] = std::move(handler);
}

void Navigator::clearWillPopHandler(int routeId)
{
    m_willPop.erase(routeId);
}

void Navigator::reset()
{
    // m_nextId runs on, so an id handed out before the reset is not given to a later route.
    m_stack.clear();
    m_willPop.clear();
    Q_EMIT stackChanged();
}

} // namespace voxaly
