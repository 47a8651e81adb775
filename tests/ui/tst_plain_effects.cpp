// Under the software renderer, which draws no shader effects, the widgets that use one still
// draw: a card keeps a shadow, a network image shows (square-cornered) instead of vanishing with
// its mask, and the effect files take every property their users bind.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "listening_server.h"
#include "render_backend.h"
#include "screen_view.h"

using namespace Qt::StringLiterals;

namespace {
// The message handler is a plain function with no object to reach, so what it catches lands in
// this global. init() empties it, and the tests expect it to be still empty when they end.
QStringList g_warnings;

// Replaces the previous handler while installed and passes nothing on, so a caught message is seen
// through the text of the failed check that joins the list.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

// Compares channel by channel with the tolerance included: at the default 8, a channel of 247
// still passes for white's 255 and 246 does not. Alpha is not compared.
bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

class PlainEffectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The graphics API must be chosen before the first window is created; the check after it
        // confirms that the application's own test, which the QML below reads to pick an effect
        // file, agrees.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QVERIFY(voxaly::RenderBackend::software());
        voxaly::test::prepareScreens();
    }

    void init()
    {
        g_warnings.clear();
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/"_s);
        m_view->setColor(Qt::white);
        m_view->resize(200, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), 30000));
        // Installed last, so messages from creating and exposing the window do not count against
        // the test.
        m_previousHandler = qInstallMessageHandler(collectWarnings);
    }

    void cleanup()
    {
        // The handler goes back before the view is destroyed, so messages from the teardown are
        // not collected.
        qInstallMessageHandler(m_previousHandler);
        m_view.reset();
    }

    void cardKeepsAShadow()
    {
        show(u"ShadowContainerWidget { x: 50; y: 50; width: 100; height: 100; color: \"white\";"
             " borderColor: \"white\"; shadowColor: \"#808080\" }"_s);
        const QImage image = m_view->grabWindow();
        // Just outside the card's edge the page is shaded; far from it, it is not.
        QVERIFY2(!near(image.pixelColor(47, 100), Qt::white), "no shadow left of the card");
        // The card covers 50 to 149 in both directions, so column 47 and row 152 each lie in the
        // third pixel outside it. Page, card and border are white, which leaves the shadow as the
        // one thing that can darken them.
        QVERIFY2(!near(image.pixelColor(100, 152), Qt::white), "no shadow below the card");
        QVERIFY(near(image.pixelColor(10, 10), Qt::white));
        // The shadow must not paint over the card itself.
        QVERIFY(near(image.pixelColor(100, 100), Qt::white));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void networkImageShows()
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(QColor(0x33, 0x66, 0xCC));
        voxaly::test::ListeningServer server;
        QVERIFY(server.start(picture));
        show(u"NetworkImageWidget { x: 50; y: 50; width: 100; height: 100; radius: 20; imageUrl: \"%1\" }"_s
                 .arg(u"http://127.0.0.1:%1/picture.png"_s.arg(server.port())));
        // The picture arrives over HTTP some time after the item is created, so a fresh grab is
        // taken on each try. One solid colour survives the scaling from 32 to 100 pixels, and the
        // centre is clear of the rounded corners.
        QTRY_VERIFY(near(m_view->grabWindow().pixelColor(100, 100), QColor(0x33, 0x66, 0xCC)));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void effectsTakeTheirProperties_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("bindings");
        QTest::newRow("backdrop blur")
            << u"BackdropBlur"_s
            << u"item.backdrop = page; item.area = Qt.rect(0, 0, 10, 10); item.radius = 40; item.cornerRadius = 15"_s;
        QTest::newRow("rounded mask") << u"RoundedMask"_s << u"item.target = page; item.cornerRadius = 8"_s;
        QTest::newRow("soft shadow") << u"SoftShadow"_s
                                     << u"item.target = page; item.shadowColor = \"red\""_s;
        QTest::newRow("tint") << u"Tint"_s << u"item.target = page; item.tint = \"red\""_s;
    }

    // The bindings run as script in onLoaded, where assigning to a property the effect lacks
    // raises an error that QML reports as a warning. The collected warnings are therefore the
    // whole check.
    void effectsTakeTheirProperties()
    {
        QFETCH(QString, effect);
        QFETCH(QString, bindings);
        // The files the widgets load by URL when the renderer has no shaders.
        show(u"Item { anchors.fill: parent; Rectangle { id: page; anchors.fill: parent }"
             " Loader { anchors.fill: parent; source: \"qrc:/Voxaly/ui/effects/%1\" + "
             "(RenderBackend.software ? \"Plain\" : \"\") + \".qml\"; onLoaded: { %2 } } }"_s.arg(effect,
                                                                                                  bindings));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

private:
    void show(const QString &item)
    {
        QQmlComponent component(m_view->engine());
        component.setData((u"import QtQuick\nimport Voxaly\n"_s + item).toUtf8(),
                          QUrl(u"qrc:/Voxaly/ui/Test.qml"_s));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        auto *object = qobject_cast<QQuickItem *>(component.create());
        QVERIFY(object);
        // The QObject parent makes the view own the item, so it goes when cleanup() resets the
        // view; the visual parent set next is what gets it drawn.
        object->setParent(m_view.get());
        object->setParentItem(m_view->contentItem());
        QVERIFY(voxaly::test::waitForFrame(m_view.get()));
    }

    std::unique_ptr<QQuickView> m_view;
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_MAIN(PlainEffectsTest)
#include "tst_plain_effects.moc"
