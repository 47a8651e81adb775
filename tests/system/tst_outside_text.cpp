// Text that comes from outside the program shows as the text it is, never as markup: a profile
// name and e-mail, a note's title and transcript, a format's title, category and description,
// and a service error in a notice each hold image tags naming the development service and a
// second server on this computer. Nothing may fetch them, and the screen reader (AT-SPI) must
// read each text as given (a name with its words capitalised, as names are shown).
//
// Run inside scripts/with-testenv.sh (X server, D-Bus session, keyring).

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

#include "host_under_test.h"
#include "listening_server.h"
#include "note_controller.h"
#include "note_store.h"
#include "recording_notification_server.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "transcript_model.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::HostUnderTest;
using voxaly::test::shot;
using voxaly::test::SystemWalk;
using voxaly::test::waitUntil;

class OutsideTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void outsideTextShowsAsWritten();

private:
    /// Markup for @p field: two images (one on the development service, which the image loader
    /// would fetch, one elsewhere on this computer) and bold text.
    QString markup(const QString &field) const;
    /// Every request for an image the markup names, on either server.
    QStringList fetched();
    bool queueAnswer(const QString &path, int status, const QJsonObject &body, int count);

    SystemWalk m_walk;
    voxaly::test::ListeningServer m_listening;
};

QString OutsideTextTest::markup(const QString &field) const
{
    return u"<img src=\"%1pwn-%3.png\"><img src=\"http://127.0.0.1:%2/pwn-%3.png\"><b>%3 &amp; Bob</b>"_s.arg(
        m_walk.devserver.origin(), QString::number(m_listening.port()), field);
}

QStringList OutsideTextTest::fetched()
{
    QStringList paths = m_listening.paths();
    for (const auto &request : m_walk.devserver.requests()) {
        const QString path = request.toObject().value(u"path"_s).toString();
        if (path.contains(u"pwn-"_s))
            paths << path;
    }
    if (m_listening.connections() > 0)
        paths << u"%1 connections to the second server"_s.arg(m_listening.connections());
    return paths;
}

bool OutsideTextTest::queueAnswer(const QString &path, int status, const QJsonObject &body, int count)
{
    return m_walk.devserver.queueFault(
        path,
        u"status=%1;body="_s.arg(status) +
            QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
        count);
}

void OutsideTextTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop())
        QSKIP(why);
    const QString missing = m_walk.prepare();
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(m_listening.start(picture));

    // The service's own answers, with markup in every text field the program shows.
    const QString userId = m_walk.devserver.storeSignedInUser(u"Plain Pat"_s, u"pat@example.test"_s);
    QVERIFY(!userId.isEmpty());
    const QString token = m_walk.devserver.signIn(u"Plain Pat"_s, u"pat@example.test"_s);
    QJsonObject profile = m_walk.devserver.profile(token);
    QVERIFY(!profile.isEmpty());
    profile[u"name"_s] = markup(u"name"_s);
    profile[u"email"_s] = markup(u"email"_s);
    QVERIFY(queueAnswer(u"/v1/user/get-my-details"_s, 200, profile, 0));
    QJsonArray formats = m_walk.devserver.formatCatalogue(token);
    QVERIFY(!formats.isEmpty());
    QJsonObject first = formats.at(0).toObject();
    first[u"title"_s] = markup(u"format-title"_s);
    first[u"description"_s] = markup(u"format-description"_s);
    first[u"category"_s] = markup(u"format-category"_s);
    formats[0] = first;
    QVERIFY(queueAnswer(u"/v1/transcript/prompt/secure-list"_s, 200,
                        {{u"s"_s, 1},
                         {u"d"_s, formats},
                         {u"page"_s, 1},
                         {u"limit"_s, 50000},
                         {u"totalPages"_s, 1},
                         {u"count"_s, formats.size()}},
                        0));
    QVERIFY(queueAnswer(u"/v1/auth/web-code"_s, 400, {{u"message"_s, markup(u"service-error"_s)}}, 0));

    // A note of that user, stored before the program starts.
    auto *notes = voxaly::NoteController::global();
    QCoro::waitFor(notes->loadUserIdAndNotes());
    QCOMPARE(notes->userId(), std::optional(userId));
    QCoro::waitFor(notes->addNote(
        voxaly::TranscriptModel::fromJson(voxaly::Json{{"_id", "outside-1"},
                                                       {"title", markup(u"title"_s).toStdString()},
                                                       {"text", markup(u"transcript"_s).toStdString()},
                                                       {"createdAt", "2025-03-05T14:07:00.000Z"}})));
    QCoro::waitFor(voxaly::NoteStore::instance().idle());
}

