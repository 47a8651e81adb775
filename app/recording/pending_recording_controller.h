#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <optional>

#include "controller.h"
#include "network_http.h"
#include "pending_recording_model.h"

namespace voxaly {

/// The signed-in user's recordings that have not become notes, and their sending.
///
/// They are sent again once when the user's notes have loaded, and whenever the service
/// answers a request after a failed attempt; while attempts fail for want of a connection or
/// because the service fails, one more follows after a pause that doubles up to five minutes.
/// One recording is sent at a time, oldest first. An answer that will not change (a refusal
/// other than for sign-in or load) stops the automatic attempts for that recording and is shown
/// on its row; Retry clears it.
class PendingRecordingController : public Controller
{
    Q_OBJECT
    Q_PROPERTY(voxaly::PendingRecordingModel *recordings READ recordings CONSTANT)
public:
    /// How one attempt ended.
    enum class Outcome { Sent, Refused, Failed };

    static constexpr std::chrono::seconds kFirstPause{5};
    static constexpr std::chrono::seconds kLongestPause{300};

    PendingRecordingController();
    ~PendingRecordingController() override;
    /// The registered instance, registered (permanent) and started first when missing.
    static PendingRecordingController *global();

    PendingRecordingModel *recordings() { return &m_model; }

    /// The owner a recording started now belongs to, given the stored user id: the signed-in
    /// user, else the sign-in session whose user is not known yet.
    static QString ownerOf(const std::optional<QString> &userId);
    /// Whether a failed answer with @p status will be the same however often it is sent.
    static bool isFinalRefusal(std::optional<int> status);

    /// A file the recorder is writing or sending itself: neither shown nor sent from here.
    /// Holds for the process, whether or not the controller exists yet.
    static void claim(const QString &file);
    /// Hands @p file back; after a failed send it is tried again after the first pause.
    static void release(const QString &file, bool failed);
    static bool isClaimed(const QString &file);

    /// Reads the list again for the user whose notes are loaded.
    void reload();
    /// One pass over the pending recordings, oldest first; completes when it has ended.
    QCoro::Task<> sendPending();
    /// Sends the recording @p file once.
    QCoro::Task<Outcome> send(RecordingLedger::Entry entry);

    /// @brief Sends @p file now, even after a refusal.
    Q_INVOKABLE void retry(const QString &file);
    /// @brief The delete control of @p file's row: removalAsked(), for the confirmation that
    /// comes first.
    Q_INVOKABLE void confirmRemove(const QString &file);
    /// Deletes the recording @p file and its row; the user has confirmed it.
    void remove(const QString &file);

    /// The pause before the next automatic attempt; zero when none is planned.
    std::chrono::milliseconds nextPause() const;

Q_SIGNALS:
    /// The user asked to delete the listed recording @p file; remove() follows their
    /// confirmation.
    void removalAsked(const QString &file);
    /// The recording @p file could not be deleted; it stays listed.
    void removalFailed(const QString &file);

protected:
    void onStart() override;

private:
    void released(bool failed);
    bool isBusy(const QString &file) const;
    void planAttempt();
    void userChanged();

    PendingRecordingModel m_model;
    /// Files this controller is sending.
    QSet<QString> m_sendingFiles;
    QString m_owner;
    bool m_sentForOwner = false;
    bool m_passRunning = false;
    bool m_passAgain = false;
    std::chrono::seconds m_pause{kFirstPause};
    QTimer m_attempt;
};

/// QML's PendingRecordingController: the registered instance, never one of QML's own making.
struct PendingRecordingControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::PendingRecordingController)
    QML_NAMED_ELEMENT(PendingRecordingController)
    QML_SINGLETON
public:
    static PendingRecordingController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(PendingRecordingController::global());
    }
};

} // namespace voxaly
