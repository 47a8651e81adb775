#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <ctime>

#include "ai_model.h"
#include "date_time.h"
#include "language_list.h"
#include "login_user_model.h"
#include "secure_list_model.h"
#include "secure_model.h"
#include "transcript_model.h"
#include "user_detail_model.h"

using namespace Qt::StringLiterals;
using voxaly::Json;

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

const char *kFullNote = R"({
  "title": "Shopping",
  "userId": "u-1",
  "text": "buy milk tomorrow",
  "duration": 4.25,
  "via": "recording",
  "file": "rec-1.m4a",
  "summary": "- [ ] milk",
  "metadata": {
    "filename": "rec-1.m4a", "nb_streams": 1, "nb_programs": 0, "format_name": "mov,mp4,m4a",
    "format_long_name": "QuickTime / MOV", "start_time": 0, "duration": 4.25, "size": 68123,
    "bit_rate": 128000, "probe_score": 100,
    "tags": {"major_brand": "M4A ", "minor_version": "512", "compatible_brands": "M4A isomiso2", "encoder": "Lavf59"}
  },
  "format": {
    "_id": "fmt-7", "userId": null, "title": "To-Do List", "emoji": "✅", "isOpen": true,
    "svg": "<svg/>", "description": {"long": ["a", 1]}, "info": 3, "catId": "c-2", "isActive": true,
    "__v": 0, "createdAt": "2024-01-02T03:04:05.006Z", "updatedAt": "2024-01-02T03:04:05.006789Z",
    "identifier": "todo", "isfavourite": false, "cat": {"name": "Tasks"}, "category": "Tasks",
    "catIdentifier": "tasks"
  },
  "status": "done",
  "noteStatus": "new",
  "language": "en",
  "userAgent": {"browser": "Desktop", "os": "Linux", "deviceType": "desktop", "version": "1", "raw": "x"},
  "_id": "note-1",
  "createdAt": "2024-05-01T10:00:00.000Z",
  "updatedAt": "2024-05-01T10:00:00.123456Z",
  "__v": 2
})";
} // namespace

class RecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void dateTimeParse_data();
    void dateTimeParse();

    void noteTitle_data();
    void noteTitle();
    void noteWithoutIdGetsFreshUuid();
    void noteDatesBecomeLocal();
    void integerDurationIsReal();
    void noteRoundTripKeepsEveryMember();
    void noteReadsBackWhatItWrites_data();
    void noteReadsBackWhatItWrites();
    void noteWritesKeysInOrder();
    void wrongTypeFails_data();
    void wrongTypeFails();

    void secureModelKeepsAnyValues();
    void secureModelEquality();
    void secureListReading();

    void nameCapitalisation_data();
    void nameCapitalisation();
    void userDetailConversions();
    void userDetailWriting();
    void languageAndAiModelEquality();
    void loginUserModelForm();
};

void RecordsTest::initTestCase()
{
    // A zone with an offset makes the local-time conversion observable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void RecordsTest::dateTimeParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("written");

    QTest::newRow("utc with millis") << u"2024-05-01T10:00:00.000Z"_s << true << true
                                     << u"2024-05-01T10:00:00.000Z"_s;
    QTest::newRow("microseconds kept")
        << u"2024-05-01T10:00:00.123456Z"_s << true << true << u"2024-05-01T10:00:00.123456Z"_s;
    QTest::newRow("offset becomes utc")
        << u"2024-05-01T12:30:00+02:30"_s << true << true << u"2024-05-01T10:00:00.000Z"_s;
    QTest::newRow("blank separator, local")
        << u"2024-05-01 08:15:30.5"_s << true << false << u"2024-05-01T08:15:30.500"_s;
    QTest::newRow("no fraction, local")
        << u"2023-12-31T23:59:59"_s << true << false << u"2023-12-31T23:59:59.000"_s;
    QTest::newRow("long fraction rounds")
        << u"2024-05-01T10:00:00.0000004Z"_s << true << true << u"2024-05-01T10:00:00.000Z"_s;
    QTest::newRow("local time the clocks skip")
        << u"2026-03-29T02:30:00"_s << true << false << u"2026-03-29T03:30:00.000"_s;
    QTest::newRow("not a date") << u"yesterday"_s << false << false << QString();
    QTest::newRow("bad month") << u"2024-13-01T00:00:00Z"_s << false << false << QString();
}

