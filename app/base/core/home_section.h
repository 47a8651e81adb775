#pragma once

#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// Which section of the home screen shows: 0 notes, 1 settings, 2 help.
class HomeSection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief The selected section; outlives every home screen.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
public:
    static HomeSection &instance();
    static HomeSection *create(QQmlEngine *, QJSEngine *);

    int selectedIndex() const { return m_selectedIndex; }
    /// @brief Switches the section one queued task later; the last of several calls made
    /// meanwhile wins.
    Q_INVOKABLE void setSelectedIndex(int index);
    /// Sets the value at once; for tests.
    void resetForTest(int index = 0);

Q_SIGNALS:
    void selectedIndexChanged();

private:
    HomeSection() = default;
    int m_selectedIndex = 0;
    /// What the queued switch will show.
    int m_requestedIndex = 0;
};

} // namespace voxaly
