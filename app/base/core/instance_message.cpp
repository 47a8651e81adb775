#include "instance_message.h"

#include <QDataStream>
#include <QIODevice>

namespace voxaly::InstanceMessage {

QByteArray encode(const QStringList &texts)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << texts;
    return payload;
}

Read read(QIODevice *device)
{
    // QDataStream's own list reader reserves room for as many texts as the count claims before
    // it reads one: four bytes from any local process would ask for gigabytes. The count and
    // each text are read here instead, against what has arrived.
    QDataStream in(device);
    in.startTransaction();
    quint32 count = 0;
    in >> count;
    QStringList texts;
    // Each text takes at least its four-byte length.
    if (in.status() == QDataStream::Ok && count > kMaxBytes / 4)
        in.setStatus(QDataStream::ReadCorruptData);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        texts.append(text);
    }
    const bool corrupt = in.status() == QDataStream::ReadCorruptData;
    if (in.commitTransaction())
        return {Status::Complete, texts};
    if (corrupt || device->bytesAvailable() > kMaxBytes)
        return {Status::Corrupt, {}};
    return {Status::Incomplete, {}};
}

} // namespace voxaly::InstanceMessage
