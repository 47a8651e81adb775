#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "controller.h"

namespace voxaly {

/// The recordings folder of the Settings screen: where it is, how much it holds, and removing
/// the audio of the signed-in user's older notes.
///
/// Only a file whose note is kept is ever removed: a recording's file once its ledger row is
/// settled (never a pending one, never a row of another user), and a copy brought in by a
/// restore, which lives in the user's own folder. The note stays; its Play then plays the
/// service's copy. Shows nothing itself: removalAsked comes before, removed after.
class RecordingsHousekeeping : public Controller
{
    Q_OBJECT
    /// @brief The recordings folder.
    Q_PROPERTY(QString folder READ folder CONSTANT)
    /// @brief What the recordings folder holds, in bytes, as last counted.
    Q_PROPERTY(qint64 sizeBytes READ sizeBytes NOTIFY sizeChanged)
    /// @brief The same as "12.3 MB".
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY sizeChanged)
public:
    RecordingsHousekeeping() = default;
    static RecordingsHousekeeping *global();

    QString folder() const;
    qint64 sizeBytes() const { return m_sizeBytes; }
    QString sizeLabel() const;
    static QString sizeText(qint64 bytes);

    /// @brief Counts the folder again.
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();
    /// @brief The removal control: removalAsked() with what would go, or nothingToRemove().
    Q_INVOKABLE void askToRemove(int days);
    /// The files that removeOlderThan(@p days) would remove, at @p nowMs.
    QStringList removable(int days, qint64 nowMs) const;
    /// @brief Removes them, once the user has confirmed; see removeOlderThan.
    Q_INVOKABLE void remove(int days);
    /// Removes them; reports removed() and returns how many went.
    QCoro::Task<int> removeOlderThan(int days);

Q_SIGNALS:
    void sizeChanged();
    void removalAsked(int days, int files, qint64 bytes);
    void nothingToRemove(int days);
    void removed(int files, qint64 bytes);

private:
    void setSize(qint64 bytes);
    qint64 m_sizeBytes = 0;
};

struct RecordingsHousekeepingInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::RecordingsHousekeeping)
    QML_NAMED_ELEMENT(RecordingsHousekeeping)
    QML_SINGLETON
public:
    static RecordingsHousekeeping *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(RecordingsHousekeeping::global());
    }
};

} // namespace voxaly