void RecordsTest::dateTimeParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, utc);
    QFETCH(QString, written);

    const auto parsed = voxaly::DateTime::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed->isUtc(), utc);
    QCOMPARE(parsed->toIsoString(), written);
    QCOMPARE(voxaly::DateTime::parse(parsed->toIsoString()), parsed);
}

void RecordsTest::noteTitle_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("title");

    QTest::newRow("neither title nor summary") << uR"({"_id":"a"})"_s << QString();
    QTest::newRow("title trimmed") << uR"({"title":"  Groceries \n"})"_s << u"Groceries"_s;
    QTest::newRow("empty title, summary's first line")
        << uR"({"title":"","summary":"\n\n## Plan\nfurther line"})"_s << u"## Plan"_s;
    QTest::newRow("missing title, summary's first line") << uR"({"summary":"First\nSecond"})"_s << u"First"_s;
    QTest::newRow("blank summary") << uR"({"title":" ","summary":"   "})"_s << u"Untitled"_s;
    QTest::newRow("null title, no summary") << uR"({"title":null})"_s << QString();
    QTest::newRow("title wins over summary") << uR"({"title":"T","summary":"S"})"_s << u"T"_s;
}

void RecordsTest::noteTitle()
{
    QFETCH(QString, json);
    QFETCH(QString, title);
    const auto note = voxaly::TranscriptModel::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(note.title, title);
}

void RecordsTest::noteWithoutIdGetsFreshUuid()
{
    const Json json = parse(R"({"title":"x","_id":null})");
    const auto a = voxaly::TranscriptModel::fromJson(json);
    const auto b = voxaly::TranscriptModel::fromJson(json);
    QCOMPARE(a.id.size(), 36);
    const QUuid uuid(a.id);
    QVERIFY(!uuid.isNull());
    QCOMPARE(uuid.version(), QUuid::Random);
    QCOMPARE(uuid.variant(), QUuid::DCE);
    QVERIFY(!(a == b));
    QVERIFY(a == a);
}

void RecordsTest::noteDatesBecomeLocal()
{
    const auto note = voxaly::TranscriptModel::fromJson(parse(R"({"createdAt":"2024-05-01T10:00:00.000Z"})"));
    QVERIFY(note.createdAt);
    QVERIFY(!note.createdAt->isUtc());
    const Json written = note.toJson();
    const QString text = QString::fromStdString(written["createdAt"].get<std::string>());
    QCOMPARE(text, u"2024-05-01T12:00:00.000"_s);

    const auto again = voxaly::TranscriptModel::fromJson(written);
    QCOMPARE(again.createdAt, note.createdAt);
    QCOMPARE(again.createdAt->toUtc().toIsoString(), u"2024-05-01T10:00:00.000Z"_s);
}

void RecordsTest::integerDurationIsReal()
{
    const auto note = voxaly::TranscriptModel::fromJson(parse(R"({"duration":12})"));
    QCOMPARE(note.duration, std::optional<double>(12.0));
    const Json written = note.toJson();
    QVERIFY(written["duration"].is_number_float());
    QCOMPARE(written["duration"].dump(), std::string("12.0"));
}

// A note is stored in its written form and read from it at the next start.
void RecordsTest::noteReadsBackWhatItWrites_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("local time a year past six digits") << uR"({"createdAt":"+999999-12-31T23:59:59Z"})"_s;
    QTest::newRow("utc a year before six digits") << uR"({"createdAt":"-999999-01-01T00:30:00+02:00"})"_s;
    QTest::newRow("local time the clocks skip") << uR"({"updatedAt":"2026-03-29T02:30:00"})"_s;
}

void RecordsTest::noteReadsBackWhatItWrites()
{
    QFETCH(QString, json);
    const Json written = voxaly::TranscriptModel::fromJson(Json::parse(json.toStdString())).toJson();
    QCOMPARE(voxaly::TranscriptModel::fromJson(Json::parse(written.dump())).toJson(), written);
}

