// The tray as KDE Plasma and GNOME's AppIndicator extension show it: a StatusNotifierItem with its
// menu exported through com.canonical.dbusmenu. A watcher and host of the test's own own the
// tray on the session bus before the program starts (the desktop itself has no tray); the test
// then reads the item and its menu and acts on them over the bus, as such a panel does. Last,
// the program starts before any tray, and a StatusNotifierItem tray or an XEmbed one (trayer)
// comes after it.
//
// Run inside scripts/with-testenv.sh with VOXALY_TESTENV_TRAY=0 (X server, D-Bus session,
// keyring, PulseAudio).

#include <QCoroTask>
#include <QDBusObjectPath>
#include <QImage>
#include <QTest>

#include "child_process.h"
#include "host_under_test.h"
#include "recording_notification_server.h"
#include "secure_store.h"
#include "status_notifier_tray.h"
#include "system_steps.h"
#include "system_walk.h"
#include "test_devserver.h"
#include "tray_panel.h"
#include "x11_driver.h"

using namespace Qt::StringLiterals;
using voxaly::test::endWithTheTest;
using voxaly::test::HostUnderTest;
using voxaly::test::MenuEntry;
using voxaly::test::runTool;
using voxaly::test::shot;
using voxaly::test::StatusNotifierHost;
using voxaly::test::SystemWalk;
using voxaly::test::trayPanel;
using voxaly::test::waitUntil;
using voxaly::test::X11Driver;

namespace {
constexpr int kStepTimeout = HostUnderTest::StepTimeout;
const QString kGap = u"\u2009\u2009\u2009\u2009\u2009\u2009"_s; // six thin spaces
const QString kStart = u"Ctrl+Super+Alt+R"_s + kGap + u"Start Recording"_s;
const QString kStop = u"Ctrl+Super+Alt+S"_s + kGap + u"Stop Recording"_s;

QImage asset(const QString &name)
{
    return QImage(QStringLiteral(VOXALY_SOURCE_DIR "/assets/images/") + name);
}

// Whether @p shown draws @p picture: the tray's copy went through a premultiplied pixmap, so
// fully transparent pixels lose their colour and the others may be off by a rounding step.
bool draws(const QImage &shown, const QImage &picture)
{
    if (shown.size() != picture.size())
        return false;
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 ||
                qAbs(qBlue(p) - qBlue(q)) > 2 || qAbs(qAlpha(p) - qAlpha(q)) > 2)
                return false;
        }
    }
    return true;
}

bool showsPicture(const QVariantMap &properties, const QImage &picture)
{
    const QList<QImage> icons = StatusNotifierHost::images(properties.value(u"IconPixmap"_s));
    return std::any_of(icons.begin(), icons.end(), [&](const QImage &icon) { return draws(icon, picture); });
}
} // namespace

class TrayStatusNotifierTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_walk.host.stop(); }
    void itemAsThePanelSeesIt_data();
    void itemAsThePanelSeesIt();
    void menuAsThePanelReadsIt();
    void menuAndIconFollowTheRecorder_data();
    void menuAndIconFollowTheRecorder();
    void activateOpensTheMenu();
    void panelRestarts();
    void quitFromTheMenu();
    void panelComesAfterTheProgram_data();
    void panelComesAfterTheProgram();

private:
    /// The menu as the panel reads it now.
    std::optional<MenuEntry> menu() const;
    /// Signals that tell a panel to read the menu again.
    int menuUpdates() const;
    bool notified(const QString &title) const;

    SystemWalk m_walk;
    StatusNotifierHost m_tray;
    QString m_item;
    QStringList m_formats;
    QString m_defaultFormat; // the user's default format, ticked in the menu
};

