#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace voxaly {

/// The root stack of screens. C++ owns it; the QML root mirrors it with a StackView.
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
    };

    static Navigator &instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    int depth() const { return int(m_stack.size()); }
    QString topRouteName() const;
    const std::vector<Route> &stack() const { return m_stack; }
    const Route *top() const { return m_stack.empty() ? nullptr : &m_stack.back(); }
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
    /// @brief A back request from the user: the top screen may refuse it.
    Q_INVOKABLE void requestBack();

    /// @brief The QML file that draws @p screen.
    Q_INVOKABLE QUrl urlOf(const QString &screen) const;

    /// Shows the application's first page (route "/"), replacing whatever is there.
    void setFirstPage(const QString &screen, const QVariantMap &args = {});

    int openDialog();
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
    void dialogDismissed(int routeId);
    void routeRemoved(int routeId);

private:
    Navigator();
    bool topIsScreenOfType(const QString &screen) const;
    Route makeRoute(const QString &screen, const QVariantMap &args, bool pushed);
    void removed(const Route &route);

    std::vector<Route> m_stack;
    std::map<int, std::function<bool()>> m_willPop;
    int m_nextId = 1;
};

} // namespace voxaly
