#include "microphone_setting.h"

#include <QAudioDevice>

#include "preference_store.h"
#include "preferences_util.h"
#include "task.h"

namespace voxaly {

namespace {
std::optional<QString> storedUserId()
{
    return PreferenceStore::getString(PreferencesUtil::kUserId);
}
} // namespace

MicrophoneSetting::MicrophoneSetting(QObject *parent) : QObject(parent)
{
    connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &MicrophoneSetting::refresh);
    // Qt 6.4's PulseAudio backend keeps its input list current but never emits
    // audioInputsChanged: the list is looked at again every second while the screen is open.
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &MicrophoneSetting::refresh);
    m_poll.start();
    refresh();
}

void MicrophoneSetting::refresh()
{
    QList<MicrophoneChoice::Input> connected;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        connected.append({QString::fromUtf8(device.id()), device.description()});
    if (connected == m_connected)
        return;
    m_connected = connected;
    m_inputs.setInputs(connected);

    const MicrophoneChoice::Input chosen = MicrophoneChoice::chosen(storedUserId());
    const int row = m_inputs.rowOf(chosen.id);
    if (row == 0 && m_chosenRow != 0 && !chosen.id.isEmpty()) {
        // The choice is kept: plugged in again, the input is used again.
        detach(MicrophoneChoice::notifyNotConnected(chosen));
    }
    setChosenRow(row);
}

void MicrophoneSetting::choose(int row)
{
    if (row < 0 || row >= m_inputs.rowCount())
        return;
    if (!MicrophoneChoice::choose(storedUserId(), m_inputs.inputAt(row)))
        return;
    setChosenRow(row);
}

void MicrophoneSetting::setChosenRow(int row)
{
    if (m_chosenRow == row)
        return;
    m_chosenRow = row;
    Q_EMIT chosenRowChanged();
}

} // namespace voxaly