void TrayStatusNotifierTest::initTestCase()
{
    if (const char *why = SystemWalk::absentDesktop(SystemWalk::Sound))
        QSKIP(why);
    // The only tray here is the one this test brings.
    QVERIFY2(!trayPanel(), "the test desktop has an XEmbed tray; run with VOXALY_TESTENV_TRAY=0");
    QVERIFY(m_tray.start());
    const QString missing = m_walk.prepare({u"xdotool"_s, u"trayer"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing));
    QVERIFY(!m_walk.devserver.storeSignedInUser(u"Sena Notifier"_s, u"sena@example.test"_s).isEmpty());
    const QString token = voxaly::test::storedToken();
    for (const QJsonValue &entry : m_walk.devserver.formatCatalogue(token))
        m_formats << entry.toObject().value(u"title"_s).toString();
    QVERIFY(!m_formats.isEmpty());
    const QJsonObject profile = m_walk.devserver.profile(token);
    m_defaultFormat = profile.value(u"defaultPrompt"_s).toObject().value(u"title"_s).toString();
    QVERIFY2(m_formats.contains(m_defaultFormat), QJsonDocument(profile).toJson().constData());

    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
    // The item registers under the program's own connection, and the watcher tells the host.
    QVERIFY2(waitUntil([&] { return !m_tray.registered().isEmpty(); }, kStepTimeout),
             m_walk.host.log().constData());
    m_item = m_tray.registered().constFirst();
    QCOMPARE(m_tray.items(), QStringList{m_item});
    // The home screen's refresh gives the item its icon and full menu.
    QVERIFY2(waitUntil([&] { return menu() && menu()->find(u"Quit"_s); }, kStepTimeout),
             m_walk.host.log().constData());
}

std::optional<MenuEntry> TrayStatusNotifierTest::menu() const
{
    const auto layout = m_tray.layout(m_item);
    if (!layout)
        return std::nullopt;
    return layout->second;
}

int TrayStatusNotifierTest::menuUpdates() const
{
    return m_tray.signalCount(m_item, u"LayoutUpdated"_s) +
           m_tray.signalCount(m_item, u"ItemsPropertiesUpdated"_s);
}

bool TrayStatusNotifierTest::notified(const QString &title) const
{
    return m_walk.notifications.summaries().contains(title);
}

void TrayStatusNotifierTest::itemAsThePanelSeesIt_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("id") << u"Id"_s << QVariant(u"voxaly-desktop-companion"_s);
    QTest::newRow("title") << u"Title"_s << QVariant(u"voxaly-desktop-companion"_s);
    QTest::newRow("shown") << u"Status"_s << QVariant(u"Active"_s);
    QTest::newRow("category") << u"Category"_s << QVariant(u"ApplicationStatus"_s);
    // Activate is answered (it opens the menu), so a panel may send it.
    QTest::newRow("not only a menu") << u"ItemIsMenu"_s << QVariant(false);
}

void TrayStatusNotifierTest::itemAsThePanelSeesIt()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    const std::optional<QVariantMap> properties = m_tray.properties(m_item);
    QVERIFY(properties);
    QCOMPARE(properties->value(property), expected);
}

void TrayStatusNotifierTest::menuAsThePanelReadsIt()
{
    const std::optional<QVariantMap> properties = m_tray.properties(m_item);
    QVERIFY(properties);
    QVERIFY(properties->value(u"Menu"_s).value<QDBusObjectPath>().path() != u"/NO_DBUSMENU"_s);
    // The icon is the idle one, drawn from the packaged picture.
    QVERIFY(showsPicture(*properties, asset(u"not_recording_icon.png"_s)));
    QVERIFY(!showsPicture(*properties, asset(u"recording_icon.png"_s)));

    QStringList expected{u"Ready to Record (disabled)"_s, u"---"_s, kStart, u"---"_s, u"All Formats >"_s};
    for (const QString &title : std::as_const(m_formats))
        expected << u"  "_s + title + (title == m_defaultFormat ? u" [x]"_s : u" [ ]"_s);
    expected << u"---"_s << u"Quit"_s;
    const std::optional<MenuEntry> shown = menu();
    QVERIFY(shown);
    QCOMPARE(shown->readAloud(), expected);
}