void RecordsTest::noteRoundTripKeepsEveryMember()
{
    const auto note = voxaly::TranscriptModel::fromJson(parse(kFullNote));
    const auto back = voxaly::TranscriptModel::fromJson(note.toJson());

    QCOMPARE(back.title, note.title);
    QCOMPARE(back.userId, note.userId);
    QCOMPARE(back.text, note.text);
    QCOMPARE(back.duration, note.duration);
    QCOMPARE(back.via, note.via);
    QCOMPARE(back.file, note.file);
    QCOMPARE(back.summary, note.summary);
    QVERIFY(back.metadata && back.metadata == note.metadata);
    QCOMPARE(*back.metadata->tags->majorBrand, u"M4A "_s);
    QCOMPARE(back.status, note.status);
    QCOMPARE(back.noteStatus, note.noteStatus);
    QCOMPARE(back.language, note.language);
    QVERIFY(back.userAgent && back.userAgent == note.userAgent);
    QCOMPARE(back.id, u"note-1"_s);
    QCOMPARE(back.createdAt, note.createdAt);
    QCOMPARE(back.updatedAt->extraMicros(), 456);
    QCOMPARE(back.updatedAt, note.updatedAt);
    QCOMPARE(back.v, std::optional<qint64>(2));
    // The format is passed back to the service unchanged: compare its whole JSON form.
    QVERIFY(back.format);
    QCOMPARE(back.format->toJson().dump(), note.format->toJson().dump());
    QCOMPARE(back.format->toJson().dump(), parse(kFullNote)["format"].dump());
    QCOMPARE(back.toJson().dump(), note.toJson().dump());
}

void RecordsTest::noteWritesKeysInOrder()
{
    const auto note = voxaly::TranscriptModel::fromJson(parse(R"({"summary":"s","title":"t"})"));
    const QStringList expected{u"title"_s,      u"userId"_s,   u"text"_s,      u"duration"_s, u"via"_s,
                               u"file"_s,       u"summary"_s,  u"metadata"_s,  u"format"_s,   u"status"_s,
                               u"noteStatus"_s, u"language"_s, u"userAgent"_s, u"_id"_s,      u"createdAt"_s,
                               u"updatedAt"_s,  u"__v"_s};
    const Json written = note.toJson();
    QCOMPARE(keysOf(written), expected);
    QVERIFY(written["metadata"].is_null());
    QVERIFY(written["text"].is_null());

    const auto meta = voxaly::Metadata::fromJson(Json::object());
    QCOMPARE(keysOf(meta.toJson()),
             (QStringList{u"filename"_s, u"nb_streams"_s, u"nb_programs"_s, u"format_name"_s,
                          u"format_long_name"_s, u"start_time"_s, u"duration"_s, u"size"_s, u"bit_rate"_s,
                          u"probe_score"_s, u"tags"_s}));
}

void RecordsTest::wrongTypeFails_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("title a number") << uR"({"title":3})"_s;
    QTest::newRow("duration a text") << uR"({"duration":"12"})"_s;
    QTest::newRow("metadata a list") << uR"({"metadata":[]})"_s;
    QTest::newRow("nested size a text") << uR"({"metadata":{"size":"12"}})"_s;
    QTest::newRow("createdAt not a date") << uR"({"createdAt":"soon"})"_s;
    QTest::newRow("format's isOpen a text") << uR"({"format":{"isOpen":"yes"}})"_s;
    QTest::newRow("__v a fraction") << uR"({"__v":1.5})"_s;
    QTest::newRow("__v beyond any integer") << uR"({"__v":1e300})"_s;
    QTest::newRow("__v 2^63 written as a real") << uR"({"__v":9223372036854775808.0})"_s;
    QTest::newRow("size beyond a signed integer") << uR"({"metadata":{"size":18446744073709551615}})"_s;
}

void RecordsTest::wrongTypeFails()
{
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(voxaly::RecordError,
                             voxaly::TranscriptModel::fromJson(Json::parse(json.toStdString())));
}

