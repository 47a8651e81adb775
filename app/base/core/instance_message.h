#pragma once

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace voxaly {

/// What one process of the program hands another over the single-instance socket: a list of
/// texts (a second start's arguments, or the running instance's answer), in QDataStream's form.
namespace InstanceMessage {

/// More than any command line or answer holds; a peer that sends more is not one of ours.
constexpr qint64 kMaxBytes = 1 << 20;

QByteArray encode(const QStringList &texts);

enum class Status {
    Complete,   ///< one whole message was read and taken from the device
    Incomplete, ///< more bytes must arrive; nothing was taken
    Corrupt,    ///< not a message, or kMaxBytes without a whole one: the peer is to be dropped
};
struct Read
{
    Status status = Status::Incomplete;
    QStringList texts;
};
/// Reads one message from what @p device has received so far.
Read read(QIODevice *device);

} // namespace InstanceMessage
} // namespace voxaly
