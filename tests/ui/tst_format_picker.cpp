// The format picker dialog over a screen, with the catalogue of the development service
// (50 000 formats): categories in the order first met, the empty result, Generate without a
// selection, and what Generate sends for a note. With VOXALY_SCREENSHOT_DIR set it also saves
// the loading, results and empty states there (VOXALY_SCREENSHOT_THEME=dark for the dark theme).

#include <QCoroTask>
#include <QCursor>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_settings.h"
#include "app_translation.h"
#include "format_picker.h"
#include "format_picker_model.h"
#include "navigator.h"
#include "network_http.h"
#include "note_controller.h"
#include "notice_queue.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "recording_notification_server.h"
#include "recording_presenter.h"
#include "screen_view.h"
#include "settings_controller.h"
#include "task.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

const QString kFormatPath = u"/v1/transcript/extension/format"_s;
const QString kCataloguePath = u"/v1/transcript/prompt/secure-list"_s;
// The built-in 15 and these make the 50 000 the app asks for.
const QString kExtraFormats = u"49985"_s;

bool shows(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

/// The first visible item whose text is @p text, searched depth first from @p root.
QQuickItem *findText(QQuickItem *root, const QString &text)
{
    if (!root)
        return nullptr;
    if (shows(root) && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findText(child, text))
            return found;
    }
    return nullptr;
}

