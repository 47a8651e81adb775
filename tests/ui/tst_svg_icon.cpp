// Monochrome icons in a window: drawn in the colour asked for whatever the asset's own, kept
// in their own colours when not recoloured, and fitted into their box; an address the icon
// loader cannot read gives no image instead of a crash.

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "screen_view.h"
#include "tinted_icon.h"

using namespace Qt::StringLiterals;

namespace {
struct Coverage
{
    int drawn = 0;    ///< pixels that differ from the white background
    int matching = 0; ///< of those, pixels close to the expected colour
};

Coverage coverageOf(const QImage &image, const QRect &area, const QColor &expected)
{
    Coverage coverage;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 245 && pixel.green() > 245 && pixel.blue() > 245)
                continue;
            ++coverage.drawn;
            // Fully covered pixels only: edges blend into the background.
            if (std::abs(pixel.red() - expected.red()) < 8 &&
                std::abs(pixel.green() - expected.green()) < 8 &&
                std::abs(pixel.blue() - expected.blue()) < 8)
                ++coverage.matching;
        }
    }
    return coverage;
}
} // namespace

class SvgIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { voxaly::test::prepareScreens(); }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/"_s);
        m_view->setColor(Qt::white);
        m_view->resize(200, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), 30000));
    }

    void cleanup()
    {
        m_icon.reset();
        m_view.reset();
    }

    void drawnInItsColour_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QColor>("color");
        QTest::newRow("resource path, red") << u"assets/images/ui/check.svg"_s << QColor(u"#dc2626"_s);
        QTest::newRow("qrc address, green") << u"qrc:/assets/images/ui/bold.svg"_s << QColor(u"#00a000"_s);
        QTest::newRow("black") << u"assets/images/ui/bell-off.svg"_s << QColor(Qt::black);
    }

    void drawnInItsColour()
    {
        QFETCH(QString, source);
        QFETCH(QColor, color);
        make(u"source: \"%1\"; color: \"%2\""_s.arg(source, color.name()));
        QTRY_VERIFY(imageOf(m_icon.get()) && imageOf(m_icon.get())->property("status").toInt() == 1);
        const Coverage coverage = coverageOf(grab(), QRect(20, 20, 48, 48), color);
        // The strokes are drawn, and apart from blended edges all in the asked colour.
        QVERIFY2(coverage.drawn > 40, qPrintable(QString::number(coverage.drawn)));
        QVERIFY2(coverage.matching * 3 > coverage.drawn,
                 qPrintable(u"%1 of %2"_s.arg(coverage.matching).arg(coverage.drawn)));
        QCOMPARE(coverageOf(grab(), QRect(20, 20, 48, 48), QColor(u"#123456"_s)).matching, 0);
    }

    void keptInItsOwnColours_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("resource path") << u"assets/images/red_record.svg"_s;
        QTest::newRow("qrc address") << u"qrc:/assets/images/red_record.svg"_s;
    }

    void keptInItsOwnColours()
    {
        QFETCH(QString, source);
        make(u"source: \"%1\"; recolor: false; color: \"#00a000\""_s.arg(source));
        QTRY_VERIFY(imageOf(m_icon.get()) && imageOf(m_icon.get())->property("status").toInt() == 1);
        // The asset's red disc and white microphone, not the colour the icon names.
        const QImage shown = grab();
        QVERIFY(coverageOf(shown, QRect(20, 20, 48, 48), QColor(u"#dc2626"_s)).matching > 200);
        QVERIFY(coverageOf(shown, QRect(40, 30, 8, 16), Qt::white).drawn < 128);
        QCOMPARE(coverageOf(shown, QRect(20, 20, 48, 48), QColor(u"#00a000"_s)).matching, 0);
        // Drawn without Qt Quick's own file reading, which loads every image format plugin
        // installed before it reads the first local image.
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("/imageformats/"));
    }

    void colourChangesFollow()
    {
        make(u"source: \"assets/images/ui/check.svg\"; color: \"#dc2626\""_s);
        QTRY_VERIFY(imageOf(m_icon.get())->property("status").toInt() == 1);
        m_icon->setProperty("color", QColor(u"#0000c0"_s));
        QTRY_VERIFY(coverageOf(grab(), QRect(20, 20, 48, 48), QColor(u"#0000c0"_s)).matching > 10);
        QCOMPARE(coverageOf(grab(), QRect(20, 20, 48, 48), QColor(u"#dc2626"_s)).matching, 0);
    }

    void fittedIntoItsBox_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        const QString square = u"assets/images/ui/check.svg"_s;
        QTest::newRow("square box") << square << QSize(96, 96) << QSize(96, 96);
        QTest::newRow("wide box") << square << QSize(96, 48) << QSize(48, 48);
        QTest::newRow("height only") << square << QSize(0, 30) << QSize(30, 30);
        // 160 by 140, in its item's size before the layout gives it one.
        QTest::newRow("wide picture in one pixel")
            << u"assets/images/figure_8.svg"_s << QSize(1, 1) << QSize(1, 1);
    }

    void fittedIntoItsBox()
    {
        QFETCH(QString, file);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        const QUrl url = voxaly::TintedIcon::url(file, Qt::red);
        const QImage image = voxaly::TintedIcon::render(url.path().mid(1), requested);
        QCOMPARE(image.size(), expected);
    }

    void unreadableGivesNoImage_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("missing file") << u"ffdc2626/:/assets/images/ui/no-such-icon.svg"_s;
        QTest::newRow("no colour") << u"/:/assets/images/ui/check.svg"_s;
        QTest::newRow("bad colour") << u"zz/:/assets/images/ui/check.svg"_s;
        QTest::newRow("empty") << QString();
    }

    void unreadableGivesNoImage()
    {
        QFETCH(QString, id);
        QVERIFY(voxaly::TintedIcon::render(id, QSize(48, 48)).isNull());
    }

private:
    void make(const QString &properties)
    {
        QQmlComponent component(m_view->engine());
        component.setData(
            u"import QtQuick\nimport Voxaly\nSvgIcon { x: 20; y: 20; width: 48; height: 48; %1 }"_s
                .arg(properties)
                .toUtf8(),
            QUrl(u"qrc:/Voxaly/SvgIconTest.qml"_s));
        m_icon.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_icon, qPrintable(component.errorString()));
        m_icon->setParentItem(m_view->contentItem());
    }

    static QObject *imageOf(QQuickItem *icon)
    {
        for (QQuickItem *child : icon->childItems()) {
            if (child->inherits("QQuickImage"))
                return child;
        }
        return nullptr;
    }

    QImage grab() { return m_view->grabWindow().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QQuickItem> m_icon;
};

QTEST_MAIN(SvgIconTest)
#include "tst_svg_icon.moc"
