// Records as the values QML reads and back: every kind of JSON value survives both ways, a
// script sees members in the record's order (a QVariantMap would sort them), and records come
// back from script unchanged, also after script code copies and edits them.

#include <QFile>
#include <QJSEngine>
#include <QTest>

#include <algorithm>

#include "note_list_model.h"
#include "qml_value.h"
#include "secure_model.h"
#include "transcript_model.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

/// Reads a record's JSON form into the record and writes it again.
struct RecordKind
{
    Json (*reread)(const Json &) = nullptr;
};

template<typename Record> RecordKind kindOf()
{
    return {[](const Json &json) { return Record::fromJson(json).toJson(); }};
}

Json fixture(const QString &name)
{
    QFile file(QStringLiteral(VOXALY_TEST_DATA "/records/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(file.fileName()));
    const QByteArray text = file.readAll();
    return Json::parse(text.constData(), text.constData() + text.size());
}

QString textOf(const Json &json)
{
    return QString::fromStdString(json.dump());
}

/// The same value with keys in sorted order, as a QVariantMap holds them.
QString sortedTextOf(const Json &json)
{
    return QString::fromStdString(nlohmann::json(json).dump());
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

QStringList scriptKeys(QJSEngine &engine, const QJSValue &value)
{
    return engine.globalObject()
        .property(u"Object"_s)
        .property(u"keys"_s)
        .call({value})
        .toVariant()
        .toStringList();
}

} // namespace

Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(RecordKind)

class QmlValueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void scriptNumbersBecomeIntegersWhenIntegral_data();
    void scriptNumbersBecomeIntegersWhenIntegral();
    void nullAndWhatJsonHasNoFormFor();
    void listShowsNotesInRecordOrder();
    void recordSurvivesScript_data();
    void recordSurvivesScript();
};

void QmlValueTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("nested objects") << R"({"outer":{"inner":{"leaf":"x"},"after":1},"z":{}})"_ba;
    QTest::newRow("nested arrays") << R"([1,"two",[3,[4,[]]],{"five":5},null,true])"_ba;
    QTest::newRow("integers beyond 2^31")
        << R"({"above":2147483648,"below":-2147483649,"2^40":1099511627776,"2^53":9007199254740992})"_ba;
    QTest::newRow("doubles")
        << R"({"half":0.5,"negative":-273.15,"third":0.3333333333333333,"huge":6.02e+23})"_ba;
    QTest::newRow("truth values") << R"({"yes":true,"no":false,"list":[false,true]})"_ba;
    QTest::newRow("null") << R"({"member":null,"element":[null],"nested":{"deep":null}})"_ba;
    QTest::newRow("unicode")
        << R"({"emoji":"🛒✅","accents":"crème brûlée","cjk":"録音","quoted":"a \"b\"\nc"})"_ba;
    QTest::newRow("keys out of sorted order")
        << R"({"title":"t","_id":"i","createdAt":"c","__v":0,"a":1})"_ba;
    QTest::newRow("prototype key is a member") << R"({"__proto__":{"polluted":true},"x":1})"_ba;
    QTest::newRow("top-level text") << R"("plain")"_ba;
    QTest::newRow("top-level null") << "null"_ba;
}

void QmlValueTest::roundTrip()
{
    QFETCH(QByteArray, json);
    const Json value = Json::parse(json.constData(), json.constData() + json.size());
    QJSEngine engine;

    const QJSValue script = qmlvalue::toScript(engine, value);
    QCOMPARE(textOf(qmlvalue::fromScript(script)), textOf(value));

    // What script code sees, and what it hands back when it makes the objects itself.
    engine.globalObject().setProperty(u"v"_s, script);
    QCOMPARE(engine.evaluate(u"JSON.stringify(v)"_s).toString(), textOf(value));
    const QJSValue remade = engine.evaluate(u"JSON.parse(JSON.stringify(v))"_s);
    QVERIFY(!remade.isError());
    QCOMPARE(textOf(qmlvalue::fromScript(remade)), textOf(value));
    QCOMPARE(textOf(qmlvalue::fromVariant(QVariant::fromValue(script))), textOf(value));

    // Without an engine objects are maps: same members and kinds, keys sorted.
    QCOMPARE(textOf(qmlvalue::fromVariant(qmlvalue::toVariant(value))), sortedTextOf(value));
}

