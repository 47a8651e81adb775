// The root's stack of screens in a window: after each run of push, replace, reset and pop the
// screens it keeps are the ones the navigator's stack names, only the top one shows and has the
// focus, the others are gone; a new screen fades in while the stack says it is busy, and the
// first screen shows at once.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "screen_view.h"

using namespace Qt::StringLiterals;

// Drives a real ScreenStack through its QML methods and reads the result back from the visual
// tree. initTestCase() writes two small QML files, one holding the stack and one serving as every
// screen; init() then loads a new stack into an active window for each test. Operations are
// written as text such as "push B", which run() turns into a method call, and checkStack()
// compares what is left once the fades are over.
class ScreenStackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(u"Screen.qml"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The screen takes its objectName from args.name, which lets the tests tell screens apart
        // although they all come from this one file.
        file.write("import QtQuick\n"
                   "Item {\n"
                   "    property int routeId\n"
                   "    property var args\n"
                   "    objectName: args.name\n"
                   "}\n");
        file.close();
        QFile stack(m_dir.filePath(u"Stack.qml"_s));
        QVERIFY(stack.open(QIODevice::WriteOnly));
        // The destructor closes this file on return, so its content is on disk before init() loads
        // it.
        stack.write("import QtQuick\nimport Voxaly.Shell\nScreenStack { focus: true }\n");
    }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/"_s);
        m_view->setColor(Qt::white);
        m_view->resize(400, 560);
        // Ties the stack's size to the window's, which the resize in
        // screensGetTheirRouteAndArguments() relies on.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(QUrl::fromLocalFile(m_dir.filePath(u"Stack.qml"_s)));
        m_stack = m_view->rootObject();
        QVERIFY2(m_stack, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        // Active, not merely exposed: without an active window no item has active focus, and
        // checkStack() asks for it.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), 30000));
    }

    void cleanup()
    {
        m_view.reset();
        // The view owned the root object, so the pointer is cleared with it.
        m_stack = nullptr;
    }

    void keepsWhatTheNavigatorNames_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push") << QStringList{u"reset A"_s, u"push B"_s} << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("replace the top")
            << QStringList{u"reset A"_s, u"push B"_s, u"replace C"_s} << QStringList{u"A"_s, u"C"_s};
        QTest::newRow("pop") << QStringList{u"reset A"_s, u"push B"_s, u"push C"_s, u"pop"_s}
                             << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("the last screen is not popped")
            << QStringList{u"reset A"_s, u"pop"_s} << QStringList{u"A"_s};
        QTest::newRow("reset drops every screen")
            << QStringList{u"reset A"_s, u"push B"_s, u"push C"_s, u"reset D"_s} << QStringList{u"D"_s};
        QTest::newRow("replace on an empty stack") << QStringList{u"replace A"_s} << QStringList{u"A"_s};
    }

    void keepsWhatTheNavigatorNames()
    {
        QFETCH(QStringList, operations);
        QFETCH(QStringList, expected);
        for (const QString &operation : operations) {
            run(operation);
            // Each operation once the one before has faded in or out.
            QTRY_VERIFY(!busy());
        }
        checkStack(expected);
    }

    void anOperationDuringAFadeEndsItFirst_data()
    {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push, push") << QStringList{u"reset A"_s, u"push B"_s, u"push C"_s}
                                    << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("push, pop") << QStringList{u"reset A"_s, u"push B"_s, u"pop"_s} << QStringList{u"A"_s};
        QTest::newRow("pop, replace")
            << QStringList{u"reset A"_s, u"push B"_s, u"push C"_s, u"pop"_s, u"replace D"_s}
            << QStringList{u"A"_s, u"D"_s};
        QTest::newRow("replace, reset")
            << QStringList{u"reset A"_s, u"replace B"_s, u"reset C"_s} << QStringList{u"C"_s};
    }

    // Runs the operations back to back without returning to the event loop, so a later one meets
    // the fade its predecessor started. In "push, pop", B is popped while still fading in and A
    // alone must remain.
    void anOperationDuringAFadeEndsItFirst()
    {
        QFETCH(QStringList, operations);
        QFETCH(QStringList, expected);
        for (const QString &operation : operations)
            run(operation);
        QTRY_VERIFY(!busy());
        checkStack(expected);
    }

    void theFirstScreenShowsAtOnce()
    {
        // The spy names the signal as text because the stack is a QML type, with no C++ class here
        // to take a pointer from.
        QSignalSpy busyChanged(m_stack, SIGNAL(busyChanged()));
        run(u"reset A"_s);
        QCOMPARE(screens(), QStringList{u"A"_s});
        QCOMPARE(slotOf(u"A"_s)->opacity(), 1.0);
        // A frame is let through before counting, so a fade that began late would be noticed too.
        QVERIFY(voxaly::test::waitForFrame(m_view.get()));
        QCOMPARE(busyChanged.count(), 0);
    }

    void aNewScreenFadesInWhileBusy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("push") << u"push B"_s;
        QTest::newRow("replace") << u"replace B"_s;
        QTest::newRow("reset") << u"reset B"_s;
    }

    void aNewScreenFadesInWhileBusy()
    {
        QFETCH(QString, operation);
        run(u"reset A"_s);
        // Created after the first reset, which does not make the stack busy, so the count starts
        // at zero: one change when the fade starts, two when it ends.
        QSignalSpy busyChanged(m_stack, SIGNAL(busyChanged()));
        run(operation);
        QVERIFY(busy());
        QCOMPARE(busyChanged.count(), 1);
        // No event loop has run since the call, so the fade cannot have finished yet.
        QVERIFY(slotOf(u"B"_s)->opacity() < 1.0);
        QTRY_VERIFY(!busy());
        QCOMPARE(busyChanged.count(), 2);
        QCOMPARE(slotOf(u"B"_s)->opacity(), 1.0);
    }

    void aPoppedScreenFadesOutOverTheOneBelow()
    {
        run(u"reset A"_s);
        run(u"push B"_s);
        QTRY_VERIFY(!busy());
        run(u"pop"_s);
        QVERIFY(busy());
        // Both show while the one fades out and the other in; the leaving one stays on top.
        QQuickItem *leaving = slotOf(u"B"_s);
        QQuickItem *entering = slotOf(u"A"_s);
        QVERIFY(leaving && entering);
        QVERIFY(leaving->isVisible() && entering->isVisible());
        // Among siblings of equal z the later child is drawn on top, so z and child order are both
        // checked.
        QVERIFY(leaving->z() >= entering->z());
        const QList<QQuickItem *> order = m_stack->childItems();
        QVERIFY(order.indexOf(leaving) > order.indexOf(entering));
        QTRY_VERIFY(!busy());
        checkStack({u"A"_s});
    }

    void screensGetTheirRouteAndArguments()
    {
        const QVariantMap args{{u"name"_s, u"A"_s}, {u"note"_s, 42}};
        const QVariantMap properties{{u"routeId"_s, 7}, {u"args"_s, args}};
        // Called directly because run() passes a name alone, while this test needs a routeId of
        // its own and a second argument.
        QMetaObject::invokeMethod(m_stack, "push", Q_ARG(QVariant, screenUrl()),
                                  Q_ARG(QVariant, QVariant(properties)));
        QQuickItem *screen = screenOf(u"A"_s);
        QVERIFY(screen);
        QCOMPARE(screen->property("routeId").toInt(), 7);
        QCOMPARE(screen->property("args").toMap().value(u"note"_s).toInt(), 42);
        // It fills the stack, and follows it when the window is resized.
        QCOMPARE(screen->size(), m_stack->size());
        m_view->resize(500, 600);
        QTRY_COMPARE(screen->size(), QSizeF(500, 600));
    }

