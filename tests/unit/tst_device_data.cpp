#include <QtTest>

#include "utils/common_method.h"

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

QTEST_GUILESS_MAIN(DeviceDataTest)
#include "tst_device_data.moc"