/// The first item named @p objectName in @p root's item tree (dialogs live in the window's
/// overlay, apart from the screen's object tree).
QQuickItem *findNamed(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamed(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

class FormatPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs scripts/with-testenv.sh");
        QVERIFY(m_notifications.start());
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        QVERIFY(m_server.start({u"--extra-formats"_s, kExtraFormats}));
        QCoro::waitFor(AppTranslation::instance().loadJson());
        AppSettings::instance().load({m_server.apiBaseUrl(), m_server.webAppUrl(), m_server.websiteUrl()});
        const QString token = m_server.signIn(u"Pia Picker"_s, u"pia@example.test"_s);
        QVERIFY(!token.isEmpty());
        QVERIFY(QCoro::waitFor(PreferencesUtil::storeUserToken(token)));
        QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
        QCoro::waitFor(PreferencesUtil::saveUserId(u"user-picker"_s));
        QCoro::waitFor(NoteController::global()->loadUserIdAndNotes());
        Navigator::instance().replaceAll(u"MainHomeScreen"_s);

        QCoro::waitFor(settings()->getTranscriptPromptSecureList());
        QCOMPARE(settings()->secureList().size(), size_t(50000));
        voxaly::test::prepareScreens();
        m_view = voxaly::test::showScreen(u"Shell/HelpScreen.qml"_s, true);
        QVERIFY(m_view);
    }

    void init()
    {
        NoticeQueue::instance().clear();
        settings()->setSelectedSecure(std::nullopt);
        m_server.clearFaults();
        m_server.clearRequests();
        // Nothing hovered in the screenshots.
        QCursor::setPos(m_view->mapToGlobal(QPoint(m_view->width() + 200, m_view->height() + 200)));
    }

    void cleanup()
    {
        FormatPicker::instance().close();
        QTRY_VERIFY(!FormatPicker::instance().isOpen());
        QTRY_VERIFY(!Navigator::instance().isDialogOpen());
    }

    void categoriesShowInTheOrderFirstMet()
    {
        // A filtered search before: opening shows the whole catalogue again.
        settings()->searchSecureList(u"weekly"_s);
        openPicker(QVariantMap{{u"_id"_s, u"n1"_s}, {u"text"_s, u"hello"_s}});
        QVERIFY(findText(root(), u"Choose Format"_s));
        QVERIFY(findText(root(), u"Search format or category"_s));
        auto *model = qobject_cast<FormatPickerModel *>(list()->property("model").value<QObject *>());
        QVERIFY(model);
        QCOMPARE(model->count(), 50000 + 250 + 5);

        QStringList headings;
        for (int row = 0; row < model->rowCount() && headings.size() < 7; ++row) {
            if (model->index(row).data(FormatPickerModel::IsHeadingRole).toBool())
                headings << model->index(row).data(FormatPickerModel::TitleRole).toString();
        }
        // TL;DR, last in the catalogue, joins the first category; the generated categories follow
        // in the order the catalogue first names them, not by number.
        QCOMPARE(headings, (QStringList{u"Summaries"_s, u"Tasks"_s, u"Meetings"_s, u"Writing"_s, u"Study"_s,
                                        u"Collection 1"_s, u"Collection 98"_s}));
        QCOMPARE(model->index(3).data(FormatPickerModel::TitleRole).toString(), u"TL;DR"_s);

        // On screen: the first heading, its rows, in order and from the top; only rows in sight
        // are made.
        QQuickItem *summaries = findText(root(), u"Summaries"_s);
        QQuickItem *quick = findText(root(), u"Quick Summary"_s);
        QQuickItem *tasks = findText(root(), u"Tasks"_s);
        QVERIFY(summaries && quick && tasks);
        QVERIFY(summaries->mapToScene({}).y() < quick->mapToScene({}).y());
        QVERIFY(quick->mapToScene({}).y() < tasks->mapToScene({}).y());
        auto *rows = list()->property("contentItem").value<QQuickItem *>();
        QVERIFY(rows && !rows->childItems().isEmpty());
        QVERIFY(rows->childItems().size() < 60);
        // No taller than 70 % of the window.
        QVERIFY(content()->height() <= m_view->height() * 0.7 + 0.5);
        screenshot(u"results"_s);
        click(findText(root(), u"Key Points"_s));
        QTRY_VERIFY(settings()->selectedSecure());
        screenshot(u"selected"_s);
    }

    void aSearchThatMatchesNoTitleShowsNoFormatsFound()
    {
        openPicker(QVariantMap{{u"_id"_s, u"n1"_s}});
        typeIntoSearch(u"Collection"_s); // a category's name, in no title
        QTRY_VERIFY(findText(root(), u"No formats found"_s));
        QVERIFY(!shows(list()));
        screenshot(u"none_found"_s);

        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        QTRY_VERIFY(shows(list()));
        QVERIFY(!findText(root(), u"No formats found"_s));
        QVERIFY(findText(root(), u"Summaries"_s));
    }

    void generateWithoutASelectionAsksForOne()
    {
        openPicker(QVariantMap{{u"_id"_s, u"n1"_s}, {u"text"_s, u"hello"_s}});
        // Select and deselect: nothing is selected again.
        click(findText(root(), u"Key Points"_s));
        QTRY_VERIFY(settings()->selectedSecure());
        click(findText(root(), u"Key Points"_s));
        QTRY_VERIFY(!settings()->selectedSecure());

        QSignalSpy notices(&NoticeQueue::instance(), &NoticeQueue::noticeShown);
        click(findText(root(), u"Generate"_s));
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), u"Error"_s);
        QCOMPARE(notices.at(0).at(1).toString(), u"Please select a format first"_s);
        QTest::qWait(300);
        QVERIFY(FormatPicker::instance().isOpen());
        QVERIFY(m_server.lastRequestTo(kFormatPath).isEmpty());
    }

    void generateSendsTheFirstPresentText_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("sent");
        QTest::newRow("the transcript")
            << QByteArray(R"({"_id":"n1","text":"the transcript","summary":"a summary","title":"A title"})")
            << u"the transcript"_s;
        QTest::newRow("no transcript: the summary")
            << QByteArray(R"({"_id":"n1","summary":"a summary","title":"A title"})") << u"a summary"_s;
        QTest::newRow("a null transcript is absent")
            << QByteArray(R"({"_id":"n1","text":null,"summary":"a summary"})") << u"a summary"_s;
        QTest::newRow("an empty transcript is present")
            << QByteArray(R"({"_id":"n1","text":"","summary":"a summary"})") << QString();
        QTest::newRow("only a title") << QByteArray(R"({"_id":"n1","title":"A title"})") << u"A title"_s;
        QTest::newRow("none of them") << QByteArray(R"({"_id":"n1"})") << u"hi"_s;
    }

    void generateSendsTheFirstPresentText()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, sent);
        openPicker(QJsonDocument::fromJson(note).toVariant());
        click(findText(root(), u"Key Points"_s));
        QTRY_VERIFY(settings()->selectedSecure());
        const QString chosen = settings()->selectedSecure()->idText();
        // The tapped row's ring turns thick and red.
        QQuickItem *row = findText(root(), u"Key Points"_s)->parentItem()->parentItem();
        auto *ring = findNamed(row, u"formatRing"_s);
        QTRY_COMPARE(ring->property("border").value<QObject *>()->property("width").toInt(), 8);

        click(findText(root(), u"Generate"_s));
        QTRY_VERIFY(!FormatPicker::instance().isOpen());
        // On a loaded machine the request itself can come later than one wait for the log.
        QJsonObject request;
        QTRY_VERIFY_WITH_TIMEOUT(!(request = m_server.lastRequestTo(kFormatPath)).isEmpty(), 30000);
        const QJsonObject body = request.value(u"json"_s).toObject();
        QCOMPARE(body.value(u"text"_s).toString(), sent);
        QVERIFY(body.value(u"text"_s).isString());
        QCOMPARE(body.value(u"format"_s).toObject().value(u"_id"_s).toString(), chosen);
        RecorderController *recorder = RecorderController::global();
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->isProcessing(), 60000);
    }

    void noteScreensOpenItFromQml()
    {
        // As a note screen calls it: a script object for the note, the screen's item as context.
        QQmlComponent caller(m_view->engine());
        caller.setData("import QtQuick\nimport Voxaly.Notes\nItem { id: screen\n"
                       "function summarize() { FormatPicker.open({ _id: \"n7\", text: null, summary: \"from "
                       "qml\" }, screen) } }",
                       QUrl(u"qrc:/caller.qml"_s));
        std::unique_ptr<QObject> screen(
            caller.createWithInitialProperties({{u"parent"_s, QVariant::fromValue(m_view->rootObject())}}));
        QVERIFY2(screen, qPrintable(caller.errorString()));
        QMetaObject::invokeMethod(screen.get(), "summarize");
        QTRY_VERIFY(content() && shows(content()));
        click(findText(root(), u"Key Points"_s));
        QTRY_VERIFY(settings()->selectedSecure());
        click(findText(root(), u"Generate"_s));
        QTRY_VERIFY(!FormatPicker::instance().isOpen());
        QJsonObject request;
        QTRY_VERIFY_WITH_TIMEOUT(!(request = m_server.lastRequestTo(kFormatPath)).isEmpty(), 30000);
        QCOMPARE(request.value(u"json"_s).toObject().value(u"text"_s).toString(), u"from qml"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!RecorderController::global()->isProcessing(), 60000);
    }

    void closingWithoutGenerating_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the close button") << u"button"_s;
        QTest::newRow("the Escape key") << u"escape"_s;
        QTest::newRow("a back request") << u"back"_s;
    }

    void closingWithoutGenerating()
    {
        QFETCH(QString, how);
        openPicker(QVariantMap{{u"_id"_s, u"n1"_s}, {u"text"_s, u"hello"_s}});
        QVERIFY(Navigator::instance().isDialogOpen());
        if (how == u"button"_s)
            click(findNamed(root(), u"dialogClose"_s));
        else if (how == u"escape"_s)
            QTest::keyClick(m_view.get(), Qt::Key_Escape);
        else
            Navigator::instance().back();
        QTRY_VERIFY(!FormatPicker::instance().isOpen());
        QVERIFY(!Navigator::instance().isDialogOpen());
        QVERIFY(m_server.lastRequestTo(kFormatPath).isEmpty());
    }

    void loadingShowsPlaceholders()
    {
        QVERIFY(m_server.queueFault(kCataloguePath, u"delay=2500"_s));
        detach(settings()->getTranscriptPromptSecureList());
        QTRY_VERIFY(settings()->isLoading());
        openPicker(QVariantMap{{u"_id"_s, u"n1"_s}});
        auto *shimmer = findNamed(content(), u"shimmerSecureList"_s);
        QVERIFY(shimmer);
        QVERIFY(shows(shimmer));
        QVERIFY(!shows(list()));
        QTest::qWait(400);
        screenshot(u"loading"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isLoading(), 60000);
        // A load that ends while the picker is open waits for the next search to regroup; the
        // placeholders give way to the grouping the picker opened with.
        QTRY_VERIFY(!shows(shimmer));
        QVERIFY(shows(list()));
    }

