// The service's answers through the readers the app takes them with. The first byte picks the
// record kind, the rest is the body. A record that is read must also be written, and what is
// written must read back to the same record: notes go to the disk in their written form and are
// read from there at the next start, and the profile and formats are sent back to the service.
// Wrong types are refused with an exception, as the app expects; anything else (a crash, a
// sanitizer report, another exception, a record that does not read back) is a finding.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "language_list.h"
#include "login_user_model.h"
#include "secure_list_model.h"
#include "service_answer.h"
#include "transcript_model.h"
#include "user_detail_model.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {

// A record's written form reads back to the same record.
template<typename R> void readsBack(const R &record)
{
    const Json written = record.toJson();
    const Json reread = R::fromJson(Json::parse(written.dump())).toJson();
    if (reread != written)
        std::abort();
}

void uploadAnswer(const QByteArray &body, bool json, bool audio)
{
    const QString contentType = json ? u"application/json; charset=utf-8"_s : u"text/html"_s;
    const std::optional<Json> answer = ServiceAnswer::decodeBody(body, contentType);
    ServiceAnswer::messageOf(answer);
    std::optional<Json> object;
    try {
        object = ServiceAnswer::noteObjectOf(answer);
    } catch (const std::exception &) {
        return; // not a note: the user is told
    }
    if (!object)
        return;
    std::optional<SecureModel> format;
    if (!audio) {
        SecureModel chosen;
        chosen.id = "format-1";
        chosen.title = "Bullets";
        format = chosen;
    }
    TranscriptModel note;
    try {
        note = ServiceAnswer::noteOf(
            std::move(*object), audio ? ServiceAnswer::SentAs::Audio : ServiceAnswer::SentAs::Text, format);
    } catch (const RecordError &) {
        return;
    }
    // What the note store keeps, and what the list reads at the next start.
    const std::string stored = note.toJson().dump();
    const TranscriptModel again = TranscriptModel::fromJson(Json::parse(stored));
    if (again.id != note.id || again.toJson() != note.toJson())
        std::abort();
}

template<typename R> void plainRecord(const QByteArray &body)
{
    const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded())
        return;
    std::optional<R> read;
    try {
        read = R::fromJson(json);
    } catch (const RecordError &) {
        return;
    }
    readsBack(*read);
}

// The profile and the catalogue are read from the answer's text, as the settings screen does.
void profile(const QByteArray &body)
{
    const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded())
        return;
    std::optional<UserDetailModel> read;
    try {
        read = userDetailModelFromJson(QString::fromStdString(json.dump()));
    } catch (const RecordError &) {
        return;
    }
    readsBack(*read);
}

void catalogue(const QByteArray &body)
{
    const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded())
        return;
    std::optional<SecureListModel> read;
    try {
        read = secureListModelFromJson(QString::fromStdString(json.dump()));
    } catch (const RecordError &) {
        return;
    }
    for (const SecureModel &format : read->d.value_or(std::vector<SecureModel>())) {
        format.idText();
        format.titleText();
        format.categoryText();
        format.emojiText();
        format.svgText();
    }
    readsBack(*read);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Times without a zone are local: a zone with daylight saving has gaps and overlaps.
    setenv("TZ", "Europe/Berlin", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 8) {
    case 0:
        uploadAnswer(body, true, true);
        break;
    case 1:
        uploadAnswer(body, true, false);
        break;
    case 2:
        uploadAnswer(body, false, true);
        break;
    case 3:
        plainRecord<TranscriptModel>(body);
        break;
    case 4:
        profile(body);
        break;
    case 5:
        catalogue(body);
        break;
    case 6:
        plainRecord<SecureModel>(body);
        break;
    case 7:
        plainRecord<LanguageList>(body);
        plainRecord<LoginUserModel>(body);
        break;
    }
    return 0;
}
