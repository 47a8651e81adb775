#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace voxaly {

/// What the recorders report for the user to see, whichever recorder it was: the recording
/// presenter (RecordingPresenter) turns it into screens and notices. While none exists, the
/// reports reach nobody and an upload has no screen to show its progress on.
class RecordingEvents : public QObject
{
    Q_OBJECT
public:
    static RecordingEvents &instance();

    /// The route id of the screen an upload starting now belongs to; none without a presenter.
    using ScreenSource = std::function<std::optional<int>()>;
    std::optional<int> screenForUpload() const { return m_screenSource ? m_screenSource() : std::nullopt; }
    void setScreenSource(ScreenSource source) { m_screenSource = std::move(source); }

Q_SIGNALS:
    /// A recording was ended and its file deleted.
    void discarded();
    /// A stopped recording has been through its transcription, whatever came of it.
    void handedOn();

private:
    RecordingEvents() = default;
    ScreenSource m_screenSource;
};

} // namespace voxaly
