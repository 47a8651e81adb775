// The notes list model: every change is signalled row by row (no reset for a single change),
// checked by QAbstractItemModelTester; the roles a row shows; the format icon rules.

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "common_method.h"
#include "note_list_model.h"
#include "svg_display_widget.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

using NotePtr = NoteListModel::NotePtr;

NotePtr makeNote(const QString &id, Json extra = Json::object())
{
    extra["_id"] = id.toStdString();
    if (!extra.contains("title"))
        extra["title"] = "Note " + id.toStdString();
    return std::make_shared<const NoteItem>(TranscriptModel::fromJson(extra));
}

/// Records of a fixed pool, named by one letter; an upper-case letter is a changed copy of
/// the lower-case one (same id, other record).
struct Pool
{
    std::map<QChar, NotePtr> notes;
    NotePtr at(QChar letter)
    {
        auto &note = notes[letter];
        if (!note)
            note = makeNote(QString(letter.toLower()));
        return note;
    }
    std::vector<NotePtr> list(const QString &letters)
    {
        std::vector<NotePtr> result;
        for (const QChar letter : letters)
            result.push_back(at(letter));
        return result;
    }
};

QString lettersOf(const NoteListModel &model, Pool &pool)
{
    QString letters;
    for (const auto &note : model.notes()) {
        for (const auto &[letter, held] : pool.notes) {
            if (held == note)
                letters += letter;
        }
    }
    return letters;
}

/// A list holding @p letters of the pool, checked by the model tester, and what it then signals.
struct WatchedList
{
    NoteListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    Pool &pool;
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
    QSignalSpy counted{&model, &NoteListModel::countChanged};

    WatchedList(Pool &notes, const QString &letters) : pool(notes)
    {
        model.setNotes(pool.list(letters));
        for (QSignalSpy *spy : {&inserted, &removed, &changed, &reset, &counted})
            spy->clear();
    }
};

} // namespace

class NoteListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("resets");

        QTest::newRow("first note") << ""
                                    << "a" << 1 << 0 << 0 << 0;
        QTest::newRow("note added on top") << "cba"
                                           << "dcba" << 1 << 0 << 0 << 0;
        QTest::newRow("middle note deleted") << "dcba"
                                             << "dba" << 0 << 1 << 0 << 0;
        QTest::newRow("last note deleted") << "a"
                                           << "" << 0 << 1 << 0 << 0;
        QTest::newRow("notes far apart deleted") << "axbcyd"
                                                 << "abcd" << 0 << 2 << 0 << 0;
        QTest::newRow("runs deleted") << "abwxcdyz"
                                      << "abcd" << 0 << 2 << 0 << 0;
        QTest::newRow("note changed") << "dcba"
                                      << "dCba" << 0 << 0 << 1 << 0;
        QTest::newRow("several added apart") << "bd"
                                             << "abcde" << 3 << 0 << 0 << 0;
        QTest::newRow("nothing changed") << "cba"
                                         << "cba" << 0 << 0 << 0 << 0;
        QTest::newRow("added and deleted at once") << "xcba"
                                                   << "dcb" << 1 << 2 << 0 << 0;
        QTest::newRow("order changed") << "abcd"
                                       << "acbde" << 1 << 1 << 0 << 0;
        QTest::newRow("everything read afresh") << "cba"
                                                << "CBA" << 0 << 0 << 1 << 0;
        QTest::newRow("another user's list") << "cba"
                                             << "fed" << 0 << 0 << 1 << 0;
        QTest::newRow("other list of another length") << "cba"
                                                      << "xy" << 0 << 0 << 0 << 1;
    }

    void changes()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, changes);
        QFETCH(int, resets);

        Pool pool;
        WatchedList list(pool, before);

        list.model.setNotes(pool.list(after));
        QCOMPARE(lettersOf(list.model, pool), after);
        QCOMPARE(list.model.rowCount(), after.size());
        QCOMPARE(list.inserted.count(), inserts);
        QCOMPARE(list.removed.count(), removes);
        QCOMPARE(list.changed.count(), changes);
        QCOMPARE(list.reset.count(), resets);
        QCOMPARE(list.counted.count(), before.size() == after.size() ? 0 : 1);
    }

    void rangeChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("changes");

        // A page of a load in place of what the list held for it; the rows around stay.
        QTest::newRow("older page appended") << "dc" << 2 << 0 << "ba"
                                             << "dcba" << 1 << 0 << 0;
        QTest::newRow("page read again, unchanged") << "dcba" << 1 << 2 << "cb"
                                                    << "dcba" << 0 << 0 << 0;
        QTest::newRow("page read again, one changed") << "dcba" << 1 << 2 << "Cb"
                                                      << "dCba" << 0 << 0 << 1;
        QTest::newRow("page read again, one gone") << "dcba" << 1 << 2 << "b"
                                                   << "dba" << 0 << 1 << 0;
        QTest::newRow("newest page with a note on top") << "cba" << 0 << 2 << "xcb"
                                                        << "xcba" << 1 << 0 << 0;
        QTest::newRow("nothing in common, rows around kept") << "dcba" << 1 << 2 << "xyz"
                                                             << "dxyza" << 1 << 1 << 0;
    }

    void rangeChanges()
    {
        QFETCH(QString, before);
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, notes);
        QFETCH(QString, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, changes);

        Pool pool;
        WatchedList list(pool, before);

        list.model.replaceRows(row, count, pool.list(notes));
        QCOMPARE(lettersOf(list.model, pool), after);
        QCOMPARE(list.inserted.count(), inserts);
        QCOMPARE(list.removed.count(), removes);
        QCOMPARE(list.changed.count(), changes);
        QCOMPARE(list.reset.count(), 0);
    }

    void singleRowChanges()
    {
        Pool pool;
        WatchedList list(pool, u"cba"_s);

        list.model.insertNotes(0, pool.list(u"d"_s));
        QCOMPARE(lettersOf(list.model, pool), u"dcba"_s);
        list.model.replaceNote(2, pool.at(u'B'));
        QCOMPARE(lettersOf(list.model, pool), u"dcBa"_s);
        list.model.removeNotes(1, 1);
        QCOMPARE(lettersOf(list.model, pool), u"dBa"_s);
        QCOMPARE(list.inserted.count(), 1);
        QCOMPARE(list.inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(list.changed.count(), 1);
        QCOMPARE(list.changed.at(0).at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(list.removed.count(), 1);
        QCOMPARE(list.removed.at(0).at(1).toInt(), 1);
        QCOMPARE(list.counted.count(), 2);
        QCOMPARE(list.reset.count(), 0);
    }

    void roles()
    {
        Json json = Json::object();
        json["title"] = "  Groceries  ";
        json["text"] = "milk and bread";
        json["summary"] = "- milk\n- bread";
        json["file"] = "record_1.m4a";
        json["createdAt"] = "2024-05-01T10:00:00.000Z";
        json["format"] = Json{{"_id", "f1"}, {"emoji", "🛒"}, {"svg", "<svg></svg>"}};
        NoteListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNotes({makeNote(u"n1"_s, json)});
        const QModelIndex row = model.index(0);
        const QDateTime created = QDateTime::fromString(u"2024-05-01T10:00:00.000Z"_s, Qt::ISODateWithMs);

        QCOMPARE(row.data(NoteListModel::NoteIdRole).toString(), u"n1"_s);
        QCOMPARE(row.data(NoteListModel::TitleRole).toString(), u"Groceries"_s);
        QCOMPARE(row.data(NoteListModel::CreatedAtRole).toDateTime(), created);
        QCOMPARE(row.data(NoteListModel::DateTextRole).toString(),
                 CommonMethod::formatDateTime(created.toLocalTime()));
        QCOMPARE(row.data(NoteListModel::FormatIconRole).toString(), u"🛒"_s);
        QCOMPARE(row.data(NoteListModel::TextRole).toString(), u"milk and bread"_s);
        QCOMPARE(row.data(NoteListModel::FileRole).toString(), u"record_1.m4a"_s);
        const QVariantMap note = row.data(NoteListModel::NoteRole).toMap();
        QCOMPARE(note.value(u"_id"_s).toString(), u"n1"_s);
        QCOMPARE(note.value(u"format"_s).toMap().value(u"emoji"_s).toString(), u"🛒"_s);
        QCOMPARE(model.get(0), note);
        QCOMPARE(model.get(1), QVariant(QVariantMap()));
        QCOMPARE(model.roleNames().value(NoteListModel::DateTextRole), QByteArray("dateText"));
    }

    void storedTextGivesTheSameRowsAsTheRecord()
    {
        Json json = Json::object();
        json["_id"] = "n1";
        json["summary"] = "First line\n- [ ] task";
        json["createdAt"] = "2024-05-01T10:00:00.000Z";
        json["format"] = Json{{"_id", "f1"}, {"svg", "<svg></svg>"}};
        const TranscriptModel record = TranscriptModel::fromJson(json);
        const QByteArray text = QByteArray::fromStdString(record.toJson().dump());
        NoteListModel eager;
        NoteListModel lazy;
        eager.setNotes({std::make_shared<const NoteItem>(record)});
        lazy.setNotes({std::make_shared<const NoteItem>(record.id, text)});
        for (int role = NoteListModel::NoteIdRole; role <= NoteListModel::NoteRole; ++role)
            QCOMPARE(lazy.index(0).data(role), eager.index(0).data(role));
        QCOMPARE(lazy.index(0).data(NoteListModel::TitleRole).toString(), u"First line"_s);

        // A text that cannot be read shows as an empty row with its id, and says so in the log.
        NoteListModel broken;
        broken.setNotes({std::make_shared<const NoteItem>(u"n2"_s, QByteArray("{broken"))});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be read"_s));
        QCOMPARE(broken.index(0).data(NoteListModel::TitleRole).toString(), QString());
        QCOMPARE(broken.index(0).data(NoteListModel::NoteIdRole).toString(), u"n2"_s);
    }

    void formatIcon_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("icon");
        QTest::newRow("no format") << QByteArray() << QString();
        QTest::newRow("emoji only") << QByteArray(R"({"emoji":"📝"})") << u"📝"_s;
        QTest::newRow("svg only") << QByteArray(R"({"svg":"<svg/>"})") << u"<svg/>"_s;
        QTest::newRow("emoji wins") << QByteArray(R"({"emoji":"📝","svg":"<svg/>"})") << u"📝"_s;
        QTest::newRow("null emoji") << QByteArray(R"({"emoji":null,"svg":"<svg/>"})") << u"<svg/>"_s;
        QTest::newRow("neither") << QByteArray(R"({"title":"Plain"})") << QString();
    }

    void formatIcon()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, icon);
        Json json = Json::object();
        if (!format.isEmpty())
            json["format"] = Json::parse(format.toStdString());
        QCOMPARE(NoteListModel::formatIconOf(makeNote(u"n"_s, json)->note()), icon);
    }

    void svgMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isSvg");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("emoji") << u"📝"_s << false;
        QTest::newRow("plain svg") << u"<svg viewBox=\"0 0 1 1\"><path d=\"M0 0\"/></svg>"_s << true;
        QTest::newRow("upper case") << u"<SVG><RECT/></SVG>"_s << true;
        QTest::newRow("several lines") << u"<svg>\n<g>\n</g>\n</svg>"_s << true;
        QTest::newRow("leading blank") << u" <svg></svg>"_s << false;
        QTest::newRow("xml declaration") << u"<?xml version=\"1.0\"?><svg></svg>"_s << false;
        QTest::newRow("trailing line feed") << u"<svg></svg>\n"_s << false;
        QTest::newRow("not closed") << u"<svg>"_s << false;
    }

    void svgMarkup()
    {
        QFETCH(QString, text);
        QFETCH(bool, isSvg);
        QCOMPARE(SvgDisplay::isSvgMarkup(text), isSvg);
    }
};

QTEST_GUILESS_MAIN(NoteListModelTest)
#include "tst_note_list_model.moc"
