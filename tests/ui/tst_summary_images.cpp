// Pictures in a note's summary, drawn through the application's own image loader: fetched from
// the development service the API base URL names, and from nowhere else on this computer, however
// the address is written (another port, a host name that resolves to this computer, IPv6 and
// IPv4-mapped forms, https, a redirect), nor from files, data or resource addresses. A server
// listening on every loopback address notes whatever reaches it.

#include <QDir>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app_settings.h"
#include "image_cache.h"
#include "listening_server.h"
#include "screen_view.h"
#include "test_devserver.h"

using namespace Qt::StringLiterals;

namespace {

// Runs each picture address through a real summary view and judges the outcome from two sides: the
// status the drawn image ends with, and what the local servers recorded. The data functions supply
// addresses and whether a fetch is expected; showPicture draws one and waits for it to settle,
// then the test compares the servers' records. initTestCase must have started the servers first,
// because the rows are built from their ports. Application settings are shared by the whole run,
// so cleanup restores them after each row. The values below follow the status numbers of QML's
// Image, which the tests read as plain integers.
enum ImageStatus { Null = 0, Ready = 1, Loading = 2, Error = 3 };

// Searches depth first and returns null when nothing matches. The class name is matched by prefix
// because the QML engine appends a generated suffix to the names of types defined in QML.
QQuickItem *findImageWidget(QQuickItem *under)
{
    for (QQuickItem *child : under->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("NetworkImageWidget"))
            return child;
        if (QQuickItem *found = findImageWidget(child))
            return found;
    }
    return nullptr;
}

// Blocks during the lookup and judges by the first address only. A name that does not resolve
// gives false, and the emptiness test keeps constFirst from being called on an empty list.
bool resolvesToLoopback(const QString &name)
{
    const QHostInfo info = QHostInfo::fromName(name);
    return !info.addresses().isEmpty() && info.addresses().constFirst().isLoopback();
}

} // namespace

class SummaryImagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QStandardPaths takes the cache location from this variable on Linux, so it is set before
        // anything here can ask for that path.
        qputenv("XDG_CACHE_HOME", m_dir.path().toUtf8());
        QVERIFY(m_devserver.start());
        // The profile picture the service made at sign-in: a file it serves.
        const QString token = m_devserver.signIn(u"Pia Pictures"_s, u"pia@example.test"_s);
        QVERIFY(!token.isEmpty());
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(m_devserver.apiBaseUrl() + u"user/get-my-details"_s));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        // The spy is attached after the request is sent, yet misses nothing: the reply finishes
        // through the event loop, which runs next in wait().
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(done.wait());
        // A failed or malformed reply ends as an empty string here, which the next check catches.
        m_picture = QJsonDocument::fromJson(reply->readAll()).object().value(u"pic"_s).toString();
        QVERIFY(!m_picture.isEmpty());
        voxaly::AppSettings::instance().load(
            {m_devserver.apiBaseUrl(), m_devserver.webAppUrl(), m_devserver.websiteUrl()});
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(m_listening.start(picture));
        QVERIFY(m_redirecting.start(picture));
        // The file row needs a picture that exists and decodes; with a missing file it would pass
        // without proving a refusal.
        const QString file = m_dir.filePath(u"picture.png"_s);
        QVERIFY(picture.save(file));
        voxaly::test::prepareScreens();
    }

    void onlyTheDevelopmentServiceIsAskedForPictures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        const QString port = QString::number(m_listening.port());
        QTest::newRow("development service over http")
            << m_devserver.apiBaseUrl() + u"file/"_s + m_picture << true;
        QTest::newRow("loopback, another port") << u"http://127.0.0.1:%1/port.png"_s.arg(port) << false;
        QTest::newRow("another loopback address") << u"http://127.0.0.2:%1/other.png"_s.arg(port) << false;
        QTest::newRow("loopback by name") << u"http://localhost:%1/name.png"_s.arg(port) << false;
        QTest::newRow("https to a name resolving to loopback")
            << u"https://localhost:%1/resolved.png"_s.arg(port) << false;
        const QString own = QHostInfo::localHostName();
        // This row exists only on machines whose own name resolves to loopback, so the number of
        // rows can differ between computers.
        if (!own.isEmpty() && own != u"localhost"_s && resolvesToLoopback(own))
            QTest::newRow("https to this computer's own name")
                << u"https://%1:%2/own.png"_s.arg(own, port) << false;
        QTest::newRow("https to a loopback address")
            << u"https://127.0.0.1:%1/literal.png"_s.arg(port) << false;
        QTest::newRow("IPv6 loopback") << u"http://[::1]:%1/six.png"_s.arg(port) << false;
        QTest::newRow("IPv4-mapped loopback")
            << u"https://[::ffff:127.0.0.1]:%1/mapped.png"_s.arg(port) << false;
        QTest::newRow("file") << QUrl::fromLocalFile(m_dir.filePath(u"picture.png"_s)).toString() << false;
        QTest::newRow("data")
            << u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="_s
            << false;
        QTest::newRow("resource") << u"qrc:/assets/images/ui/check.svg"_s << false;
    }

    void onlyTheDevelopmentServiceIsAskedForPictures()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        // Forgets the requests of earlier rows, so that askedForPath can only find one made for
        // this row.
        m_devserver.clearRequests();
        const int connectionsBefore = m_listening.connections();

        std::unique_ptr<QQuickView> view;
        QQuickItem *widget = nullptr;
        QQuickItem *image = nullptr;
        showPicture(address, view, widget, image);
        // A failed check inside showPicture returns from that helper only. If it fails before
        // finding the image, the pointer is still null and the test stops here.
        QVERIFY(image);

        const QString path = QUrl(address).path();
        bool served = false;
        const auto askedForPath = [&] {
            for (const auto &request : m_devserver.requests())
                served = served || request.toObject().value(u"path"_s).toString() == path;
            return served;
        };
        if (fetched) {
            QCOMPARE(image->property("status").toInt(), Ready);
            QTRY_VERIFY(askedForPath());
        } else {
            // Anything but Ready is accepted, since a refused address need not bring the image to
            // Error; showPicture also stops waiting once the widget reports refused.
            QVERIFY(image->property("status").toInt() != Ready);
            QVERIFY2(m_listening.paths().isEmpty(), qPrintable(m_listening.paths().join(u", "_s)));
            // Connections are counted besides paths because an https attempt can open a connection
            // without ever delivering a readable request path.
            QCOMPARE(m_listening.connections(), connectionsBefore);
            QVERIFY(!askedForPath());
        }
    }

    // A service on this computer that redirects, standing in for the development service.
    void redirectsAreCheckedToo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("to the same service") << m_redirecting.origin() + u"final.png"_s << true;
        QTest::newRow("to another port on this computer")
            << u"http://127.0.0.1:%1/after-redirect.png"_s.arg(m_listening.port()) << false;
        QTest::newRow("to loopback by name over https")
            << u"https://localhost:%1/after-redirect.png"_s.arg(m_listening.port()) << false;
    }

    void redirectsAreCheckedToo()
    {
        QFETCH(QString, target);
        QFETCH(bool, fetched);
        // Makes the redirecting server the API's host for this row, so the first hop is permitted
        // and only the redirect's target is in question.
        voxaly::AppSettings::instance().load({m_redirecting.origin() + u"v1/"_s, {}, {}});
        // Gives each row its own path, so redirects registered for different rows stay apart: "to
        // the same service" becomes /hop-to-the-same-service.png.
        const QString hop =
            u"/hop-%1.png"_s.arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'-');
        m_redirecting.redirect(hop, target);
        const int connectionsBefore = m_listening.connections();
        const qsizetype servedBefore = m_redirecting.paths().size();
        std::unique_ptr<QQuickView> view;
        QQuickItem *widget = nullptr;
        QQuickItem *image = nullptr;
        // The origin already ends in a slash, so the hop's leading one is dropped.
        showPicture(m_redirecting.origin() + hop.mid(1), view, widget, image);
        QVERIFY(image);
        // Error is required here, unlike for directly refused addresses, because loading has begun
        // by the time the redirect is turned down.
        QCOMPARE(image->property("status").toInt(), fetched ? Ready : Error);
        const QStringList after = m_redirecting.paths().mid(servedBefore);
        // The whole list is compared, so order and repeats count: /hop-to-the-same-service.png
        // then /final.png when followed, the hop alone when not.
        const QStringList expected = fetched ? QStringList{hop, QUrl(target).path()} : QStringList{hop};
        QCOMPARE(after, expected);
        QVERIFY2(m_listening.paths().isEmpty(), qPrintable(m_listening.paths().join(u", "_s)));
        QCOMPARE(m_listening.connections(), connectionsBefore);
    }

    // Runs after every row, including failed ones, and undoes the settings that
    // redirectsAreCheckedToo replaces.
    void cleanup()
    {
        voxaly::AppSettings::instance().load(
            {m_devserver.apiBaseUrl(), m_devserver.webAppUrl(), m_devserver.websiteUrl()});
    }

