/*
 * Finds a note's audio and reads it into memory. A file on this computer is preferred: first the
 * kept copy in the owner's folder, then a recording the ledger ties to the note. Without one, the
 * service's copy is fetched over the network. Names that come from outside are checked or hashed
 * before they become part of a path.
 */
#include "note_audio.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent>

#include <QCoroFuture>

#include <memory>

#include "network_repository.h"
#include "recording_ledger.h"
#include "storage.h"

using namespace Qt::StringLiterals;

namespace voxaly::NoteAudio {

QString recordingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/VoxalyRecordings"_s;
}

QString keptFolder(const QString &owner)
{
    // Named by a digest: a user id is the service's text and may hold anything.
    const QByteArray digest =
        QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return Storage::dataFolder() + u"/audio/"_s + QString::fromLatin1(digest);
}

// Dots and slashes are not allowed, so an id that passes cannot step out of the folder it is
// joined to.
bool isPlainId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'_';
    });
}

// Joins the id as it is, so callers have to test it with isPlainId first, as localFileOf does.
QString keptPathOf(const QString &owner, const QString &id)
{
    return keptFolder(owner) + u'/' + id + u".m4a"_s;
}

std::optional<QString> localFileOf(const TranscriptModel &note)
{
    const QString owner = note.userId.value_or(QString());
    if (isPlainId(note.id)) {
        const QString kept = keptPathOf(owner, note.id);
        if (QFileInfo(kept).isFile())
            return kept;
    }
    RecordingLedger &ledger = RecordingLedger::instance();
    // Only the owner's own entries are searched. An entry whose file has been removed is passed
    // over, so a later entry for the same note can still match.
    for (const RecordingLedger::Entry &entry : ledger.entriesOf(owner)) {
        if (entry.noteId != note.id || !RecordingLedger::isPlainFileName(entry.file))
            continue;
        const QString path = recordingsFolder() + u'/' + entry.file;
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

QNetworkRequest serviceRequest(const QString &file)
{
    QNetworkRequest request(QUrl(NetworkRepository::netWorkFileUrl() + file));
    // Ended when nothing arrives for a minute, however long the whole takes.
    request.setTransferTimeout(60000);
    // Redirects are not followed; the 3xx status then reaches bytesOf, which accepts 200 alone.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Once a local file is found its result is final: if it is over the limit or cannot be opened, the
// answer is nothing and the service is not asked.
QCoro::Task<std::optional<QByteArray>> bytesOf(TranscriptModel note)
{
    if (const auto path = localFileOf(note)) {
        // Read on a pool thread, as a file of up to 512 MiB would freeze the interface. The path
        // is copied into the job.
        auto reading = QtConcurrent::run([file = *path]() -> std::optional<QByteArray> {
            QFile in(file);
            if (in.size() > audioLimit || !in.open(QIODevice::ReadOnly))
                return std::nullopt;
            return in.readAll();
        });
        co_return co_await reading;
    }
    if (!note.file || note.file->isEmpty())
        co_return std::nullopt;
    QNetworkAccessManager manager;
    // Declared after the manager, so it is destroyed before it; the manager would otherwise delete
    // the reply as its child and the pointer would delete it again.
    std::unique_ptr<QNetworkReply> reply(manager.get(serviceRequest(*note.file)));
    reply->setReadBufferSize(0);
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    QByteArray bytes = reply->readAll();
    if (bytes.isEmpty() || bytes.size() > audioLimit)
        co_return std::nullopt;
    co_return std::optional<QByteArray>(std::move(bytes));
}

} // namespace voxaly::NoteAudio
