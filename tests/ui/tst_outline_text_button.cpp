// The outlined button in a window, as a user reaches it: a click, Space, Return, Enter or a
// screen reader's press action each press it once; it looks held down while the mouse or Space
// holds it; a disabled one does nothing; Tab moves between buttons; a screen reader reads it
// as a button named by its text.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "screen_view.h"

using namespace Qt::StringLiterals;

// Checks the outlined button by sending real key, mouse and accessibility events to a small window
// and counting the clicks that arrive. initTestCase() writes a QML file with two buttons, each
// adding to a counter on the root item; init() loads it into a new window before each test or data
// row, so the counters start at 0. The second button begins with the focus, which is why key
// presses reach it without further setup. press() performs one way of pressing and clicks() reads
// a counter back.
class OutlineTextButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Turned on by hand, since no screen reader runs here to do it and the tests ask the
        // buttons for their accessible interfaces.
        QAccessible::setActive(true);
        QFile file(m_dir.filePath(u"Buttons.qml"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The counter names are the object names followed by "Clicks"; clicks() relies on that.
        // The buttons are 300 wide in a column of 400, which leaves room at the right that belongs
        // to neither.
        file.write("import QtQuick\n"
                   "import Voxaly\n"
                   "Column {\n"
                   "    id: root\n"
                   "    property int firstClicks\n"
                   "    property int secondClicks\n"
                   "    width: 400\n"
                   "    OutlineTextButton {\n"
                   "        objectName: \"first\"\n"
                   "        width: 300\n"
                   "        text: \"Next\"\n"
                   "        onClicked: ++root.firstClicks\n"
                   "    }\n"
                   "    OutlineTextButton {\n"
                   "        objectName: \"second\"\n"
                   "        width: 300\n"
                   "        text: \"Continue\"\n"
                   "        onClicked: ++root.secondClicks\n"
                   "    }\n"
                   "}\n");
    }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        // The Voxaly module is looked up in the resources, so the path has to be there before the
        // source is set.
        m_view->engine()->addImportPath(u"qrc:/"_s);
        m_view->setSource(QUrl::fromLocalFile(m_dir.filePath(u"Buttons.qml"_s)));
        // A QML error leaves no root object; the first error then becomes the failure message.
        QVERIFY2(m_view->rootObject(), qPrintable(m_view->errors().value(0).toString()));
        m_view->resize(400, 200);
        m_view->show();
        // An item gets active focus only in an active window, so this comes before the focus is
        // set.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), 30000));
        m_first = m_view->rootObject()->findChild<QQuickItem *>(u"first"_s);
        m_second = m_view->rootObject()->findChild<QQuickItem *>(u"second"_s);
        QVERIFY(m_first && m_second);
        m_second->forceActiveFocus();
        QTRY_VERIFY(m_second->hasActiveFocus());
    }

    void cleanup() { m_view.reset(); }

    void pressedOnceByEachWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("click") << u"click"_s;
        QTest::newRow("Space") << u"space"_s;
        QTest::newRow("Return") << u"return"_s;
        QTest::newRow("Enter") << u"enter"_s;
        QTest::newRow("screen reader") << u"reader"_s;
    }

    void pressedOnceByEachWay()
    {
        QFETCH(QString, way);
        press(way);
        QCOMPARE(clicks(u"second"_s), 1);
        QCOMPARE(clicks(u"first"_s), 0);
    }

    // Takes the same ways of pressing, so a way added there is also tried on a disabled button.
    void aDisabledButtonDoesNothing_data() { pressedOnceByEachWay_data(); }

    void aDisabledButtonDoesNothing()
    {
        QFETCH(QString, way);
        m_second->setEnabled(false);
        press(way);
        QCOMPARE(clicks(u"second"_s), 0);
    }

    void looksDownWhileHeld()
    {
        QVERIFY(!m_second->property("down").toBool());
        // Press and release are sent apart to look at the state between them: Space counts as a
        // click on release, not on press.
        QTest::keyPress(m_view.get(), Qt::Key_Space);
        QVERIFY(m_second->property("down").toBool());
        QCOMPARE(clicks(u"second"_s), 0);
        QTest::keyRelease(m_view.get(), Qt::Key_Space);
        QVERIFY(!m_second->property("down").toBool());
        QCOMPARE(clicks(u"second"_s), 1);

        const QPoint middle = centreOf(m_second);
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, middle);
        QVERIFY(m_second->property("down").toBool());
        // Let go elsewhere: not a click.
        QTest::mouseMove(m_view.get(), QPoint(390, 190));
        // At x = 390 the pointer is to the right of the 300 wide button, so the release ends the
        // hold and the count stays at the 1 left by Space.
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, QPoint(390, 190));
        QVERIFY(!m_second->property("down").toBool());
        QCOMPARE(clicks(u"second"_s), 1);
    }

    void tabMovesToTheOtherButton()
    {
        // The focus is on the last button, so Tab has to wrap round to the first.
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTRY_VERIFY(m_first->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QCOMPARE(clicks(u"first"_s), 1);
        QCOMPARE(clicks(u"second"_s), 0);
    }

    void aClickTakesTheFocus()
    {
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(m_first));
        QCOMPARE(clicks(u"first"_s), 1);
        QVERIFY(m_first->hasActiveFocus());
    }

    void readAsAButtonNamedByItsText()
    {
        QCOMPARE(voxaly::test::accessibleRole(m_first), QAccessible::Button);
        QCOMPARE(voxaly::test::accessibleName(m_first), u"Next"_s);
        // Finding the button by name and role must lead to the very item, not merely to one with
        // the same text.
        QCOMPARE(voxaly::test::findShown(m_view->rootObject(), u"Continue"_s, QAccessible::Button), m_second);
        // Changed while shown, to see that the name follows the text and is not fixed at creation.
        m_second->setProperty("text", u"Later"_s);
        QCOMPARE(voxaly::test::accessibleName(m_second), u"Later"_s);
    }

private:
    // Reads "firstClicks" or "secondClicks" from the root item. A name without such a property
    // also gives 0, so a misspelt one would look like no clicks.
    int clicks(const QString &button) const
    {
        return m_view->rootObject()->property((button + u"Clicks"_s).toLatin1().constData()).toInt();
    }

    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Presses the second button once. The key ways go to the window and reach whatever has the
    // focus, while the click and the press action aim at the button itself. Any other word is
    // taken as the screen reader's way.
    void press(const QString &way)
    {
        if (way == u"click"_s) {
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(m_second));
        } else if (way == u"space"_s) {
            QTest::keyClick(m_view.get(), Qt::Key_Space);
        } else if (way == u"return"_s) {
            QTest::keyClick(m_view.get(), Qt::Key_Return);
        } else if (way == u"enter"_s) {
            QTest::keyClick(m_view.get(), Qt::Key_Enter);
        } else {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(m_second);
            // A failure here leaves only press(); the calling test goes on to its own checks.
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QQuickView> m_view;
    // Both buttons belong to the view and are looked up again in init() for each new window.
    QQuickItem *m_first = nullptr;
    QQuickItem *m_second = nullptr;
};

QTEST_MAIN(OutlineTextButtonTest)
#include "tst_outline_text_button.moc"
