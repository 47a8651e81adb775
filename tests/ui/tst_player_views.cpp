// The two player views load in the App module, and every control on them is named for
// assistive technology. Run inside scripts/with-testenv.sh (Xvfb).

#include <QtTest>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>

#include "screen_view.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

// Opens each player view in a window, looks up its controls by objectName and asks the
// accessibility interface of each for its name. The data rows supply the view's file and the
// controls to check, so a control added to a view is covered once its objectName is listed there.
class PlayerViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::prepareScreens(); }

    void controlsAreNamed_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("inline player")
            << u"Notes/NoteAudioPlayer.qml"_s
            << QStringList{u"playPauseButton"_s, u"progressBar"_s, u"closeButton"_s};
        QTest::newRow("full player") << u"Notes/AudioPlayerUI.qml"_s
                                     << QStringList{u"skipBackButton"_s,    u"playPauseButton"_s,
                                                    u"skipForwardButton"_s, u"speedLabel"_s,
                                                    u"closeButton"_s,       u"progressTrack"_s};
    }

    void controlsAreNamed()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, controls);
        // Holds the view until the test returns; the items looked up below belong to it.
        const auto shown = test::showScreen(view);
        QVERIFY(shown);
        for (const QString &name : controls) {
            auto *item = shown->rootObject()->findChild<QQuickItem *>(name);
            QVERIFY2(item, qPrintable(name));
            // QAccessible caches the interface and keeps ownership, so it is not deleted here.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(accessible, qPrintable(name));
            // Any non-empty name passes; its wording is not compared.
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
        }
    }
};

QTEST_MAIN(PlayerViewsTest)
#include "tst_player_views.moc"
