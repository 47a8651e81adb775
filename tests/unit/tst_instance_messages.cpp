// What the running instance makes of bytes on its socket: any local process can connect, so
// what is not a message of ours is dropped, and the instance goes on answering real ones.

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "instance_message.h"
#include "single_instance.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << value;
    return bytes;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void strangeBytes_data();
    void strangeBytes();
    void messageInPieces();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SingleInstance> m_instance;
    QString m_name;
};

void SingleInstanceTest::init()
{
    QVERIFY(m_dir.isValid());
    m_name = m_dir.filePath(u"instance.sock"_s);
    m_instance = std::make_unique<SingleInstance>(m_name);
    QVERIFY(m_instance->acquire({}));
}

void SingleInstanceTest::cleanup()
{
    m_instance.reset();
}

void SingleInstanceTest::strangeBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A count that no message can hold: reserving room for it first would ask for 100 GB.
    QTest::newRow("four billion texts") << bigEndian(0xFFFFFFF0u);
    QTest::newRow("text of an odd length") << bigEndian(1) + bigEndian(3) + "abc";
    QTest::newRow("a text larger than any message")
        << bigEndian(1) + bigEndian(0x7FFFFFFEu) + QByteArray(InstanceMessage::kMaxBytes + 16, 'a');
}

void SingleInstanceTest::strangeBytes()
{
    QFETCH(QByteArray, bytes);
    QTest::ignoreMessage(QtWarningMsg, "Dropping a connection that sent no message of ours");
    QSignalSpy received(m_instance.get(), &SingleInstance::messageReceived);

    QLocalSocket stranger;
    stranger.connectToServer(m_name);
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write(bytes);
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(received.count(), 0);

    // The instance still takes what a second start hands it.
    QLocalSocket second;
    second.connectToServer(m_name);
    QVERIFY(second.waitForConnected(5000));
    second.write(InstanceMessage::encode({u"voxaly-desktop://auth?token=x"_s}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), QStringList{u"voxaly-desktop://auth?token=x"_s});
}

void SingleInstanceTest::messageInPieces()
{
    QSignalSpy received(m_instance.get(), &SingleInstance::messageReceived);
    const QStringList arguments{u"--remote-control"_s, u"summary"_s, u"3"_s};
    const QByteArray message = InstanceMessage::encode(arguments);

    QLocalSocket second;
    second.connectToServer(m_name);
    QVERIFY(second.waitForConnected(5000));
    second.write(message.left(7));
    second.flush();
    // The first part alone is no message yet, and no reason to drop the peer.
    QTRY_COMPARE(second.bytesToWrite(), 0);
    QTest::qWait(50);
    QCOMPARE(received.count(), 0);
    QCOMPARE(second.state(), QLocalSocket::ConnectedState);
    second.write(message.mid(7));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), arguments);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_instance_messages.moc"
