// The recorder screen in a window, recording from the test desktop's virtual microphone:
// it starts on opening, its button follows the state, bars arrive and only those the box shows
// are kept, the clock advances, stop and discard show only while a recording exists, and
// discarding asks first.
// With VOXALY_SCREENSHOT_DIR set it saves what it drew (VOXALY_SCREENSHOT_THEME=dark for the
// dark theme). Run inside scripts/with-testenv.sh.

#include <QCoroTask>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "common_dialog.h"
#include "controller_registry.h"
#include "layout_scale.h"
#include "navigator.h"
#include "preference_store.h"
#include "presenter.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "recording_presenter.h"
#include "screen_view.h"
#include "theme_controller.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

class RecorderScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    Presenter m_presenter;                   // shows what the services report, as beside the root view
    RecordingPresenter m_recordingPresenter; // and what the recorder reports
    std::unique_ptr<RecordingNotificationServer> m_server;
    std::unique_ptr<QQuickView> m_view;

    RecorderController *recorder() { return RecorderController::global(); }

    QQuickItem *item(const QString &name) { return m_view->rootObject()->findChild<QQuickItem *>(name); }

    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY(target);
        const QPointF centre(target->width() / 2, target->height() / 2);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, target->mapToScene(centre).toPoint());
    }

    int barCount() { return item(u"levelBars"_s)->property("count").toInt(); }

    // The slot of the @p index-th newest level sample (0: the newest).
    QQuickItem *barSlot(int index)
    {
        QQuickItem *slot = nullptr;
        QMetaObject::invokeMethod(item(u"levelBars"_s), "itemAt", Q_RETURN_ARG(QQuickItem *, slot),
                                  Q_ARG(int, barCount() - 1 - index));
        return slot;
    }

    // The height of the bar of the @p index-th newest level sample, once it has grown in.
    double barHeight(int index)
    {
        QQuickItem *slot = barSlot(index);
        auto *bar = slot ? slot->findChild<QQuickItem *>(u"levelBar"_s) : nullptr;
        return bar ? bar->height() : -1;
    }

    QString iconOf() { return item(u"recordButtonIcon"_s)->property("source").toString(); }

    void screenshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString theme = voxaly::test::screenshotTheme();
        QVERIFY(m_view->grabWindow().save(dir + u"/recorder_"_s + name + u'_' + theme + u".png"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY(m_server->start());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        Navigator::instance().reset();
        m_server->calls.clear();
        openScreen();
    }

    // Opens the screen in a new window, as the navigator would.
    void openScreen()
    {
        m_view = voxaly::test::showScreen(u"Recording/RecorderScreen.qml"_s);
        QVERIFY(m_view);
    }

    void cleanup()
    {
        while (auto *dialog = CommonDialog::instance().topDialog())
            dialog->cancel();
        QCoro::waitFor(recorder()->discardRecording());
        m_view.reset();
    }

    void openingStartsAndTheButtonFollowsTheState()
    {
        QTRY_VERIFY(recorder()->isRecording());
        QTRY_VERIFY(iconOf().endsWith(u"pause.svg"_s));
        QVERIFY(item(u"stopButton"_s)->isVisible());
        QVERIFY(item(u"discardButton"_s)->isVisible());

        // Bars arrive; on the idle microphone's silence (-160 dB) each is 320/160 × k high.
        QTRY_VERIFY_WITH_TIMEOUT(barCount() >= 10, 5000);
        const int k = qRound(2 * LayoutScale::instance().sx());
        QTRY_COMPARE(barHeight(5), 2.0 * k);
        QTRY_COMPARE_WITH_TIMEOUT(item(u"clock"_s)->property("text").toString(), u"00:02"_s, 5000);
        screenshot(u"recording"_s);

        click(u"recordButton"_s);
        QTRY_VERIFY(recorder()->isPaused());
        QTRY_VERIFY(iconOf().endsWith(u"play.svg"_s));
        QVERIFY(item(u"stopButton"_s)->isVisible());
        screenshot(u"paused"_s);

        click(u"recordButton"_s);
        QTRY_VERIFY(!recorder()->isPaused());
        QTRY_VERIFY(iconOf().endsWith(u"pause.svg"_s));
    }

    // Bars are kept for what the box shows, however long the recording: once the box is full
    // each new level drops the oldest, the newest stays at the right edge and the bars reach
    // the left edge.
    void theBarsHoldOnlyWhatIsInView()
    {
        QTRY_VERIFY(recorder()->isRecording());
        QQuickItem *box = item(u"levelDisplay"_s);
        const int inView = int(std::ceil(box->width() / 8));
        QVERIFY(inView > 10);
        QSignalSpy samples(recorder(), &RecorderController::amplitudeSampled);
        QTRY_VERIFY_WITH_TIMEOUT(samples.count() >= inView + 20, 10000);
        QCOMPARE(barCount(), inView);

        // A bar that has just arrived is placed on the next polish; place it now, before any
        // further level can arrive.
        QVERIFY(QMetaObject::invokeMethod(item(u"levelBars"_s)->parentItem(), "forceLayout"));
        QQuickItem *newest = barSlot(0);
        QVERIFY(newest);
        const QRectF newestBox = newest->mapRectToItem(box, QRectF(0, 0, newest->width(), newest->height()));
        QCOMPARE(newestBox.right(), box->width());
        QQuickItem *oldest = barSlot(inView - 1);
        QVERIFY(oldest);
        const QRectF oldestBox = oldest->mapRectToItem(box, QRectF(0, 0, oldest->width(), oldest->height()));
        QVERIFY(oldestBox.left() <= 0);
        QVERIFY(oldestBox.right() > 0);
    }

    void stopShowsIdleWithTheLastDuration()
    {
        QTRY_VERIFY(recorder()->isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(recorder()->recordingDuration(), 1, 5000);
        click(u"stopButton"_s);
        QTRY_VERIFY(!recorder()->isRecording());
        QTRY_VERIFY(!item(u"stopButton"_s)->isVisible());
        QVERIFY(!item(u"discardButton"_s)->isVisible());
        QVERIFY(iconOf().endsWith(u"red_record.svg"_s));
        QCOMPARE(item(u"clock"_s)->property("text").toString(),
                 RecorderController::formatDuration(recorder()->recordingDuration()));
        screenshot(u"stopped"_s);
    }

    void openingWhilePausedKeepsThatRecording()
    {
        QTRY_VERIFY(recorder()->isRecording());
        QCoro::waitFor(recorder()->pauseRecording());
        const QString path = recorder()->recordingPath();
        openScreen();
        QTRY_VERIFY(iconOf().endsWith(u"play.svg"_s));
        QVERIFY(recorder()->isPaused());
        QCOMPARE(recorder()->recordingPath(), path);
        QVERIFY(item(u"stopButton"_s)->isVisible());
        QVERIFY(item(u"discardButton"_s)->isVisible());
        QCOMPARE(m_server->summaries().count(u"Recording Started"_s), 1);
    }

    void doublePressFromIdleStartsOneRecording()
    {
        QTRY_VERIFY(recorder()->isRecording());
        QCoro::waitFor(recorder()->stopRecording());
        QTRY_VERIFY(iconOf().endsWith(u"red_record.svg"_s));
        m_server->calls.clear();
        const QDir folder(RecorderController::recordingsFolder());
        const qsizetype files = folder.entryList({u"*.m4a"_s}, QDir::Files).size();
        click(u"recordButton"_s);
        click(u"recordButton"_s);
        QTRY_VERIFY(recorder()->isRecording());
        QTRY_COMPARE(m_server->summaries().count(u"Recording Started"_s), 1);
        QCOMPARE(folder.entryList({u"*.m4a"_s}, QDir::Files).size(), files + 1);
    }

    void discardAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel keeps recording") << false;
        QTest::newRow("confirm discards") << true;
    }

    void discardAsksFirst()
    {
        QFETCH(bool, confirm);
        QTRY_VERIFY(recorder()->isRecording());
        click(u"discardButton"_s);
        QTRY_VERIFY(CommonDialog::instance().topDialog());
        DialogItem *dialog = CommonDialog::instance().topDialog();
        QCOMPARE(dialog->title, u"Discard Recording"_s);
        QCOMPARE(dialog->messageText(), u"Are you sure you want to discard this recording?"_s);
        QCOMPARE(dialog->buttonTitle, u"Discard"_s);
        QVERIFY(dialog->showCancelButton);
        const QString path = recorder()->recordingPath();
        confirm ? dialog->confirm() : dialog->cancel();
        if (confirm) {
            QTRY_VERIFY(!recorder()->isRecording());
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(recorder()->recordingPath(), QString());
            QCOMPARE(Navigator::instance().top()->screen, u"MainHomeScreen"_s);
        } else {
            QVERIFY(recorder()->isRecording());
            QVERIFY(QFileInfo::exists(path));
        }
    }
};

QTEST_MAIN(RecorderScreenTest)
#include "tst_recorder_screen.moc"
