#include <QtTest>

#include "app_settings.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QByteArray(context.category) == "app.core")
        g_warnings << message;
    else if (g_previous)
        g_previous(type, context, message);
}
} // namespace

// The service origins: a refused address is told, not quietly replaced.
class AppSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        qunsetenv("VOXALY_API_BASE_URL");
        qunsetenv("VOXALY_WEB_APP_URL");
        qunsetenv("VOXALY_WEBSITE_URL");
        g_warnings.clear();
        g_previous = qInstallMessageHandler(collect);
    }
    void cleanup() { qInstallMessageHandler(g_previous); }

    void origins_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::newRow("https") << u"https://voxaly.example/v1/"_s << QString();
        QTest::newRow("loopback http") << u"http://127.0.0.1:9000/v1/"_s << QString();
        QTest::newRow("localhost http") << u"http://localhost:9000/v1/"_s << QString();
        QTest::newRow("plain http elsewhere")
            << u"http://voxaly.example/v1/"_s << u"other hosts need https"_s;
        QTest::newRow("another scheme") << u"ftp://voxaly.example/v1/"_s << u"only https"_s;
        QTest::newRow("no host") << u"https:///v1/"_s << u"not a web address"_s;
    }

    void origins()
    {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QVERIFY(AppSettings::refusalReason(address).contains(reason));
        QCOMPARE(AppSettings::isAcceptableOrigin(address), reason.isEmpty());
    }

    void refusedAddressIsToldOnce()
    {
        qputenv("VOXALY_API_BASE_URL", "http://user:pw@voxaly.example/v1/?token=secret");
        AppSettings::instance().load({});

        QCOMPARE(AppSettings::instance().apiBaseUrl(), u"http://127.0.0.1:8780/v1/"_s);
        QCOMPARE(AppSettings::instance().refusals().size(), 1);
        const AppSettings::Refusal &refusal = AppSettings::instance().refusals().constFirst();
        QCOMPARE(refusal.name, u"apiBaseUrl"_s);
        QCOMPARE(refusal.address, u"http://voxaly.example/v1/"_s);
        QCOMPARE(refusal.source, u"the variable VOXALY_API_BASE_URL"_s);

        // Logged once, without what the address may carry.
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY(!g_warnings.constFirst().contains(u"secret"_s));
        QVERIFY(!g_warnings.constFirst().contains(u"pw"_s));

        // The user reads which address, where from, why, and what is used instead.
        const QString message = AppSettings::instance().refusalMessage();
        for (const QString &part : {u"http://voxaly.example/v1/"_s, u"VOXALY_API_BASE_URL"_s, u"https"_s,
                                    u"http://127.0.0.1:8780/v1/"_s})
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY(!message.contains(u"secret"_s));

        // A good address clears it.
        AppSettings::instance().load({u"https://voxaly.example/v1/"_s, {}, {}});
        QVERIFY(AppSettings::instance().refusals().isEmpty());
        QVERIFY(AppSettings::instance().refusalMessage().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