void TrayStatusNotifierTest::menuAndIconFollowTheRecorder_data()
{
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("icon");
    QTest::newRow("start") << kStart << u"Recording Started"_s << u"Recording..."_s << kStop
                           << u"recording_icon.png"_s;
    QTest::newRow("stop") << kStop << u"Recording Stopped"_s << u"Ready to Record"_s << kStart
                          << u"not_recording_icon.png"_s;
}

void TrayStatusNotifierTest::menuAndIconFollowTheRecorder()
{
    QFETCH(QString, choose);
    QFETCH(QString, notice);
    QFETCH(QString, status);
    QFETCH(QString, offered);
    QFETCH(QString, icon);

    const std::optional<MenuEntry> before = menu();
    QVERIFY(before);
    const MenuEntry *entry = before->find(choose);
    QVERIFY2(entry, qPrintable(before->readAloud().join(u'\n')));
    const int updates = menuUpdates();
    const int icons = m_tray.signalCount(m_item, u"NewIcon"_s);
    m_walk.notifications.calls.clear();

    QVERIFY(m_tray.menuEvent(m_item, entry->id));
    QVERIFY2(waitUntil([&] { return notified(notice); }, kStepTimeout), m_walk.host.log().constData());

    // A panel reads the menu again only when told to: once told, one reading shows the new state.
    QVERIFY2(waitUntil([&] { return menuUpdates() > updates; }, kStepTimeout),
             "the menu never said it changed");
    QVERIFY2(waitUntil(
                 [&] {
                     const std::optional<MenuEntry> now = menu();
                     return now && now->find(offered);
                 },
                 kStepTimeout),
             qPrintable(menu() ? menu()->readAloud().join(u'\n') : u"no menu"_s));
    const std::optional<MenuEntry> after = menu();
    QVERIFY(after);
    QCOMPARE(after->children.value(0).label(), status);
    QVERIFY(!after->find(choose));

    QVERIFY2(waitUntil([&] { return m_tray.signalCount(m_item, u"NewIcon"_s) > icons; }, kStepTimeout),
             "the icon never said it changed");
    const QImage wanted = asset(icon);
    QVERIFY2(waitUntil(
                 [&] {
                     const std::optional<QVariantMap> properties = m_tray.properties(m_item);
                     return properties && showsPicture(*properties, wanted);
                 },
                 kStepTimeout),
             qPrintable(icon));
    shot(u"tray_sni_"_s + QString::fromUtf8(QTest::currentDataTag()));
}

void TrayStatusNotifierTest::activateOpensTheMenu()
{
    // The press of a panel's primary button is Activate: the program answers it as it answers a
    // press on its icon anywhere, with its menu at the pointer.
    const QList<X11Driver::WindowId> shown = X11Driver::visibleWindowsOf(m_walk.host.processId());
    const QPoint pointer(1200, 12);
    QVERIFY(
        runTool(u"xdotool"_s, {u"mousemove"_s, QString::number(pointer.x()), QString::number(pointer.y())})
            .ok());
    QVERIFY(m_tray.activate(m_item, pointer.x(), pointer.y()));
    QList<X11Driver::WindowId> opened;
    QVERIFY2(waitUntil(
                 [&] {
                     opened = X11Driver::visibleWindowsOf(m_walk.host.processId());
                     return opened.size() > shown.size();
                 },
                 kStepTimeout),
             m_walk.host.log().constData());
    shot(u"tray_sni_activated"_s);
    // One more window, at the pointer; the program's window stays.
    QCOMPARE(opened.size(), shown.size() + 1);
    for (const X11Driver::WindowId id : shown)
        QVERIFY(opened.contains(id));
    for (const X11Driver::WindowId id : std::as_const(opened)) {
        if (!shown.contains(id))
            QVERIFY2(X11Driver::geometry(id).adjusted(-2, -2, 2, 2).contains(pointer),
                     qPrintable(X11Driver::hex(id)));
    }
    QVERIFY(X11Driver::key(u"Escape"_s));
    QVERIFY(waitUntil([&] { return X11Driver::visibleWindowsOf(m_walk.host.processId()) == shown; },
                      kStepTimeout));
}

