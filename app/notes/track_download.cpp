#include "track_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

#include "note_audio.h"

using namespace Qt::StringLiterals;

namespace voxaly {

TrackDownload::TrackDownload(QNetworkAccessManager &network, const QNetworkRequest &request, QString path)
    : m_path(std::move(path)), m_file(m_path)
{
    // NewOnly: a file someone else put at this place is never written into, nor read back.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_finished = true;
        m_failure = u"the audio cannot be kept on this computer: "_s + m_file.errorString();
        return;
    }
    m_reply.reset(network.get(request));
    connect(m_reply.get(), &QIODevice::readyRead, this, &TrackDownload::take);
    connect(m_reply.get(), &QNetworkReply::finished, this, &TrackDownload::end);
}

TrackDownload::~TrackDownload()
{
    if (m_reply) {
        disconnect(m_reply.get(), nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
        // Not deleted at once: this may run inside one of the reply's own signals.
        m_reply.release()->deleteLater();
    }
    m_file.close();
    QFile::remove(m_path);
}

void TrackDownload::take()
{
    if (m_finished)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // an error's body is no audio; end() reports the status
    const QByteArray chunk = m_reply->readAll();
    if (m_written + chunk.size() > NoteAudio::audioLimit) {
        fail(u"the audio is larger than %1 MB"_s.arg(NoteAudio::audioLimit >> 20));
        return;
    }
    if (m_file.write(chunk) != chunk.size()) {
        fail(u"the audio cannot be kept on this computer: "_s + m_file.errorString());
        return;
    }
    m_written += chunk.size();
}

void TrackDownload::end()
{
    if (m_finished)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() == QNetworkReply::NoError && status == 200)
        take();
    if (m_finished)
        return;
    if (status != 0 && status != 200) {
        fail(u"the service answered %1"_s.arg(status));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    // A body cut short by a dropped connection ends without an error when its length was not
    // announced; one that was announced must be all here.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != m_written) {
        fail(u"the audio arrived incomplete"_s);
        return;
    }
    if (m_written == 0) {
        fail(u"the service sent no audio"_s);
        return;
    }
    if (!m_file.flush()) {
        fail(u"the audio cannot be kept on this computer: "_s + m_file.errorString());
        return;
    }
    m_file.close();
    m_finished = true;
    Q_EMIT finished();
}

void TrackDownload::fail(QString why)
{
    m_finished = true;
    m_failure = std::move(why);
    if (m_reply) {
        disconnect(m_reply.get(), nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    m_file.close();
    Q_EMIT finished();
}

} // namespace voxaly