void RecordsTest::secureModelKeepsAnyValues()
{
    const Json input = parse(R"({"category":"Tasks","_id":17,"title":"Plan","extra":"ignored",
                                 "info":{"b":1,"a":[null,2]},"createdAt":"2024-01-02T03:04:05Z"})");
    const auto model = voxaly::SecureModel::fromJson(input);
    const Json out = model.toJson();
    QCOMPARE(keysOf(out), (QStringList{u"_id"_s, u"userId"_s, u"title"_s, u"emoji"_s, u"isOpen"_s, u"svg"_s,
                                       u"description"_s, u"info"_s, u"catId"_s, u"isActive"_s, u"__v"_s,
                                       u"createdAt"_s, u"updatedAt"_s, u"identifier"_s, u"isfavourite"_s,
                                       u"cat"_s, u"category"_s, u"catIdentifier"_s}));
    QCOMPARE(out["_id"].dump(), Json(17).dump());
    QCOMPARE(out["info"].dump(), std::string(R"({"b":1,"a":[null,2]})"));
    // Catalogue dates stay in UTC.
    QCOMPARE(out["createdAt"].dump(), Json("2024-01-02T03:04:05.000Z").dump());
    QVERIFY(!out.contains("extra"));
    QCOMPARE(model.idText(), u"17"_s);
}

void RecordsTest::secureModelEquality()
{
    const auto a = voxaly::SecureModel::fromJson(parse(R"({"_id":"f1","title":"One"})"));
    const auto b = voxaly::SecureModel::fromJson(parse(R"({"_id":"f1","title":"Two"})"));
    const auto c = voxaly::SecureModel::fromJson(parse(R"({"_id":"f2","title":"One"})"));
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<voxaly::SecureModel>()(a), std::hash<voxaly::SecureModel>()(b));
    QVERIFY(!(a == c));
}

void RecordsTest::secureListReading()
{
    const auto list = voxaly::secureListModelFromJson(
        uR"({"count":2,"s":1,"d":[{"_id":"a","category":"X"},{"_id":"b"}],"page":1,"limit":50000,"totalPages":1})"_s);
    QVERIFY(list.d);
    QCOMPARE(list.d->size(), size_t(2));
    QCOMPARE(list.d->at(0).categoryText(), u"X"_s);
    QCOMPARE(keysOf(list.toJson()),
             (QStringList{u"s"_s, u"d"_s, u"page"_s, u"limit"_s, u"totalPages"_s, u"count"_s}));

    const auto empty = voxaly::secureListModelFromJson(uR"({"s":1})"_s);
    QVERIFY(!empty.d);

    QVERIFY_THROWS_EXCEPTION(voxaly::RecordError, voxaly::secureListModelFromJson(uR"({"d":["a"]})"_s));
    QVERIFY_THROWS_EXCEPTION(std::exception, voxaly::secureListModelFromJson(uR"([1])"_s));
    QVERIFY_THROWS_EXCEPTION(std::exception, voxaly::secureListModelFromJson(u"{not json"_s));
}

void RecordsTest::nameCapitalisation_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("stored");
    QTest::newRow("runs of blanks survive") << u"  mARY  ann lee "_s << u"Mary  Ann Lee"_s;
    QTest::newRow("single word") << u"bob"_s << u"Bob"_s;
    QTest::newRow("only blanks kept as received") << u"   "_s << u"   "_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("non-latin") << u"élodie ÇA"_s << u"Élodie Ça"_s;
}

void RecordsTest::nameCapitalisation()
{
    QFETCH(QString, received);
    QFETCH(QString, stored);
    Json json = Json::object();
    json["name"] = received.toStdString();
    const auto user = voxaly::UserDetailModel::fromJson(json);
    QCOMPARE(user.name, std::optional<QString>(stored));
}

