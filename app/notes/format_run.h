#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include "overlap_count.h"
#include "secure_model.h"

namespace voxaly {

/// Re-runs a text (a note's, or the selection of another program) through a format at the
/// service and keeps the answer as a note of the signed-in user, with the clipboard and the
/// notifications that tell them. Runs may overlap; each keeps its own format and notification.
class FormatRun : public QObject
{
    Q_OBJECT
public:
    explicit FormatRun(QObject *parent = nullptr);
    ~FormatRun() override;

    /// Sends @p text through @p format (none: the service's plain rewrite) while the progress
    /// overlay covers the screen @p screen, when there is one. Failures are reported through
    /// TranscriptionEvents and the notifications.
    QCoro::Task<> run(QString text, std::optional<SecureModel> format,
                      std::optional<int> screen = std::nullopt);

    /// A run is under way.
    bool isRunning() const { return m_running.running(); }
    /// The id of the notification of the run being answered, if one is.
    std::optional<qint64> notificationId() const { return m_notificationId; }

Q_SIGNALS:
    void runningChanged();
    /// The answer of a run through @p format was kept as a note.
    void noteKept(const std::optional<voxaly::SecureModel> &format);

private:
    void begin();
    void end();

    OverlapCount m_running;
    std::optional<qint64> m_notificationId;
};

} // namespace voxaly
