// Which renderer draws the windows: the software one only where OpenGL would be emulated on the
// processor, and never against a backend the user named.

#include <QTest>

#include "render_backend.h"

using namespace Qt::StringLiterals;
using voxaly::RenderBackend;

class RenderBackendTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prefersSoftware_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<QStringList>("renderNodes");
        QTest::addColumn<bool>("software");

        const QStringList device{u"renderD128"_s};
        QTest::newRow("graphics device") << QStringList() << device << false;
        QTest::newRow("no graphics device") << QStringList() << QStringList() << true;
        QTest::newRow("software GL asked for") << QStringList{u"LIBGL_ALWAYS_SOFTWARE=1"_s} << device << true;
        QTest::newRow("software GL switched off")
            << QStringList{u"LIBGL_ALWAYS_SOFTWARE=0"_s} << device << false;
        QTest::newRow("software GL false")
            << QStringList{u"LIBGL_ALWAYS_SOFTWARE=false"_s} << device << false;
        QTest::newRow("Quick backend named, no device")
            << QStringList{u"QT_QUICK_BACKEND=rhi"_s} << QStringList() << false;
        QTest::newRow("graphics API named, no device")
            << QStringList{u"QSG_RHI_BACKEND=opengl"_s} << QStringList() << false;
        QTest::newRow("graphics API named over software GL")
            << QStringList{u"QSG_RHI_BACKEND=opengl"_s, u"LIBGL_ALWAYS_SOFTWARE=1"_s} << device << false;
    }

    void prefersSoftware()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, renderNodes);
        QFETCH(bool, software);
        QProcessEnvironment environment;
        for (const QString &variable : std::as_const(variables))
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QCOMPARE(RenderBackend::prefersSoftware(environment, renderNodes), software);
    }
};

QTEST_GUILESS_MAIN(RenderBackendTest)
#include "tst_render_backend.moc"
