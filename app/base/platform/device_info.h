#pragma once

#include <QByteArray>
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

/// This application's id among the ids derived from a machine id (32 hexadecimal digits).
inline constexpr char kDeviceAppId[] = "513efe0f706f42efb7f34e23ee4147e1";

/// The id @p appId derives from @p machineId as sd_id128_get_machine_app_specific() does (a
/// version 4 UUID from HMAC-SHA256 keyed with the machine id), as 32 lower-case hexadecimal
/// digits. Nothing when @p machineId is not a machine id (machine-id(5)).
std::optional<QString> appSpecificMachineId(const QByteArray &machineId, const QByteArray &appId);

} // namespace voxaly
