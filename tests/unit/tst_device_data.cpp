#include <QtTest>

#include "common_method.h"
#include "device_info.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<voxaly::DeviceInfo>)

// The device description the sign-out sends to the service.
class DeviceDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void description_data();
    void description();
    void appSpecificId_data();
    void appSpecificId();
    void thisMachineIsNotSentAsIs();
};

void DeviceDataTest::description_data()
{
    QTest::addColumn<std::optional<DeviceInfo>>("info");
    QTest::addColumn<QVariantMap>("expected");

    DeviceInfo full{u"4c4c4544"_s, u"Debian GNU/Linux"_s, u"12 (bookworm)"_s, u"ThinkPad"_s};
    QTest::newRow("read") << std::optional(full)
                          << QVariantMap{{u"code"_s, u"4c4c4544"_s},
                                         {u"os"_s, u"Debian GNU/Linux 12 (bookworm)"_s},
                                         {u"browser"_s, u"Desktop"_s},
                                         {u"model"_s, u"ThinkPad"_s}};
    DeviceInfo noId = full;
    noId.systemGuid.reset();
    QTest::newRow("no identifier is null, not missing")
        << std::optional(noId)
        << QVariantMap{{u"code"_s, QVariant()},
                       {u"os"_s, u"Debian GNU/Linux 12 (bookworm)"_s},
                       {u"browser"_s, u"Desktop"_s},
                       {u"model"_s, u"ThinkPad"_s}};
    QTest::newRow("unreadable") << std::optional<DeviceInfo>()
                                << QVariantMap{{u"code"_s, u"Error"_s},
                                               {u"os"_s, u"Error"_s},
                                               {u"browser"_s, u"Error"_s}};
}

void DeviceDataTest::description()
{
    QFETCH(std::optional<DeviceInfo>, info);
    QFETCH(QVariantMap, expected);
    const QVariantMap data = CommonMethod::deviceDataOf(info);
    QCOMPARE(data.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(data.value(it.key()).isNull(), it.value().isNull());
        QCOMPARE(data.value(it.key()).toString(), it.value().toString());
    }
}

void DeviceDataTest::appSpecificId_data()
{
    QTest::addColumn<QByteArray>("machineId");
    QTest::addColumn<QByteArray>("appId");
    QTest::addColumn<QString>("expected"); // empty: no id
    // Values of HMAC-SHA256 keyed with the machine id over the application id, cut to 128 bits
    // and marked as a version 4 UUID, as systemd derives them.
    QTest::newRow("derived") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4")
                             << QByteArray("0123456789abcdef0123456789abcdef")
                             << u"f50949f4874348419c64d04b15fd1889"_s;
    QTest::newRow("another application")
        << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4") << QByteArray("513efe0f706f42efb7f34e23ee4147e1")
        << u"017e7999a1d54943b7469aedcbdd8a29"_s;
    QTest::newRow("upper-case machine id")
        << QByteArray("3D1219C7C4C5404AAA1F6D2A48ADFDA4") << QByteArray("0123456789abcdef0123456789abcdef")
        << u"f50949f4874348419c64d04b15fd1889"_s;
    QTest::newRow("trailing newline")
        << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4\n") << QByteArray("0123456789abcdef0123456789abcdef")
        << u"f50949f4874348419c64d04b15fd1889"_s;
    QTest::newRow("too short") << QByteArray("3d1219c7c4c5404a")
                               << QByteArray("0123456789abcdef0123456789abcdef") << QString();
    QTest::newRow("not hexadecimal") << QByteArray("zz1219c7c4c5404aaa1f6d2a48adfda4")
                                     << QByteArray("0123456789abcdef0123456789abcdef") << QString();
    QTest::newRow("all zero") << QByteArray(32, '0') << QByteArray("0123456789abcdef0123456789abcdef")
                              << QString();
}

void DeviceDataTest::appSpecificId()
{
    QFETCH(QByteArray, machineId);
    QFETCH(QByteArray, appId);
    QFETCH(QString, expected);
    const std::optional<QString> id = appSpecificMachineId(machineId, appId);
    QCOMPARE(id.has_value(), !expected.isEmpty());
    if (id)
        QCOMPARE(*id, expected);
}

void DeviceDataTest::thisMachineIsNotSentAsIs()
{
    const QByteArray raw = QSysInfo::machineUniqueId();
    if (raw.isEmpty())
        QSKIP("this machine has no machine id");
    const DeviceInfo info = QCoro::waitFor(readDeviceInfo());
    QVERIFY(info.systemGuid);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(*info.systemGuid).hasMatch());
    QVERIFY(info.systemGuid->compare(QString::fromLatin1(raw), Qt::CaseInsensitive) != 0);
    // Stable from one start to the next, and the same that systemd derives for this application.
    QCOMPARE(QCoro::waitFor(readDeviceInfo()).systemGuid, info.systemGuid);
    QProcess systemd;
    systemd.start(u"systemd-id128"_s,
                  {u"machine-id"_s, u"--app-specific="_s + QString::fromLatin1(kDeviceAppId)});
    QVERIFY2(systemd.waitForFinished(10000) && systemd.exitCode() == 0,
             "systemd-id128 (package systemd) did not derive the id");
    QCOMPARE(QString::fromLatin1(systemd.readAllStandardOutput().trimmed()), *info.systemGuid);
}

QTEST_GUILESS_MAIN(DeviceDataTest)
#include "tst_device_data.moc"
