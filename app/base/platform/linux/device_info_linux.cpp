/*
 * Fills a DeviceInfo from the files where Linux describes itself: os-release for the system's name
 * and release, DMI data for the model. QSysInfo values stand in where a file or field is missing.
 */
#include "device_info.h"

#include <QFile>
#include <QHash>
#include <QSysInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}
// NAME and VERSION of os-release(5); QSysInfo only offers them pre-joined.
QHash<QString, QString> osRelease()
{
    QHash<QString, QString> fields;
    QFile file(u"/etc/os-release"_s);
    if (!file.open(QIODevice::ReadOnly))
        file.setFileName(u"/usr/lib/os-release"_s);
    // Still closed here means the first path failed and the file now names the second. If neither
    // opens, the empty map leaves the caller to its defaults.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return fields;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1);
        // The quotes go, one character at each end: "abc" with its quotes is 5 long, and mid(1, 3)
        // leaves abc.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')))
            value = value.mid(1, value.size() - 2);
        fields.insert(line.left(eq), value);
    }
    return fields;
}
} // namespace

QCoro::Task<DeviceInfo> readDeviceInfo()
{
    DeviceInfo info;
    // machine-id(5): the id itself is confidential; what leaves the machine is derived from it.
    info.systemGuid = appSpecificMachineId(QSysInfo::machineUniqueId(), kDeviceAppId);
    const auto release = osRelease();
    info.osName = release.value(u"NAME"_s, QSysInfo::kernelType());
    info.osRelease = release.value(u"VERSION"_s, release.value(u"VERSION_ID"_s, QSysInfo::kernelVersion()));
    info.model = readFirstLine(u"/sys/class/dmi/id/product_name"_s);
    if (info.model.isEmpty())
        info.model = QSysInfo::currentCpuArchitecture();
    // The kernel type above replaces only a missing NAME; one that is present but empty ends here.
    if (info.osName.isEmpty())
        throw std::runtime_error("The operating system did not report its name");
    co_return info;
}

} // namespace voxaly
