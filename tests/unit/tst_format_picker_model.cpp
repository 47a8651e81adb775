// The format picker's list over the settings controller's catalogue: grouping in first-met
// order, search by title in any case, the flattened rows with their headings, selection
// changes that touch two rows, and the quiet time before a typed search runs.

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "format_picker_model.h"
#include "settings_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

/// A format from "category/title"; "-" for a missing member.
SecureModel format(const QString &id, const QString &category, const QString &title)
{
    Json json = Json::object();
    json["_id"] = id.toStdString();
    if (category != u"-"_s)
        json["category"] = category.toStdString();
    if (title != u"-"_s)
        json["title"] = title.toStdString();
    return SecureModel::fromJson(json);
}

/// Summaries and Tasks alternate, so their formats are not adjacent; one entry lacks a category
/// and one a title.
std::vector<SecureModel> catalogue()
{
    return {
        format(u"1"_s, u"Summaries"_s, u"Quick Summary"_s),
        format(u"2"_s, u"Tasks"_s, u"To-Do List"_s),
        format(u"3"_s, u"Meetings"_s, u"Meeting Minutes"_s),
        format(u"4"_s, u"Summaries"_s, u"Brief list"_s),
        format(u"5"_s, u"Tasks"_s, u"Shopping LIST"_s),
        format(u"6"_s, u"-"_s, u"Loose Été Notes"_s),
        format(u"7"_s, u"Writing"_s, u"-"_s),
        format(u"8"_s, u"Summaries"_s, u"TL;DR"_s),
    };
}

/// The rows as text: "# Category" for a heading, the title for a format.
QStringList rowsOf(const FormatPickerModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString title = index.data(FormatPickerModel::TitleRole).toString();
        rows << (index.data(FormatPickerModel::IsHeadingRole).toBool() ? u"# "_s + title : title);
    }
    return rows;
}

/// The grouping as the plain rules give it: a walk through the catalogue that appends each
/// match to its category's list, categories kept in the order met.
QStringList straightforwardGrouping(const std::vector<SecureModel> &formats, const QString &query)
{
    QList<std::pair<QString, QStringList>> groups;
    for (const SecureModel &f : formats) {
        if (!query.isEmpty() && !f.titleText().toLower().contains(query.toLower()))
            continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto &g) { return g.first == f.categoryText(); });
        if (it == groups.end())
            groups.append({f.categoryText(), {f.idText()}});
        else
            it->second << f.idText();
    }
    QStringList flat;
    for (const auto &[category, ids] : groups)
        flat << u"# "_s + category << ids;
    return flat;
}

} // namespace

class FormatPickerModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<SettingsController>();
        m_settings->setSecureList(catalogue());
        m_model = std::make_unique<FormatPickerModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_model->setSettings(m_settings.get());
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_settings.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty: everything, categories in first-met order")
            << QString() << QStringList{u"# Summaries"_s,
                                        u"Quick Summary"_s,
                                        u"Brief list"_s,
                                        u"TL;DR"_s,
                                        u"# Tasks"_s,
                                        u"To-Do List"_s,
                                        u"Shopping LIST"_s,
                                        u"# Meetings"_s,
                                        u"Meeting Minutes"_s,
                                        u"# "_s,
                                        u"Loose Été Notes"_s,
                                        u"# Writing"_s,
                                        QString()};
        // "To-Do List" comes before "Brief list": Tasks is met first among the matches.
        QTest::newRow("any case, first met among the matches")
            << u"lIsT"_s
            << QStringList{u"# Tasks"_s, u"To-Do List"_s, u"Shopping LIST"_s, u"# Summaries"_s,
                           u"Brief list"_s};
        QTest::newRow("a category's name only finds nothing") << u"meetings"_s << QStringList();
        QTest::newRow("a category's name inside a title")
            << u"meeting"_s << QStringList{u"# Meetings"_s, u"Meeting Minutes"_s};
        QTest::newRow("letters beyond ASCII") << u"ÉTÉ"_s << QStringList{u"# "_s, u"Loose Été Notes"_s};
        QTest::newRow("a plain substring, not a pattern") << u"t.*"_s << QStringList();
        QTest::newRow("punctuation") << u"l;d"_s << QStringList{u"# Summaries"_s, u"TL;DR"_s};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        m_settings->searchSecureList(query);
        QCOMPARE(rowsOf(*m_model), rows);
        QCOMPARE(m_model->count(), rows.size());
        QCOMPARE(m_settings->formatGrouping().empty(), rows.isEmpty());
        // The copies other callers read agree with the rows.
        QStringList copies;
        for (const auto &[category, formats] : m_settings->groupedSecureList()) {
            copies << u"# "_s + category;
            for (const SecureModel &f : formats)
                copies << f.titleText();
        }
        QCOMPARE(copies, rows);
    }

    void clearingTheQueryShowsEverything()
    {
        m_settings->searchSecureList(u"zzz"_s);
        QCOMPARE(m_model->count(), 0);
        m_settings->searchSecureList(QString());
        QCOMPARE(m_model->count(), int(catalogue().size()) + 5);
    }

    void largeCatalogueKeepsTheRules_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("common") << u"a"_s;
        QTest::newRow("rare") << u"ZQ7"_s;
        QTest::newRow("number") << u"123"_s;
    }

    void largeCatalogueKeepsTheRules()
    {
        // Random categories in random order: the prepared grouping must give what the plain
        // walk gives, for every query.
        QFETCH(QString, query);
        QRandomGenerator random(42);
        std::vector<SecureModel> formats;
        const QString letters = u"abcdefqz7Q"_s;
        for (int i = 0; i < 20000; ++i) {
            QString title;
            for (int k = 0; k < 6; ++k)
                title += letters.at(random.bounded(letters.size()));
            formats.push_back(
                format(QString::number(i), u"C%1"_s.arg(random.bounded(300)), title + QString::number(i)));
        }
        m_settings->setSecureList(formats);
        m_settings->searchSecureList(query);
        QStringList rows;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row);
            rows << (index.data(FormatPickerModel::IsHeadingRole).toBool()
                         ? u"# "_s + index.data(FormatPickerModel::CategoryRole).toString()
                         : index.data(FormatPickerModel::FormatIdRole).toString());
        }
        QCOMPARE(rows, straightforwardGrouping(formats, query));
    }

    void aNewLoadWaitsForTheNextSearch()
    {
        m_settings->searchSecureList(QString());
        const QStringList before = rowsOf(*m_model);
        m_settings->setSecureList({format(u"9"_s, u"Other"_s, u"Only one"_s)});
        QCOMPARE(rowsOf(*m_model), before);
        m_settings->searchSecureList(QString());
        QCOMPARE(rowsOf(*m_model), (QStringList{u"# Other"_s, u"Only one"_s}));
    }

    void tapping_data()
    {
        QTest::addColumn<QStringList>("taps");        // titles tapped in turn
        QTest::addColumn<QString>("selected");        // the selected title afterwards, empty: none
        QTest::addColumn<QStringList>("lastTouched"); // titles whose row the last tap redrew
        QTest::newRow("a tap selects")
            << QStringList{u"Brief list"_s} << u"Brief list"_s << QStringList{u"Brief list"_s};
        QTest::newRow("tapping the selected one deselects it")
            << QStringList{u"Brief list"_s, u"Brief list"_s} << QString() << QStringList{u"Brief list"_s};
        QTest::newRow("another tap moves the selection")
            << QStringList{u"Brief list"_s, u"Meeting Minutes"_s} << u"Meeting Minutes"_s
            << QStringList{u"Brief list"_s, u"Meeting Minutes"_s};
    }

    void tapping()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, selected);
        QFETCH(QStringList, lastTouched);
        m_settings->searchSecureList(QString());
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(m_model.get(), &QAbstractItemModel::dataChanged);
        for (const QString &title : taps) {
            changes.clear();
            m_model->toggle(int(rowsOf(*m_model).indexOf(title)));
        }
        QCOMPARE(resets.count(), 0);
        QStringList touched;
        for (const auto &change : changes) {
            const auto topLeft = change.at(0).value<QModelIndex>();
            QCOMPARE(change.at(1).value<QModelIndex>(), topLeft);
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{FormatPickerModel::SelectedRole});
            touched << topLeft.data(FormatPickerModel::TitleRole).toString();
        }
        QCOMPARE(touched, lastTouched);

        QStringList shownSelected;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->index(row).data(FormatPickerModel::SelectedRole).toBool())
                shownSelected << m_model->index(row).data(FormatPickerModel::TitleRole).toString();
        }
        QCOMPARE(shownSelected, selected.isEmpty() ? QStringList() : QStringList{selected});
        QCOMPARE(m_settings->selectedSecure().has_value(), !selected.isEmpty());
        if (!selected.isEmpty())
            QCOMPARE(m_settings->selectedSecure()->titleText(), selected);
    }

    void aHeadingTakesNoTap()
    {
        m_settings->searchSecureList(QString());
        m_model->toggle(0);
        QVERIFY(!m_settings->selectedSecure());
    }

    void selectionShowsAfterASearch()
    {
        // Chosen elsewhere (the tray, the profile): shown selected when its row comes back.
        m_settings->searchSecureList(u"zzz"_s);
        m_settings->toggleOptionSecure(u"5"_s);
        m_settings->searchSecureList(u"shopping"_s);
        QCOMPARE(m_model->index(1).data(FormatPickerModel::SelectedRole).toBool(), true);
    }

    void typingWaitsForAQuietHalfSecond_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("pauseAfter");       // pause after this many calls, -1: none
        QTest::addColumn<QStringList>("searched"); // the first title of each search's result
        QTest::newRow("five keys in a burst: one search, for the last text")
            << QStringList{u"s"_s, u"sh"_s, u"sho"_s, u"shop"_s, u"shopp"_s} << -1
            << QStringList{u"Shopping LIST"_s};
        QTest::newRow("a pause between two bursts: two searches")
            << QStringList{u"q"_s, u"qu"_s, u"m"_s, u"me"_s} << 2
            << QStringList{u"Quick Summary"_s, u"Meeting Minutes"_s};
    }

    void typingWaitsForAQuietHalfSecond()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, pauseAfter);
        QFETCH(QStringList, searched);
        QSignalSpy searches(m_settings.get(), &SettingsController::groupedSecureListChanged);
        QStringList firstTitles;
        connect(m_settings.get(), &SettingsController::groupedSecureListChanged, this,
                [&] { firstTitles << rowsOf(*m_model).value(1); });
        for (int i = 0; i < typed.size(); ++i) {
            if (i == pauseAfter)
                QVERIFY(searches.wait(5000));
            m_settings->searchFormatFunction(typed.at(i));
            QTest::qWait(20);
        }
        // Nothing runs while the keys keep coming: each restarts the wait.
        QCOMPARE(searches.count(), pauseAfter < 0 ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(searches.count(), searched.size(), 5000);
        QTest::qWait(SettingsController::kSearchDelayMs * 2);
        QCOMPARE(firstTitles, searched);
    }

private:
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<FormatPickerModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QTEST_MAIN(FormatPickerModelTest)
#include "tst_format_picker_model.moc"
