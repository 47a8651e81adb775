#include "format_run.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <exception>

#include "logging.h"
#include "network_repository.h"
#include "note_controller.h"
#include "note_delivery.h"
#include "notification_service.h"
#include "service_answer.h"
#include "task.h"
#include "transcription_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// The notification ids of every run still being answered, whichever FormatRun sent it.
QSet<qint64> &notificationIdsInUse()
{
    static QSet<qint64> ids;
    return ids;
}

} // namespace

FormatRun::FormatRun(QObject *parent) : QObject(parent)
{
}

FormatRun::~FormatRun() = default;

void FormatRun::begin()
{
    if (m_running.begin())
        Q_EMIT runningChanged();
}

void FormatRun::end()
{
    if (m_running.end())
        Q_EMIT runningChanged();
}

QCoro::Task<> FormatRun::run(QString text, std::optional<SecureModel> format, std::optional<int> screen)
{
    QPointer<FormatRun> self(this);
    NoteController *notes = NoteController::global();
    const QString owner = notes ? notes->currentOwner() : QString();
    // Whole seconds, but never the id of another run still being answered, whose notifications
    // would otherwise replace this one's.
    qint64 notificationId = QDateTime::currentSecsSinceEpoch();
    while (notificationIdsInUse().contains(notificationId))
        ++notificationId;
    notificationIdsInUse().insert(notificationId);
    auto release = qScopeGuard([self, notificationId] {
        notificationIdsInUse().remove(notificationId);
        if (self && self->m_notificationId == notificationId)
            self->m_notificationId.reset();
    });
    begin();
    m_notificationId = notificationId;
    try {
        auto inProgress = NotificationService::inform(u"Summary in progress"_s,
                                                      u"Processing your audio/text..."_s, notificationId);
        co_await inProgress;
        if (!self)
            co_return;
        Json body = Json::object();
        body["text"] = text.toStdString();
        if (format)
            body["format"] = format->toJson();
        auto request = NetworkRepository::instance().transcriptExtensionFormat(screen, std::move(body));
        const ServiceResult<Json> answer = co_await request;
        if (!self)
            co_return;
        std::optional<Json> object = ServiceAnswer::noteObjectOf(answer.toOptional());
        if (!object) {
            Q_EMIT TranscriptionEvents::instance().answeredWithoutNote();
        } else {
            // The note keeps what the user sent, whatever the service echoed.
            (*object)["text"] = text.toStdString();
            if (format)
                (*object)["format"] = format->toJson();
            NoteDelivery::Keep keep = &NoteDelivery::keepText;
            auto delivered = NoteDelivery::deliver(std::move(*object), ServiceAnswer::SentAs::Text, format,
                                                   owner, notificationId, std::move(keep));
            const std::optional<NoteDelivery::Outcome> outcome = co_await delivered;
            if (self && outcome == NoteDelivery::Outcome::Kept)
                Q_EMIT self->noteKept(format);
            if (self && self->m_notificationId == notificationId)
                self->m_notificationId.reset();
        }
        if (self)
            end();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcRecorder) << "Transcription request failed:" << e.what();
        end();
        Q_EMIT TranscriptionEvents::instance().requestFailed(errorText(e));
    }
}

} // namespace voxaly
