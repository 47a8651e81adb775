// The Markdown view with a 200 KB summary: time from handing it the note to its first frame,
// beside the floor of one plain Text showing the same characters; and the checklist view with
// a 200 KB checklist: time from one tick to the next frame, beside the floor of rebuilding the
// whole checklist from the ticked text. Both views sit in a Flickable as the note screen holds
// them; the same figures for a 2 KB summary show what the size of the summary costs.

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "checklist_model.h"
#include "layout_scale.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSummaryBytes = 200 * 1024;
constexpr qsizetype kSmallSummaryBytes = 2 * 1024;

QString mixedSummary(qsizetype bytes)
{
    QString text;
    for (int section = 1; text.size() < bytes; ++section) {
        text += u"## Section %1\n\nWe talked about *part %1* and **agreed** on the next steps,\n"
                u"with ~~one~~ two owners and a link to [the notes](https://example.com/notes/%1).\n\n"
                u"1. First point of section %1\n   - a detail\n   - another detail\n2. Second point\n\n"
                u"* [x] Done item %1\n* [ ] Open item %1\n\n| Who | What | When |\n|---|---|---|\n"
                u"| Sam | Room | Monday |\n| Ana | Notes | Tuesday |\n\n```\ncode line %1\n```\n\n"
                u"> A quote from section %1.\n\n---\n\n"_s.arg(section);
    }
    return text;
}

QString checklistSummary(qsizetype bytes)
{
    QString text = u"# Everything to do\n"_s;
    for (int line = 1; text.size() < bytes; ++line)
        text += u"- [ ] Task number %1, with a few words to read\n"_s.arg(line);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print(const char *name, double value, double floor)
{
    std::printf("figure %s_ms %.2f ms\n", name, value);
    std::printf("figure %s_floor_ms %.2f ms\n", name, floor);
    std::printf("figure %s_ratio %.3f x\n", name, floor > 0 ? value / floor : 0.0);
    std::fflush(stdout);
}

class Bench
{
public:
    Bench()
    {
        m_view.engine()->addImportPath(u"qrc:/"_s);
        m_view.resize(400, 560);
        voxaly::LayoutScale::instance().setAvailableSize(400, 560);
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setSource(QUrl(u"qrc:/Voxaly/Shell/HelpScreen.qml"_s));
        m_view.show();
        QTest::qWaitForWindowExposed(&m_view);
        QTest::qWait(200);
    }

    /// Milliseconds from creating @p qml with @p note to the first frame that shows it.
    double firstFrameMs(const QByteArray &qml, const QVariantMap &note)
    {
        QQmlComponent component(m_view.engine());
        component.setData("import QtQuick\nimport Voxaly\nimport Voxaly.Markdown\nimport Voxaly.Notes\n" +
                              qml,
                          QUrl(u"qrc:/Voxaly/bench.qml"_s));
        QElapsedTimer timer;
        timer.start();
        // The note is there before the view completes, as when a screen creates it.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{u"note"_s, note}, {u"width"_s, m_view.width()}}, m_view.rootContext()));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return -1;
        }
        item->setParentItem(m_view.contentItem());
        const double ms = untilFrame(timer);
        m_last = std::move(object);
        return ms;
    }

    /// Milliseconds from @p change to the next frame.
    double frameAfter(const std::function<void()> &change)
    {
        QElapsedTimer timer;
        timer.start();
        change();
        m_view.contentItem()->update();
        return untilFrame(timer);
    }

    QQuickItem *last() const { return qobject_cast<QQuickItem *>(m_last.get()); }
    void drop()
    {
        m_last.reset();
        QTest::qWait(50);
    }

private:
    double untilFrame(const QElapsedTimer &timer)
    {
        bool swapped = false;
        const auto connection =
            QObject::connect(&m_view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        m_view.update();
        if (!QTest::qWaitFor([&] { return swapped; }, 60000))
            std::fprintf(stderr, "no frame was drawn\n");
        QObject::disconnect(connection);
        return double(timer.nsecsElapsed()) / 1e6;
    }

    QQuickView m_view;
    std::unique_ptr<QObject> m_last;
};

} // namespace