void OutsideTextTest::cleanupTestCase()
{
    m_walk.host.stop();
}

void OutsideTextTest::outsideTextShowsAsWritten()
{
    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));

    // The notes list: the title.
    QVERIFY2(m_walk.host.waitForNode(markup(u"title"_s)), qPrintable(m_walk.host.describe()));
    shot(u"outside-text-list"_s);

    // The note: title and transcript in their fields.
    QVERIFY2(m_walk.openNote(0), qPrintable(m_walk.describe()));
    const auto title = m_walk.host.waitForNode(u"Title"_s);
    QVERIFY2(title, qPrintable(m_walk.host.describe()));
    QCOMPARE(m_walk.host.textOf(*title), std::optional(markup(u"title"_s)));
    const auto transcript = m_walk.host.waitForNode(u"Transcript"_s);
    QVERIFY2(transcript, qPrintable(m_walk.host.describe()));
    QCOMPARE(m_walk.host.textOf(*transcript), std::optional(markup(u"transcript"_s)));

    // The format picker: the format's title and its category.
    QVERIFY2(m_walk.host.press(u"Choose Format"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(markup(u"format-title"_s)), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(markup(u"format-category"_s)), qPrintable(m_walk.host.describe()));
    shot(u"outside-text-picker"_s);
    QVERIFY2(m_walk.host.press(u"Close"_s, {}, HostUnderTest::Topmost), qPrintable(m_walk.host.describe()));
    QVERIFY2(waitUntil([&] { return !m_walk.host.findNode(markup(u"format-title"_s)); },
                       HostUnderTest::StepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.backToNotes(), qPrintable(m_walk.describe()));

    // Settings: the profile's name and e-mail, then a service error in a notice.
    QVERIFY2(m_walk.host.press(u"Settings"_s, u"page tab"_s), qPrintable(m_walk.host.describe()));
    // Names are shown with each word capitalised.
    QVERIFY2(waitUntil(
                 [&] {
                     const QList<voxaly::test::AccessibleNode> nodes = m_walk.host.showingNodes();
                     return std::any_of(
                         nodes.begin(), nodes.end(), [&](const voxaly::test::AccessibleNode &node) {
                             return node.name.compare(markup(u"name"_s), Qt::CaseInsensitive) == 0;
                         });
                 },
                 HostUnderTest::StepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(markup(u"email"_s)), qPrintable(m_walk.host.describe()));
    shot(u"outside-text-settings"_s);
    // The button may lie under the section tabs until the screen is scrolled; a click on a
    // list still moving only stops it.
    std::optional<QRect> last;
    QVERIFY2(waitUntil(
                 [&] {
                     const auto button = m_walk.host.findNode(u"Profile Settings"_s, u"push button"_s);
                     const auto tabs = m_walk.host.findNode(u"Settings"_s, u"page tab"_s);
                     const bool still = button && last == button->extents;
                     last = button ? std::optional(button->extents) : std::nullopt;
                     if (button && tabs && button->extents.bottom() < tabs->extents.top())
                         return still;
                     if (button)
                         voxaly::test::X11Driver::scroll(button->extents.center() - QPoint(0, 100), 3);
                     return false;
                 },
                 HostUnderTest::StepTimeout),
             qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.press(u"Profile Settings"_s, u"push button"_s), qPrintable(m_walk.host.describe()));
    QVERIFY2(m_walk.host.waitForNode(markup(u"service-error"_s)), qPrintable(m_walk.host.describe()));
    shot(u"outside-text-notice"_s);

    // Whatever was drawn has been drawn by now; had any text been read as markup, its images
    // would have been asked for when it was laid out.
    const QStringList asked = fetched();
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u", "_s)));
    // The formats' own icons, drawn from the service's SVG, were not refused on the way.
    QVERIFY2(!m_walk.host.log().contains("Images are not loaded"), m_walk.host.log().constData());
}

QTEST_MAIN(OutsideTextTest)
#include "tst_outside_text.moc"
