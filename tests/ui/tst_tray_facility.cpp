// The Qt tray under the test desktop's XEmbed tray (trayer): the menu as the user and a screen
// reader meet it, choices and icon presses as the listener hears them. The StatusNotifierItem
// tray is met in tests/system/tst_tray_status_notifier.
// Run inside scripts/with-testenv.sh.

#include <QtTest>

#include <QAccessible>
#include <QApplication>
#include <QCoroTask>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

#include "qt_tray_facility.h"
#include "tray_panel.h"

Q_DECLARE_METATYPE(voxaly::TrayMenuItem)
Q_DECLARE_METATYPE(std::vector<voxaly::TrayMenuItem>)

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
struct Heard : TrayListener
{
    int presses = 0;
    QList<TrayMenuItem> chosen;
    void onTrayIconMouseDown() override { ++presses; }
    void onTrayMenuItemClick(TrayMenuItem item) override { chosen << item; }
};

TrayMenuItem item(const QString &key, const QString &label,
                  TrayMenuItem::Kind kind = TrayMenuItem::Kind::Normal, bool enabled = true,
                  bool ticked = false)
{
    return {key, label, kind, enabled, ticked, {}};
}

// What a screen reader reads of @p menu, one line per entry: name, then the states it announces.
QStringList readAloud(QMenu *menu, const QString &indent = {})
{
    QStringList lines;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface *entry = list->child(i);
        if (entry->role() == QAccessible::Separator) {
            lines << indent + u"---"_s;
            continue;
        }
        const QAccessible::State state = entry->state();
        QString line = indent + entry->text(QAccessible::Name);
        if (state.checkable)
            line += state.checked ? u" [x]"_s : u" [ ]"_s;
        if (state.disabled)
            line += u" (disabled)"_s;
        lines << line;
        if (QMenu *sub = menu->actions().at(i)->menu()) {
            lines.last() += u" >"_s;
            lines << readAloud(sub, indent + u"  "_s);
        }
    }
    return lines;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->menu()) {
            if (QAction *inner = actionNamed(action->menu(), text))
                return inner;
        } else if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Whether setting the icon is refused. (QCoro::waitFor would not return from a task that throws.)
QCoro::Task<bool> refuses(QtTrayFacility &tray, QString path)
{
    bool refused = false;
    try {
        co_await tray.setIcon(path);
    } catch (const TrayError &) {
        refused = true;
    }
    co_return refused;
}

void click(const QPoint &at, int button)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()),
                                              QString::number(at.y()), u"click"_s, QString::number(button)}),
             0);
}
} // namespace

class TrayFacilityTest : public QObject
{
    Q_OBJECT

