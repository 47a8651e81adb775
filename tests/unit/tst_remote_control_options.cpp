// The command line of the remote control: which command a second start hands over, and what
// it refuses before anything is sent.

#include <QCommandLineParser>
#include <QTest>

#include <stdexcept>

#include "remote_control.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

class RemoteControlOptionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void command_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("command"); // empty: none; "!": refused
        const QString m = RemoteControl::kMarker;
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("callback address only") << QStringList{u"voxaly-desktop:x"_s} << QStringList{};
        QTest::newRow("record") << QStringList{u"--record"_s} << QStringList{m, u"record"_s};
        QTest::newRow("stop") << QStringList{u"--stop"_s} << QStringList{m, u"stop"_s};
        QTest::newRow("show") << QStringList{u"--show"_s} << QStringList{m, u"show"_s};
        QTest::newRow("quit") << QStringList{u"--quit"_s} << QStringList{m, u"quit"_s};
        QTest::newRow("summary 0") << QStringList{u"--summary"_s, u"0"_s}
                                   << QStringList{m, u"summary"_s, u"0"_s};
        QTest::newRow("summary=9") << QStringList{u"--summary=9"_s} << QStringList{m, u"summary"_s, u"9"_s};
        QTest::newRow("summary 10") << QStringList{u"--summary"_s, u"10"_s} << QStringList{u"!"_s};
        QTest::newRow("summary -1") << QStringList{u"--summary=-1"_s} << QStringList{u"!"_s};
        QTest::newRow("summary +3") << QStringList{u"--summary=+3"_s} << QStringList{u"!"_s};
        QTest::newRow("summary x") << QStringList{u"--summary"_s, u"x"_s} << QStringList{u"!"_s};
        QTest::newRow("two commands") << QStringList{u"--record"_s, u"--stop"_s} << QStringList{u"!"_s};
    }

    void command()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, command);
        QCommandLineParser parser;
        parser.addOptions(RemoteControl::options());
        parser.addPositionalArgument(u"URL"_s, {});
        QVERIFY(parser.parse(QStringList{u"voxaly-desktop-companion"_s} + arguments));
        if (command == QStringList{u"!"_s}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RemoteControl::commandOf(parser));
            return;
        }
        const std::optional<QStringList> given = RemoteControl::commandOf(parser);
        QCOMPARE(given.value_or(QStringList{}), command);
        if (given)
            QVERIFY(RemoteControl::isCommand(*given));
    }

    void replyTravelsAsList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << QStringList{u"ok"_s, u"Recording started."_s} << true
                            << u"Recording started."_s;
        QTest::newRow("error") << QStringList{u"error"_s, u"Not signed in"_s} << false << u"Not signed in"_s;
        QTest::newRow("no answer") << QStringList{} << false << u"The running instance gave no answer."_s;
        QTest::newRow("unknown status")
            << QStringList{u"maybe"_s, u"x"_s} << false << u"The running instance gave no answer."_s;
    }

    void replyTravelsAsList()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        const RemoteControl::Reply reply = RemoteControl::Reply::fromList(list);
        QCOMPARE(reply.ok, ok);
        QCOMPARE(reply.message, message);
        if (ok)
            QCOMPARE(reply.toList(), list);
    }
};

QTEST_GUILESS_MAIN(RemoteControlOptionsTest)
#include "tst_remote_control_options.moc"
