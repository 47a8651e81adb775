// Grouping and searching a catalogue of 50 000 formats, and the format picker's first frame
// with that catalogue loaded. Each figure stands beside its floor from the same run: for
// grouping and search the plain walk the rules describe (copy each match, find its category's
// group by a scan, lower-case every title at every search); for the picker the same dialog with
// an empty catalogue.

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "app_translation.h"
#include "format_picker.h"
#include "format_picker_model.h"
#include "settings_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

constexpr int kFormats = 50000;

/// A catalogue shaped like the development service's generated one: 250 categories taken in a
/// stride, two-word titles with a number, emoji icons.
std::vector<SecureModel> makeCatalogue()
{
    static constexpr std::array<const char *, 12> adjectives{"Brief",  "Detailed", "Formal",    "Casual",
                                                             "Weekly", "Daily",    "Quarterly", "Personal",
                                                             "Team",   "Project",  "Client",    "Research"};
    static constexpr std::array<const char *, 10> nouns{
        "Report", "Digest", "Recap", "Memo", "Plan", "Review", "Brief", "Summary", "Outline", "Checklist"};
    std::vector<SecureModel> formats;
    formats.reserve(kFormats);
    for (int i = 0; i < kFormats; ++i) {
        Json json = Json::object();
        json["_id"] = "65a4f0c1e7d2a90b3d" + std::to_string(100000 + i);
        json["title"] = std::string(adjectives[size_t(i) % adjectives.size()]) + " " +
                        nouns[size_t(i / 12) % nouns.size()] + " " + std::to_string(i + 1);
        json["emoji"] = "📄";
        json["svg"] = nullptr;
        json["description"] = "A generated format.";
        json["category"] = "Collection " + std::to_string((i * 97) % 250 + 1);
        json["catIdentifier"] = "collection";
        formats.push_back(SecureModel::fromJson(json));
    }
    return formats;
}

/// The floor: the rules as a plain walk over copies.
std::vector<SettingsController::Group> plainGrouping(const std::vector<SecureModel> &formats,
                                                     const QString &query)
{
    std::vector<SettingsController::Group> groups;
    const QString needle = query.toLower();
    for (const SecureModel &format : formats) {
        if (!query.isEmpty() && !format.titleText().toLower().contains(needle))
            continue;
        const QString category = format.categoryText();
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == category; });
        if (it == groups.end())
            groups.emplace_back(category, std::vector<SecureModel>{format});
        else
            it->second.push_back(format);
    }
    return groups;
}

double medianMs(int runs, const std::function<void()> &call)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        call();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void print(const char *name, double value, double floor)
{
    std::printf("figure %s_ms %.2f ms\n", name, value);
    std::printf("figure %s_floor_ms %.2f ms\n", name, floor);
    std::printf("figure %s_ratio %.3f x\n", name, floor > 0 ? value / floor : 0.0);
    std::fflush(stdout);
}

/// Milliseconds from FormatPicker.open() to the first frame that shows the dialog.
double pickerFirstFrameMs(QQuickView &view)
{
    QElapsedTimer timer;
    bool swapped = false;
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        if (FormatPicker::instance().isOpen())
            swapped = true;
    });
    timer.start();
    FormatPicker::instance().open(QVariantMap{{u"text"_s, u"bench"_s}}, view.rootObject());
    if (!QTest::qWaitFor([&] { return swapped; }, 10000))
        std::fprintf(stderr, "the picker drew no frame\n");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    FormatPicker::instance().close();
    if (!QTest::qWaitFor([] { return !FormatPicker::instance().isOpen(); }, 10000))
        std::fprintf(stderr, "the picker did not close\n");
    QTest::qWait(50);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoro::waitFor(AppTranslation::instance().loadJson());
    const std::vector<SecureModel> formats = makeCatalogue();
    SettingsController *settings = SettingsController::global();

    // Done once per catalogue load, on the list the load has just made (moved in, not copied).
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        std::vector<SecureModel> loaded = formats;
        QElapsedTimer timer;
        timer.start();
        const auto index = FormatSearchIndex::build(std::move(loaded));
        builds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(builds.begin(), builds.end());
    const double build = builds[builds.size() / 2];
    std::printf("figure index_build_%d_ms %.2f ms\n", kFormats, build);
    settings->setSecureList(formats);

    const double groupAll = medianMs(9, [&] { settings->searchSecureList(QString()); });
    const double groupFloor = medianMs(3, [&] { plainGrouping(formats, QString()); });
    print("group_all_50000", groupAll, groupFloor);

    const std::array<std::pair<const char *, QString>, 5> queries{{{"search_common", u"e"_s},
                                                                   {"search_word", u"weekly"_s},
                                                                   {"search_two_words", u"WEEKLY MEMO"_s},
                                                                   {"search_one", u"daily plan 4957"_s},
                                                                   {"search_none", u"zzz"_s}}};
    for (const auto &[name, query] : queries) {
        const QString q = query;
        const double ms = medianMs(9, [&] { settings->searchSecureList(q); });
        const double floor = medianMs(3, [&] { plainGrouping(formats, q); });
        print(name, ms, floor);
    }

    // The picker's list follows every search: the same searches with its rows rebuilt.
    {
        FormatPickerModel model;
        model.setSettings(settings);
        const double rows = medianMs(9, [&] { settings->searchSecureList(QString()); });
        std::printf("figure group_all_with_rows_ms %.2f ms\n", rows);
        const double rowsWord = medianMs(9, [&] { settings->searchSecureList(u"weekly"_s); });
        std::printf("figure search_word_with_rows_ms %.2f ms\n", rowsWord);
    }

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/"_s);
    view.resize(400, 560);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(u"qrc:/Voxaly/Shell/HelpScreen.qml"_s));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QTest::qWait(300);

    // Warm the QML type caches once, then measure.
    settings->setSecureList({});
    pickerFirstFrameMs(view);
    std::vector<double> empty;
    for (int i = 0; i < 5; ++i)
        empty.push_back(pickerFirstFrameMs(view));
    settings->setSecureList(formats);
    std::vector<double> full;
    for (int i = 0; i < 5; ++i)
        full.push_back(pickerFirstFrameMs(view));
    std::sort(empty.begin(), empty.end());
    std::sort(full.begin(), full.end());
    print("picker_first_frame_50000", full[full.size() / 2], empty[empty.size() / 2]);
    return 0;
}
