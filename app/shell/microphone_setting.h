#pragma once

#include <QMediaDevices>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include "microphone_list_model.h"

namespace voxaly {

/// The microphone choice of the settings screen: the connected inputs, kept up to date while
/// the screen is open, and the signed-in user's choice among them.
class MicrophoneSetting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The inputs, the system's default first.
    Q_PROPERTY(voxaly::MicrophoneListModel *inputs READ inputs CONSTANT)
    /// @brief The row recordings use now: the chosen input, or 0 (the default) while it is not
    /// connected.
    Q_PROPERTY(int chosenRow READ chosenRow NOTIFY chosenRowChanged)
public:
    explicit MicrophoneSetting(QObject *parent = nullptr);

    MicrophoneListModel *inputs() { return &m_inputs; }
    int chosenRow() const { return m_chosenRow; }

    /// @brief Makes the input of @p row the user's choice, from the next recording on.
    Q_INVOKABLE void choose(int row);

Q_SIGNALS:
    void chosenRowChanged();

private:
    void refresh();
    void setChosenRow(int row);

    QMediaDevices m_devices;
    QTimer m_poll;
    MicrophoneListModel m_inputs;
    QList<MicrophoneChoice::Input> m_connected;
    int m_chosenRow = 0;
};

} // namespace voxaly
