#pragma once

#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// The progress overlay: one indicator over the whole window, not a counter.
class Circle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Whether the progress overlay is showing; the root view draws ProcessIndicator then.
    Q_PROPERTY(bool busy READ isShowing NOTIFY showingChanged)
public:
    static Circle &instance();
    static Circle *create(QQmlEngine *, QJSEngine *);

    bool isShowing() const { return m_showing; }
    void show();
    void hide();

Q_SIGNALS:
    void showingChanged();

private:
    Circle() = default;
    bool m_showing = false;
};

} // namespace voxaly