private:
    QVariant screenUrl() const { return QUrl::fromLocalFile(m_dir.filePath(u"Screen.qml"_s)); }

    bool busy() const { return m_stack->property("busy").toBool(); }

    // Splits "push B" into the method and the screen's name, and calls push with the screen's URL
    // and its properties; a single word such as "pop" is called without arguments. The call is
    // direct, so the QML function has returned when this does.
    void run(const QString &operation)
    {
        const QStringList parts = operation.split(u' ');
        const QByteArray method = parts[0].toLatin1();
        if (parts.size() == 1) {
            QMetaObject::invokeMethod(m_stack, method.constData());
            return;
        }
        const QVariantMap properties{{u"routeId"_s, 1}, {u"args"_s, QVariantMap{{u"name"_s, parts[1]}}}};
        QMetaObject::invokeMethod(m_stack, method.constData(), Q_ARG(QVariant, screenUrl()),
                                  Q_ARG(QVariant, QVariant(properties)));
    }

    /// The screens on the stack, bottom first: each in a holder of its own.
    QStringList screens() const
    {
        QStringList names;
        // Children of the stack that hold nothing are skipped. A screen that is fading out is
        // still listed until it is destroyed.
        for (QQuickItem *slot : m_stack->childItems()) {
            if (!slot->childItems().isEmpty())
                names << slot->childItems().constFirst()->objectName();
        }
        return names;
    }

    // The holder, not the screen inside it, carries the opacity and z that the fade tests read.
    // Null if no such screen exists.
    QQuickItem *slotOf(const QString &name) const
    {
        QQuickItem *screen = screenOf(name);
        return screen ? screen->parentItem() : nullptr;
    }

    // Returns the first match from the bottom, so names must be unique within a test's operations.
    QQuickItem *screenOf(const QString &name) const
    {
        for (QQuickItem *slot : m_stack->childItems()) {
            for (QQuickItem *screen : slot->childItems()) {
                if (screen->objectName() == name)
                    return screen;
            }
        }
        return nullptr;
    }

    // Expects the names bottom first and at least one of them, since the last is taken as the top.
    // Call it when no fade is running, because the opacities are compared at once.
    void checkStack(const QStringList &expected)
    {
        // The leaving screens are destroyed later in the loop.
        QTRY_COMPARE(screens(), expected);
        QCOMPARE(m_stack->property("depth").toInt(), expected.size());
        for (const QString &name : expected) {
            QQuickItem *screen = screenOf(name);
            QVERIFY2(screen, qPrintable(name));
            const bool top = name == expected.constLast();
            // isVisible() also takes the parents into account, so a hidden holder is enough to
            // hide its screen.
            QCOMPARE(screen->isVisible(), top);
            // Covered screens must be back at full opacity as well, not left part-way through a
            // fade.
            QCOMPARE(slotOf(name)->opacity(), 1.0);
        }
        QQuickItem *top = screenOf(expected.constLast());
        QCOMPARE(m_stack->property("currentItem").value<QQuickItem *>(), top);
        QTRY_VERIFY(top->hasActiveFocus());
    }

    // Declared before the view, so it is destroyed after it and the QML files outlast their user.
    QTemporaryDir m_dir;
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_stack = nullptr;
};

QTEST_MAIN(ScreenStackTest)
#include "tst_screen_stack.moc"
