// Every screen the navigator lists has a QML file that compiles in the App module and takes
// what the root's screen stack gives each screen it shows (routeId and args). A listed name without
// a file, or a view that fails to compile, would leave the user on an empty page.
// Run inside scripts/with-testenv.sh.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include "navigator.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {
QString describe(const QList<QQmlError> &errors)
{
    QStringList lines;
    for (const QQmlError &error : errors)
        lines << error.toString();
    return lines.join(u'\n');
}
} // namespace

class ScreenFilesTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine.addImportPath(u"qrc:/"_s);
        QVERIFY(!Navigator::screens().isEmpty());
    }

    void everyListedScreenCompiles_data()
    {
        QTest::addColumn<QString>("screen");
        for (const QString &screen : Navigator::screens())
            QTest::newRow(qPrintable(screen)) << screen;
    }

    void everyListedScreenCompiles()
    {
        QFETCH(QString, screen);
        const QUrl url = Navigator::instance().urlOf(screen);
        QVERIFY2(!url.isEmpty(), qPrintable(screen + u" is listed but its file is missing"_s));
        QVERIFY(Navigator::instance().hasScreen(screen));

        QQmlComponent component(&m_engine, url);
        QVERIFY2(component.isReady(), qPrintable(describe(component.errors())));

        // The screen stack sets routeId and args on each screen it creates. Creating the screens
        // themselves would start the controllers they use (recording, network), so the screen
        // is only declared here, inside a Component that is never instantiated: an assignment
        // to a property the screen lacks fails to compile.
        const QString folder = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).toString();
        const QString type = url.fileName().section(u'.', 0, 0);
        const QString wrapper = uR"(import QtQuick
import "%1" as Screens
Component { Screens.%2 { routeId: 7; args: ({ note: "x" }) } }
)"_s.arg(folder, type);
        QQmlComponent declared(&m_engine);
        declared.setData(wrapper.toUtf8(), QUrl(u"qrc:/screen_files_test/Wrapper.qml"_s));
        QVERIFY2(declared.isReady(), qPrintable(describe(declared.errors())));
        std::unique_ptr<QObject> holder(declared.create());
        QVERIFY2(holder, qPrintable(describe(declared.errors())));
        QVERIFY(qobject_cast<QQmlComponent *>(holder.get()));
    }
};

QTEST_MAIN(ScreenFilesTest)
#include "tst_screen_files.moc"
