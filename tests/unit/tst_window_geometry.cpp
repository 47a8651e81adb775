// Which saved window place is given back at start: one that lies wholly on a screen that is
// there now, read from what the preferences hold.

#include <QTest>

#include "window_geometry.h"

using namespace Qt::StringLiterals;
using voxaly::WindowGeometry;

// Screens are handed in as plain rectangles, so layouts with one, two or no monitors can be tested
// without any display.
class WindowGeometryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restorable_data();
    void restorable();
    void encodedPlaceReadsBack();
};

void WindowGeometryTest::restorable_data()
{
    const QList<QRect> one{{0, 0, 1280, 800}};
    // A second monitor to the left of the first, taller.
    const QList<QRect> two{{0, 0, 1280, 800}, {-1920, -200, 1920, 1200}};
    // Builds the stored text with encode itself, so these rows follow its format. The rows for
    // damaged text spell it out by hand.
    const auto stored = [](QRect r) { return std::optional<QString>(WindowGeometry::encode(r)); };

    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<std::optional<QRect>>("expected");
    QTest::newRow("nothing saved") << std::optional<QString>() << one << std::optional<QRect>();
    QTest::newRow("on the screen") << stored({100, 80, 480, 600}) << one
                                   << std::optional<QRect>({100, 80, 480, 600});
    // Touching all four edges still counts as lying on the screen.
    QTest::newRow("filling the screen")
        << stored({0, 0, 1280, 800}) << one << std::optional<QRect>({0, 0, 1280, 800});
    // The right edge falls at 801 + 480 = 1281 on a screen 1280 wide. At x = 800 the window would
    // just fit.
    QTest::newRow("one pixel past the edge") << stored({801, 0, 480, 600}) << one << std::optional<QRect>();
    // Spans x from -1800 to -1320 and y from -100 to 800, inside the left monitor. Negative
    // coordinates are therefore valid places.
    QTest::newRow("on the other screen")
        << stored({-1800, -100, 480, 900}) << two << std::optional<QRect>({-1800, -100, 480, 900});
    QTest::newRow("that screen unplugged")
        << stored({-1800, -100, 480, 900}) << one << std::optional<QRect>();
    // Spans x from -200 to 280. The two screens together cover it, but neither holds it whole, so
    // it is refused.
    QTest::newRow("across both screens") << stored({-200, 0, 480, 600}) << two << std::optional<QRect>();
    QTest::newRow("no screens") << stored({100, 80, 480, 600}) << QList<QRect>() << std::optional<QRect>();
    QTest::newRow("not JSON") << std::optional<QString>(u"100,80,480,600"_s) << one << std::optional<QRect>();
    QTest::newRow("a number missing")
        << std::optional<QString>(u"{\"x\":1,\"y\":2,\"width\":480}"_s) << one << std::optional<QRect>();
    QTest::newRow("a fraction") << std::optional<QString>(
                                       u"{\"x\":1.5,\"y\":2,\"width\":480,\"height\":600}"_s)
                                << one << std::optional<QRect>();
    // 2147483000 + 2000 is past 2147483647, the largest int. A far edge computed in int would
    // overflow, so it could not be relied on to show that the window is off the screen.
    QTest::newRow("far edge beyond the numbers")
        << std::optional<QString>(u"{\"x\":2147483000,\"y\":0,\"width\":2000,\"height\":600}"_s) << one
        << std::optional<QRect>();
    QTest::newRow("text for a number")
        << std::optional<QString>(u"{\"x\":\"1\",\"y\":2,\"width\":480,\"height\":600}"_s) << one
        << std::optional<QRect>();
    // The corner lies on the screen, but a window without width or height is not worth restoring.
    QTest::newRow("no size") << stored({100, 80, 0, 0}) << one << std::optional<QRect>();
}

void WindowGeometryTest::restorable()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(std::optional<QRect>, expected);
    QCOMPARE(WindowGeometry::restorable(stored, screens), expected);
}

void WindowGeometryTest::encodedPlaceReadsBack()
{
    const QRect place(-1800, -100, 480, 900);
    // decode takes no screens, so this checks the stored form alone, including negative
    // coordinates.
    QCOMPARE(WindowGeometry::decode(WindowGeometry::encode(place)), std::optional<QRect>(place));
}

QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "tst_window_geometry.moc"