// A view as the note screen holds it: in a Flickable that scrolls it, one window high.
QByteArray inScroller(const QByteArray &view)
{
    return "Flickable {\n"
           "    id: scroller\n"
           "    property var note: ({})\n"
           "    readonly property Item view: shown\n"
           "    height: 560\n"
           "    contentHeight: shown.implicitHeight\n"
           "    clip: true\n"
           "    " +
           view +
           " {\n"
           "        id: shown\n"
           "        width: scroller.width\n"
           "        note: scroller.note\n"
           "    }\n"
           "}\n";
}

double markdownFirstFrame(Bench &bench, const QString &summary, const char *name)
{
    const QByteArray markdownView = inScroller("CommonMarkdownWidget");
    const QByteArray plainFloor =
        "AppText { property var note: ({}); text: note.summary ?? \"\"; textFormat: Text.PlainText }";
    const QVariantMap note{{u"summary"_s, summary}};
    std::vector<double> view, floor;
    for (int i = 0; i < 5; ++i) {
        view.push_back(bench.firstFrameMs(markdownView, note));
        bench.drop();
        floor.push_back(bench.firstFrameMs(plainFloor, note));
        bench.drop();
    }
    print(name, median(view), median(floor));
    return median(view);
}

void checklist(Bench &bench, const QString &summary, const char *first, const char *tickName)
{
    const double checklistFirst =
        bench.firstFrameMs(inScroller("CheckboxMarkdownWidget"), {{u"summary"_s, summary}});
    std::printf("figure %s_ms %.2f ms\n", first, checklistFirst);
    auto *widget = qvariant_cast<QQuickItem *>(bench.last()->property("view"));
    std::vector<double> tick, rebuild;
    // Lines in sight, as a user ticks them.
    for (int i = 1; i <= 7; ++i) {
        tick.push_back(bench.frameAfter(
            [&] { QMetaObject::invokeMethod(widget, "toggleCheckbox", Q_ARG(QVariant, QVariant(i))); }));
        // The floor: the whole working copy taken again from the ticked text.
        auto *lines = widget->findChild<voxaly::ChecklistModel *>();
        const QString ticked = widget->property("markdownData").toString();
        rebuild.push_back(bench.frameAfter([&] { lines->setMarkdownData(ticked); }));
    }
    print(tickName, median(tick), median(rebuild));
    bench.drop();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bench bench;
    const QString mixed = mixedSummary(kSummaryBytes);
    std::printf("figure summary_bytes %lld bytes\n", static_cast<long long>(mixed.toUtf8().size()));

    // Warm the type caches once.
    bench.firstFrameMs(inScroller("CommonMarkdownWidget"), {{u"summary"_s, u"# warm"_s}});
    bench.drop();
    markdownFirstFrame(bench, mixedSummary(kSmallSummaryBytes), "markdown_2k_first_frame");
    markdownFirstFrame(bench, mixed, "markdown_200k_first_frame");

    // Scrolled to the end, the end of the summary is what is built and drawn.
    bench.firstFrameMs(inScroller("CommonMarkdownWidget"), {{u"summary"_s, mixed}});
    std::printf("figure markdown_200k_height %.0f px\n", bench.last()->property("contentHeight").toReal());
    const double end = bench.frameAfter([&] {
        QQuickItem *scroller = bench.last();
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    });
    std::printf("figure markdown_200k_scroll_to_end_ms %.2f ms\n", end);
    bench.drop();

    checklist(bench, checklistSummary(kSmallSummaryBytes), "checklist_2k_first_frame", "checklist_2k_tick");
    checklist(bench, checklistSummary(kSummaryBytes), "checklist_200k_first_frame", "checklist_200k_tick");
    return 0;
}