void QmlValueTest::scriptNumbersBecomeIntegersWhenIntegral_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("small integer") << u"42"_s << u"42"_s;
    QTest::newRow("negative integer") << u"-7"_s << u"-7"_s;
    QTest::newRow("integral double") << u"3.0"_s << u"3"_s;
    QTest::newRow("2^53") << u"Math.pow(2, 53)"_s << u"9007199254740992"_s;
    QTest::newRow("past 2^53 stays a number") << u"Math.pow(2, 60)"_s << u"1.152921504606847e+18"_s;
    QTest::newRow("fraction") << u"1.5"_s << u"1.5"_s;
    QTest::newRow("not a number is null") << u"NaN"_s << u"null"_s;
    QTest::newRow("infinity is null") << u"-Infinity"_s << u"null"_s;
}

void QmlValueTest::scriptNumbersBecomeIntegersWhenIntegral()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QJSEngine engine;
    QCOMPARE(textOf(qmlvalue::fromScript(engine.evaluate(expression))), expected);
}

void QmlValueTest::nullAndWhatJsonHasNoFormFor()
{
    QJSEngine engine;
    const QJSValue value = engine.evaluate(
        u"({b: undefined, f: function () {}, a: [undefined, function () {}, 1], d: new Date(Date.UTC(2024, 4, 1, 10, 0, 0, 5))})"_s);
    QCOMPARE(textOf(qmlvalue::fromScript(value)), uR"({"a":[null,null,1],"d":"2024-05-01T10:00:00.005Z"})"_s);
    QVERIFY(qmlvalue::fromScript(QJSValue()).is_null());
    // Null reaches QML as null with or without an engine, never as undefined.
    QVERIFY(qmlvalue::toScript(engine, Json()).isNull());
    QCOMPARE(qmlvalue::toVariant(Json()).typeId(), QMetaType::Nullptr);
}

void QmlValueTest::listShowsNotesInRecordOrder()
{
    const Json note = fixture(u"note.json"_s);
    NoteListModel model;
    model.setNotes({std::make_shared<const NoteItem>(TranscriptModel::fromJson(note))});
    const Json written = model.notes().front()->note().toJson();
    const QStringList order = keysOf(written);
    QVERIFY(!std::is_sorted(order.begin(), order.end()));

    QJSEngine engine;
    QJSEngine::setObjectOwnership(&model, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(u"notes"_s, engine.newQObject(&model));

    QCOMPARE(engine.evaluate(u"Object.keys(notes.get(0))"_s).toVariant().toStringList(), keysOf(written));
    QCOMPARE(engine.evaluate(u"Object.keys(notes.get(0).format.description)"_s).toVariant().toStringList(),
             (QStringList{u"zeta"_s, u"alpha"_s}));
    QCOMPARE(engine.evaluate(u"JSON.stringify(notes.get(0))"_s).toString(), textOf(written));
    QCOMPARE(engine.evaluate(u"JSON.stringify(notes.get(1))"_s).toString(), u"{}"_s);

    const QVariant role = model.index(0).data(NoteListModel::NoteRole);
    QCOMPARE(role.metaType(), QMetaType::fromType<QJSValue>());
    QCOMPARE(scriptKeys(engine, role.value<QJSValue>()), keysOf(written));
}

void QmlValueTest::recordSurvivesScript_data()
{
    QTest::addColumn<Json>("record");
    QTest::addColumn<RecordKind>("kind");
    const Json note = fixture(u"note.json"_s);
    QTest::newRow("note with every member") << note << kindOf<TranscriptModel>();
    QTest::newRow("note with absent members") << fixture(u"note_sparse.json"_s) << kindOf<TranscriptModel>();
    QTest::newRow("format keeping any values") << note["format"] << kindOf<SecureModel>();
}

void QmlValueTest::recordSurvivesScript()
{
    QFETCH(Json, record);
    QFETCH(RecordKind, kind);
    const Json written = kind.reread(record);
    QJSEngine engine;

    const QJSValue shown = qmlvalue::toScript(engine, written);
    QCOMPARE(textOf(kind.reread(qmlvalue::fromScript(shown))), textOf(written));

    // A view edits a copy and hands it back: only the edited member changes, order kept.
    QJSValue edit = engine.evaluate(
        u"(function (r) { var c = Object.assign({}, r); c.title = 'Edited ✎'; return c; })"_s);
    const Json edited = qmlvalue::fromScript(edit.call({shown}));
    QCOMPARE(keysOf(edited), keysOf(written));
    Json expected = written;
    expected["title"] = "Edited ✎";
    QCOMPARE(textOf(kind.reread(edited)), textOf(kind.reread(expected)));
}

QTEST_GUILESS_MAIN(QmlValueTest)
#include "tst_qml_value.moc"
