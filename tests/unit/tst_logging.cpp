// Which lines of the application's logging categories reach the log: debug lines only when the
// user asks for them through QT_LOGGING_RULES, info and warnings always. The rules are read
// once per process, so each case runs this program again as a child that writes one line of
// each level and reports what its categories have enabled.

#include <QtTest>

#include <cstdio>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto kProbeArgument = "--write-log-lines";

/// The child's part: one line per level through the HTTP category, then which categories have
/// debug on.
int writeLogLines()
{
    qCDebug(lcHttp).noquote() << u"--------message------probe"_s;
    qCInfo(lcHttp) << "info line";
    qCWarning(lcHttp) << "warning line";
    qCDebug(lcCore) << "core debug line";
    std::fprintf(stdout, "http.debug=%d core.debug=%d http.info=%d\n", lcHttp().isDebugEnabled() ? 1 : 0,
                 lcCore().isDebugEnabled() ? 1 : 0, lcHttp().isInfoEnabled() ? 1 : 0);
    return 0;
}

} // namespace

class LoggingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void debugLinesFollowTheUsersRules_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("httpDebug");
        QTest::addColumn<bool>("coreDebug");
        QTest::newRow("no rules") << QString() << false << false;
        QTest::newRow("all application debug lines") << u"app.*.debug=true"_s << true << true;
        QTest::newRow("one category") << u"app.http.debug=true"_s << true << false;
        QTest::newRow("everything") << u"*.debug=true"_s << true << true;
    }

    void debugLinesFollowTheUsersRules()
    {
        QFETCH(QString, rules);
        QFETCH(bool, httpDebug);
        QFETCH(bool, coreDebug);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"QT_LOGGING_RULES"_s);
        env.remove(u"QT_LOGGING_CONF"_s);
        env.remove(u"QT_MESSAGE_PATTERN"_s);
        env.insert(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);
        // No rules file of the user's own may decide the outcome.
        env.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
        env.insert(u"XDG_CONFIG_DIRS"_s, m_config.path());
        if (!rules.isEmpty())
            env.insert(u"QT_LOGGING_RULES"_s, rules);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbeArgument)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString log = QString::fromUtf8(child.readAllStandardError());

        QVERIFY2(out.contains(u"http.debug=%1"_s.arg(httpDebug ? 1 : 0)), qPrintable(out));
        QVERIFY2(out.contains(u"core.debug=%1"_s.arg(coreDebug ? 1 : 0)), qPrintable(out));
        QVERIFY2(out.contains(u"http.info=1"_s), qPrintable(out));
        QCOMPARE(log.contains(u"--------message------probe"_s), httpDebug);
        QCOMPARE(log.contains(u"core debug line"_s), coreDebug);
        QVERIFY2(log.contains(u"info line"_s), qPrintable(log));
        QVERIFY2(log.contains(u"warning line"_s), qPrintable(log));
    }

private:
    QTemporaryDir m_config;
};

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], kProbeArgument) == 0) {
        QCoreApplication app(argc, argv);
        return writeLogLines();
    }
    QCoreApplication app(argc, argv);
    LoggingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logging.moc"
