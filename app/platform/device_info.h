#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// What the platform reports about this computer.
struct DeviceInfo
{
    std::optional<QString> systemGuid;
    QString osName;
    QString osRelease;
    QString model;
};

/// Reads the device information; throws when the platform cannot tell.
QCoro::Task<DeviceInfo> readDeviceInfo();

} // namespace voxaly
