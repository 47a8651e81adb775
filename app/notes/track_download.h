#pragma once

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace voxaly {

/// A note's audio fetched from the service into a file of our own, for the player to read.
///
/// The player is never handed the service's address: GStreamer's HTTP source (souphttpsrc on
/// libsoup 3) can crash the program when its source is replaced or torn down while a read is in
/// flight, which every speed change, seek, stop or next note does.
///
/// The file is private to the user (0600) and lives as long as this object: destroying it
/// calls off a fetch still under way and removes what was written.
class TrackDownload : public QObject
{
    Q_OBJECT
public:
    /// Starts fetching @p request through @p network into @p path, which must not exist yet.
    TrackDownload(QNetworkAccessManager &network, const QNetworkRequest &request, QString path);
    ~TrackDownload() override;

    QString path() const { return m_path; }
    bool isFinished() const { return m_finished; }
    /// Why the audio could not be fetched; empty while under way and once it is all here.
    QString failure() const { return m_failure; }

Q_SIGNALS:
    /// Emitted once, when the audio is all here or could not be fetched.
    void finished();

private:
    void take();
    void end();
    void fail(QString why);

    QString m_path;
    QFile m_file;
    std::unique_ptr<QNetworkReply> m_reply;
    qint64 m_written = 0;
    bool m_finished = false;
    QString m_failure;
};

} // namespace voxaly