private:
    // Shows a summary holding one picture at @p address, drawn through the app's image loader,
    // and waits until the picture has loaded, failed or was never asked for.
    void showPicture(const QString &address, std::unique_ptr<QQuickView> &view, QQuickItem *&widget,
                     QQuickItem *&image)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/"_s);
        // Must come before setSource, as the engine uses the factory when it first needs a network
        // manager. The engine does not own the factory; as a member it outlives each test's view.
        view->engine()->setNetworkAccessManagerFactory(&m_factory);
        view->resize(400, 600);
        const QString qmlFile = m_dir.filePath(u"Summary.qml"_s);
        QFile qml(qmlFile);
        QVERIFY(qml.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The doubled backslashes leave \n escapes for QML to turn into blank lines, making the
        // picture a paragraph of its own. The address goes in unescaped, so it must not contain a
        // double quote, a backslash or a closing parenthesis.
        qml.write(u"import QtQuick\nimport Voxaly.Markdown\nCommonMarkdownWidget { width: 400; "
                  "note: ({ summary: \"Before\\n\\n![picture](%1)\\n\\nAfter\" }) }\n"_s.arg(address)
                      .toUtf8());
        // Closing flushes the text to disk before the engine reads the file.
        qml.close();
        view->setSource(QUrl::fromLocalFile(qmlFile));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY((widget = findImageWidget(view->rootObject())));
        // Relies on the image being the widget's first child; value(0) yields null rather than
        // asserting when there are no children.
        image = widget->childItems().value(0);
        QVERIFY(image);
        QTRY_VERIFY(image->property("status").toInt() == Ready ||
                    image->property("status").toInt() == Error || widget->property("refused").toBool());
    }

    QTemporaryDir m_dir;
    TestDevserver m_devserver;
    voxaly::test::ListeningServer m_listening;
    voxaly::test::ListeningServer m_redirecting;
    voxaly::ImageCacheFactory m_factory;
    // File name from the account's details, appended to the API base URL and file/ to form the one
    // address in the first table expected to load.
    QString m_picture;
};

QTEST_MAIN(SummaryImagesTest)
#include "tst_summary_images.moc"
