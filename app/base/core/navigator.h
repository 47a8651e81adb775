#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace voxaly {

/// The root stack of screens. C++ owns it; the QML root mirrors it with its ScreenStack.
/// Dialogs count as the top while they are open.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Number of entries (screens and dialogs) on the stack.
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    /// @brief Route name of the top entry ("/" for the first page, "/Type" for pushed screens).
    Q_PROPERTY(QString topRouteName READ topRouteName NOTIFY stackChanged)
public:
    struct Route
    {
        int id = 0;
        QString name;
        QString screen;
        QVariantMap args;
        bool dialog = false;
        bool pushed = false;
        /// A dialog about the application rather than about the screen below it: it stays
        /// open when the screens under it are replaced.
        bool keepAcrossScreens = false;
    };

    static Navigator &instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    int depth() const { return int(m_stack.size()); }
    QString topRouteName() const;
    const std::vector<Route> &stack() const { return m_stack; }
    const Route *top() const { return m_stack.empty() ? nullptr : &m_stack.back(); }
    /// The route id of the top screen, the one a request started now belongs to.
    std::optional<int> topId() const
    {
        return m_stack.empty() ? std::nullopt : std::optional<int>(m_stack.back().id);
    }
    /// Id of the top entry when it was put there by a navigation operation, else 0.
    int topPushedRouteId() const;

    /// @brief Puts @p screen on top unless the top already is a screen of that type.
    Q_INVOKABLE bool push(const QString &screen, const QVariantMap &args = {});
    /// @brief Replaces the top screen unless it already is of that type.
    Q_INVOKABLE bool replace(const QString &screen, const QVariantMap &args = {});
    /// @brief Removes every screen and shows @p screen alone.
    Q_INVOKABLE void replaceAll(const QString &screen, const QVariantMap &args = {});
    /// @brief Dismisses a showing notice, or removes the top entry when one lies below it.
    Q_INVOKABLE void back();
    /// Removes the topmost screen when another screen lies below it. Notices and dialogs stay:
    /// what they tell is not answered by leaving a screen.
    void popScreen();
    /// @brief A back request from the user: the top screen may refuse it.
    Q_INVOKABLE void requestBack();

    /// @brief The view tells when a change of screens starts and ends moving on screen; the
    /// screens take no clicks meanwhile.
    Q_INVOKABLE void setTransitionRunning(bool running);

    /// Names of the screens the table lists, each with the QML file that draws it.
    static QStringList screens();
    /// @brief The QML file that draws @p screen; empty when it has none.
    Q_INVOKABLE QUrl urlOf(const QString &screen) const;
    /// @brief Whether @p screen has a view that can be shown.
    Q_INVOKABLE bool hasScreen(const QString &screen) const { return !urlOf(screen).isEmpty(); }

    /// Shows the application's first page (route "/"), replacing whatever is there.
    void setFirstPage(const QString &screen, const QVariantMap &args = {});

    int openDialog(bool keepAcrossScreens = false);
    void closeDialog(int routeId);
    bool isDialogOpen() const;

    /// A screen's answer to back requests: return true to allow going back.
    void setWillPopHandler(int routeId, std::function<bool()> handler);
    void clearWillPopHandler(int routeId);

    /// Empties the stack without notifying the view; for tests.
    void reset();

Q_SIGNALS:
    void stackChanged();
    void screenPushed(int routeId, const QString &screen, const QUrl &url, const QVariantMap &args);
    void screenReplaced(int routeId, const QString &screen, const QUrl &url, const QVariantMap &args);
    void stackReset(int routeId, const QString &screen, const QUrl &url, const QVariantMap &args);
    void screenPopped(int routeId);
    /// A dialog left the stack without an answer: by a back request (@p byBack) or because the
    /// screen under it was replaced.
    void dialogDismissed(int routeId, bool byBack);
    void routeRemoved(int routeId);

private:
    Navigator();
    bool topIsScreenOfType(const QString &screen) const;
    /// Index of the topmost screen (not a dialog), or -1.
    int topScreenIndex() const;
    /// Takes the dialogs above @p index off the stack: those kept across screens are returned,
    /// the others are dismissed.
    std::vector<Route> takeDialogsAbove(int index);
    bool refuseMissing(const QString &screen, const char *operation) const;
    Route makeRoute(const QString &screen, const QVariantMap &args, bool pushed);
    void removed(const Route &route);

    std::vector<Route> m_stack;
    std::map<int, std::function<bool()>> m_willPop;
    int m_nextId = 1;
};

} // namespace voxaly