    QtTrayFacility m_tray;
    Heard m_heard;
    QString m_icon = QStringLiteral(VOXALY_SOURCE_DIR "/assets/images/not_recording_icon.png");

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QTRY_VERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "needs the tray of scripts/with-testenv.sh");
        QAccessible::setActive(true);
        m_tray.setListener(&m_heard);
    }

    void init() { m_heard = {}; }

    void menuAsReadAloud_data()
    {
        QTest::addColumn<std::vector<TrayMenuItem>>("items");
        QTest::addColumn<QStringList>("heard");

        TrayMenuItem formats{std::nullopt, u"All Formats"_s, TrayMenuItem::Kind::Submenu, true, false, {}};
        formats.items = {item(u"f1"_s, u"Key Points"_s, TrayMenuItem::Kind::CheckBox, true, false),
                         item(u"f2"_s, u"Q&A"_s, TrayMenuItem::Kind::CheckBox, true, true)};
        QTest::newRow("every kind")
            << std::vector<TrayMenuItem>{item(u"status"_s, u"Paused"_s, TrayMenuItem::Kind::Normal, false),
                                         TrayMenuItem::separator(),
                                         item(u"stop_recording"_s, u"Super+Alt+S      Stop Recording"_s),
                                         TrayMenuItem::separator(),
                                         formats,
                                         TrayMenuItem::separator(),
                                         item(u"quit_app"_s, u"Quit"_s)}
            << QStringList{u"Paused (disabled)"_s,
                           u"---"_s,
                           u"Super+Alt+S      Stop Recording"_s,
                           u"---"_s,
                           u"All Formats >"_s,
                           u"  Key Points [ ]"_s,
                           u"  Q&A [x]"_s,
                           u"---"_s,
                           u"Quit"_s};
        TrayMenuItem empty{std::nullopt, u"All Formats"_s, TrayMenuItem::Kind::Submenu, true, false, {}};
        QTest::newRow("empty submenu") << std::vector<TrayMenuItem>{empty, item(u"quit_app"_s, u"Quit"_s)}
                                       << QStringList{u"All Formats >"_s, u"Quit"_s};
    }

    void menuAsReadAloud()
    {
        QFETCH(std::vector<TrayMenuItem>, items);
        QFETCH(QStringList, heard);
        QCoro::waitFor(m_tray.setContextMenu(items));
        QVERIFY(m_tray.menu());
        QCOMPARE(m_tray.trayIcon()->contextMenu(), m_tray.menu());
        QCOMPARE(readAloud(m_tray.menu()), heard);
    }

    void choiceReportsTheItem_data()
    {
        QTest::addColumn<TrayMenuItem>("chosen");
        QTest::newRow("normal") << item(u"start_recording"_s, u"Start Recording"_s);
        QTest::newRow("ticked check box")
            << item(u"f2"_s, u"Q&A"_s, TrayMenuItem::Kind::CheckBox, true, true);
        QTest::newRow("check box") << item(u"f1"_s, u"Key Points"_s, TrayMenuItem::Kind::CheckBox, true,
                                           false);
    }

    void choiceReportsTheItem()
    {
        QFETCH(TrayMenuItem, chosen);
        TrayMenuItem formats{std::nullopt, u"All Formats"_s, TrayMenuItem::Kind::Submenu, true, false, {}};
        formats.items = {chosen};
        QCoro::waitFor(m_tray.setContextMenu({item(u"quit_app"_s, u"Quit"_s), formats}));
        QAction *action = actionNamed(m_tray.menu(), chosen.label == u"Q&A"_s ? u"Q&&A"_s : chosen.label);
        QVERIFY(action);
        action->trigger();
        QTRY_COMPARE(m_heard.chosen.size(), 1);
        QCOMPARE(m_heard.chosen.first(), chosen);
        // The tick stays as the menu's owner gave it until the next menu.
        QCOMPARE(action->isChecked(), chosen.ticked);
    }

    void replacedMenuIsTheOneShown()
    {
        TrayMenuItem formats{std::nullopt, u"All Formats"_s, TrayMenuItem::Kind::Submenu, true, false, {}};
        formats.items = {item(u"f1"_s, u"Key Points"_s, TrayMenuItem::Kind::CheckBox)};
        QCoro::waitFor(m_tray.setContextMenu({item(u"start_recording"_s, u"Start Recording"_s), formats}));
        QPointer<QAction> start = m_tray.menu()->actions().value(0);
        QPointer<QMenu> submenu = m_tray.menu()->actions().value(1)->menu();
        QVERIFY(start && submenu);
        QCoro::waitFor(m_tray.setContextMenu({item(u"stop_recording"_s, u"Stop Recording"_s)}));
        QCOMPARE(m_tray.trayIcon()->contextMenu(), m_tray.menu());
        QCOMPARE(readAloud(m_tray.menu()), QStringList{u"Stop Recording"_s});
        // What the new entries replaced goes.
        QTRY_VERIFY(!start);
        QTRY_VERIFY(!submenu);
    }

    void openMenuShowsTheNewEntries()
    {
        QCoro::waitFor(m_tray.setIcon(m_icon));
        QCoro::waitFor(m_tray.setContextMenu({item(u"start_recording"_s, u"Start Recording"_s)}));
        QCoro::waitFor(m_tray.popUpContextMenu());
        QTRY_VERIFY(m_tray.menu()->isVisible());
        QCoro::waitFor(m_tray.setContextMenu(
            {item(u"stop_recording"_s, u"Stop Recording"_s), item(u"quit_app"_s, u"Quit"_s)}));
        QVERIFY(m_tray.menu()->isVisible());
        QCOMPARE(readAloud(m_tray.menu()), (QStringList{u"Stop Recording"_s, u"Quit"_s}));
        m_tray.menu()->hide();
    }

    void pressesOnTheRealIcon()
    {
        QCoro::waitFor(m_tray.setIcon(m_icon));
        QCoro::waitFor(m_tray.setContextMenu({item(u"quit_app"_s, u"Quit"_s)}));
        QVERIFY(m_tray.trayIcon()->isVisible());
        std::optional<QRect> panel;
        QTRY_VERIFY((panel = test::trayPanel()) && panel->width() >= 16);
        const QPoint centre = panel->center();

        // The left button is reported: the listener decides to open the menu.
        click(centre, 1);
        QTRY_COMPARE(m_heard.presses, 1);
        QVERIFY(!m_tray.menu()->isVisible());
        QCoro::waitFor(m_tray.popUpContextMenu());
        QTRY_VERIFY(m_tray.menu()->isVisible());
        m_tray.menu()->hide();

        // The right button opens the menu without a report.
        click(centre, 3);
        QTRY_VERIFY(m_tray.menu()->isVisible());
        m_tray.menu()->hide();
        QCOMPARE(m_heard.presses, 1);
    }

    void unreadableIconIsRefused()
    {
        QTemporaryDir dir;
        const QString notAnImage = dir.filePath(u"tray_1.png"_s);
        QFile file(notAnImage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        for (const QString &path : {notAnImage, dir.filePath(u"missing.png"_s)}) {
            QVERIFY2(QCoro::waitFor(refuses(m_tray, path)), qPrintable(path));
        }
    }

    void destroyRemovesTheIcon()
    {
        QCoro::waitFor(m_tray.setIcon(m_icon));
        QCoro::waitFor(m_tray.setContextMenu({item(u"quit_app"_s, u"Quit"_s)}));
        QPointer<QSystemTrayIcon> icon = m_tray.trayIcon();
        QPointer<QMenu> menu = m_tray.menu();
        QCoro::waitFor(m_tray.destroy());
        QVERIFY(!icon);
        QVERIFY(!m_tray.trayIcon());
        QTRY_VERIFY(!menu);
        // A later icon comes back.
        QCoro::waitFor(m_tray.setIcon(m_icon));
        QVERIFY(m_tray.trayIcon() && m_tray.trayIcon()->isVisible());
    }
};

QTEST_MAIN(TrayFacilityTest)
#include "tst_tray_facility.moc"