private:
    static SettingsController *settings() { return SettingsController::global(); }
    QQuickItem *root() const { return m_view->contentItem(); }
    QQuickItem *content() const { return findNamed(root(), u"setFormatDialogContent"_s); }
    QQuickItem *list() const
    {
        QQuickItem *area = content();
        return findNamed(area, u"formatList"_s);
    }

    void openPicker(const QVariant &note)
    {
        FormatPicker::instance().open(note, m_view->rootObject());
        QVERIFY(FormatPicker::instance().isOpen());
        QTRY_VERIFY(content() && shows(content()));
        // Clicks reach the content once the popup's opening transition, if any, has ended.
        QTRY_VERIFY(FormatPicker::instance().dialog()->property("opened").toBool());
    }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre);
    }

    void typeIntoSearch(const QString &text)
    {
        click(findText(root(), u"Search format or category"_s));
        for (const QChar c : text)
            QTest::keyClick(m_view.get(), c.toLatin1());
    }

    void screenshot(const QString &state)
    {
        const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(300);
        const QImage image = m_view->grabWindow();
        QVERIFY(image.save(dir + u"/format_picker_%1_%2.png"_s.arg(voxaly::test::screenshotTheme(), state)));
    }

    RecordingNotificationServer m_notifications;
    RecordingPresenter m_recordingPresenter; // shows the notices, as beside the root view
    QTemporaryDir m_home;
    TestDevserver m_server;
    std::unique_ptr<QQuickView> m_view;
};

QTEST_MAIN(FormatPickerTest)
#include "tst_format_picker.moc"