void RecordsTest::userDetailConversions()
{
    const auto user = voxaly::userDetailModelFromJson(uR"({
        "_id":"u1","LLMProvider":"gpt-x",
        "favouritePrompts":["f-text",{"_id":"f-obj","title":"Obj"}],
        "defaultPrompt":{"_id":"d1"},
        "createdAt":"2024-02-03T04:05:06.007Z",
        "favouriteLangs":[{"_id":"l1"},"odd",null]})"_s);
    QVERIFY(user.llmProvider);
    QCOMPARE(user.llmProvider->value, std::optional<QString>(u"gpt-x"_s));
    QVERIFY(!user.llmProvider->title);
    QVERIFY(user.favouritePrompts);
    QCOMPARE(user.favouritePrompts->size(), size_t(2));
    QCOMPARE(user.favouritePrompts->at(0).id.dump(), Json("f-text").dump());
    QVERIFY(user.favouritePrompts->at(0).title.is_null());
    QCOMPARE(user.favouritePrompts->at(1).titleText(), u"Obj"_s);
    // Written back the way they came: the text as a text, the object as a format.
    const Json favourites = user.toJson()["favouritePrompts"];
    QVERIFY(favourites.at(0).is_string());
    QCOMPARE(favourites.at(0).dump(), Json("f-text").dump());
    QVERIFY(favourites.at(1).is_object());
    QCOMPARE(favourites.at(1)["_id"].dump(), Json("f-obj").dump());
    QVERIFY(user.createdAt->isUtc());
    QCOMPARE(user.favouriteLangs->size(), size_t(3));

    const auto objectProvider =
        voxaly::UserDetailModel::fromJson(parse(R"({"LLMProvider":{"title":"Model","value":"m"}})"));
    QCOMPARE(objectProvider.llmProvider->title, std::optional<QString>(u"Model"_s));

    QVERIFY_THROWS_EXCEPTION(voxaly::RecordError,
                             voxaly::UserDetailModel::fromJson(parse(R"({"favouritePrompts":[3]})")));
    QVERIFY_THROWS_EXCEPTION(voxaly::RecordError,
                             voxaly::UserDetailModel::fromJson(parse(R"({"defaultPrompt":"d1"})")));
    QVERIFY_THROWS_EXCEPTION(voxaly::RecordError,
                             voxaly::UserDetailModel::fromJson(parse(R"({"LLMProvider":5})")));
}

void RecordsTest::userDetailWriting()
{
    const auto user = voxaly::UserDetailModel::fromJson(parse(R"({"_id":"u1","pic":""})"));
    const Json out = user.toJson();
    QCOMPARE(keysOf(out), (QStringList{u"_id"_s,
                                       u"name"_s,
                                       u"email"_s,
                                       u"password"_s,
                                       u"socialPic"_s,
                                       u"pic"_s,
                                       u"favouritePrompts"_s,
                                       u"defaultPrompt"_s,
                                       u"defaultSummaryLang"_s,
                                       u"defaultTranscriptLang"_s,
                                       u"LLMProvider"_s,
                                       u"emailVerified"_s,
                                       u"isViaSocial"_s,
                                       u"onlyTranscript"_s,
                                       u"gender"_s,
                                       u"role"_s,
                                       u"createdAt"_s,
                                       u"updatedAt"_s,
                                       u"__v"_s,
                                       u"favouriteLangs"_s}));
    QCOMPARE(out["favouritePrompts"].dump(), Json::array().dump());
    QCOMPARE(out["favouriteLangs"].dump(), Json::array().dump());
    QCOMPARE(out["pic"].dump(), Json("").dump());
}

void RecordsTest::languageAndAiModelEquality()
{
    const auto a = voxaly::LanguageList::fromJson(parse(R"({"_id":"en","title":"English","whisper":1})"));
    const auto b = voxaly::LanguageList::fromJson(parse(R"({"_id":"en","title":"Anglais"})"));
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(keysOf(a.toJson()), (QStringList{u"_id"_s, u"sCode"_s, u"lCode"_s, u"notes"_s, u"whisper"_s,
                                              u"chat"_s, u"title"_s, u"isFavourite"_s}));

    const auto m1 = voxaly::AiModel::fromJson(parse(R"({"title":"A","value":"v"})"));
    const auto m2 = voxaly::AiModel::fromJson(parse(R"({"title":"B","value":"v"})"));
    QVERIFY(m1 == m2);
    QCOMPARE(qHash(m1), qHash(m2));
    QCOMPARE(keysOf(m1.toJson()), (QStringList{u"title"_s, u"value"_s}));
}

void RecordsTest::loginUserModelForm()
{
    voxaly::LoginUserModel model;
    model.token = u"t"_s;
    QCOMPARE(model.toJson().dump(),
             std::string(R"({"s":null,"user":null,"token":"t","activeSessions":[],"m":null})"));
    QCOMPARE(voxaly::LoginUserModel::fromJson(parse(R"({"token":"abc","s":1})")).token, u"abc"_s);
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
