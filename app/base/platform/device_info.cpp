/*
 * Turns a machine id into an application-specific one through a keyed hash, after checking its
 * form.
 */
#include "device_info.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace voxaly {

std::optional<QString> appSpecificMachineId(const QByteArray &machineId, const QByteArray &appId)
{
    static const QRegularExpression idForm(QStringLiteral("^[0-9a-fA-F]{32}$"));
    const QByteArray text = machineId.trimmed();
    if (!idForm.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    // fromHex() skips invalid characters, so the form check has to come first.
    const QByteArray key = QByteArray::fromHex(text);
    if (key.count('\0') == key.size())
        return std::nullopt;
    QByteArray id =
        QMessageAuthenticationCode::hash(QByteArray::fromHex(appId), key, QCryptographicHash::Sha256)
            .left(16);
    // Version 4 goes in the high nibble: 0xA7 becomes 0x47.
    id[6] = char((id[6] & 0x0F) | 0x40);
    // The top two bits become 10: 0xC5 becomes 0x85.
    id[8] = char((id[8] & 0x3F) | 0x80);
    return QString::fromLatin1(id.toHex());
}

} // namespace voxaly