void TrayStatusNotifierTest::quitFromTheMenu()
{
    const std::optional<MenuEntry> shown = menu();
    QVERIFY(shown);
    const MenuEntry *quit = shown->find(u"Quit"_s);
    QVERIFY(quit);
    QVERIFY(m_tray.menuEvent(m_item, quit->id));
    const std::optional<int> status = m_walk.host.waitForExit();
    QVERIFY2(status.has_value(), m_walk.host.log().constData());
    QCOMPARE(*status, 0);
    // The item left the tray with the program.
    QVERIFY(waitUntil([&] { return m_tray.unregistered().contains(m_item); }, kStepTimeout));
    QCOMPARE(m_tray.items(), QStringList());
}

void TrayStatusNotifierTest::panelRestarts()
{
    // A panel that restarts (after a crash, an update) finds the item again.
    m_tray.stop();
    const qsizetype before = m_tray.registered().size();
    QVERIFY(m_tray.start());
    QVERIFY2(waitUntil([&] { return m_tray.registered().size() > before; }, kStepTimeout),
             m_walk.host.log().constData());
    QCOMPARE(m_tray.registered().constLast(), m_item);
    QCOMPARE(m_tray.items(), QStringList{m_item});
    const std::optional<MenuEntry> shown = menu();
    QVERIFY(shown && shown->find(u"Quit"_s));
}

void TrayStatusNotifierTest::panelComesAfterTheProgram_data()
{
    QTest::addColumn<bool>("statusNotifier");
    QTest::newRow("StatusNotifierItem") << true;
    QTest::newRow("XEmbed") << false;
}

void TrayStatusNotifierTest::panelComesAfterTheProgram()
{
    QFETCH(bool, statusNotifier);
    // Started at login, the program can be up before the desktop's panel is.
    m_tray.stop();
    m_walk.host.stop();
    QVERIFY2(m_walk.startAtNotes(HostUnderTest::environment(m_walk.devserver.origin())),
             qPrintable(m_walk.describe()));
    // It has tried to show its icon, and found no tray.
    QVERIFY2(waitUntil([&] { return m_walk.host.log().contains("No system tray yet"); }, kStepTimeout),
             m_walk.host.log().constData());

    if (statusNotifier) {
        const qsizetype before = m_tray.registered().size();
        QVERIFY(m_tray.start());
        QVERIFY2(waitUntil([&] { return m_tray.registered().size() > before; }, kStepTimeout),
                 m_walk.host.log().constData());
        m_item = m_tray.registered().constLast();
        QVERIFY(waitUntil([&] { return menu() && menu()->find(u"Quit"_s); }, kStepTimeout));
        const std::optional<QVariantMap> properties = m_tray.properties(m_item);
        QVERIFY(properties && showsPicture(*properties, asset(u"not_recording_icon.png"_s)));
    } else {
        QProcess trayer;
        endWithTheTest(trayer);
        trayer.start(u"trayer"_s,
                     {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
                      u"--height"_s, u"24"_s, u"--expand"_s, u"false"_s, u"--SetDockType"_s, u"true"_s,
                      u"--SetPartialStrut"_s, u"false"_s, u"--transparent"_s, u"false"_s});
        QVERIFY(trayer.waitForStarted());
        QVERIFY2(waitUntil([] { return trayPanel() && trayPanel()->width() >= 16; }, kStepTimeout),
                 m_walk.host.log().constData());
        shot(u"tray_xembed_after_the_program"_s);
        m_walk.host.stop();
        trayer.terminate();
        trayer.waitForFinished();
    }
}

QTEST_MAIN(TrayStatusNotifierTest)
#include "tst_tray_status_notifier.moc"
