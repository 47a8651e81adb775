// Bytes as they reach the single-instance socket, from a second start or from any local
// process: read as a message, then as a command and as an answer. Whatever arrives must be read
// without a crash or a sanitizer report and within bounded memory; a whole message reads as the
// texts that, written again, give its bytes back, and a message cut short waits for the rest.

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "instance_message.h"
#include "remote_command.h"

using namespace voxaly;

namespace {

InstanceMessage::Read readFrom(const QByteArray &bytes, qint64 *consumed = nullptr)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    const InstanceMessage::Read read = InstanceMessage::read(&device);
    if (consumed)
        *consumed = device.pos();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qint64 consumed = 0;
    const InstanceMessage::Read read = readFrom(bytes, &consumed);
    switch (read.status) {
    case InstanceMessage::Status::Complete: {
        const QByteArray message = bytes.left(consumed);
        if (InstanceMessage::encode(read.texts) != message)
            std::abort();
        if (readFrom(message.chopped(1)).status != InstanceMessage::Status::Incomplete)
            std::abort();
        break;
    }
    case InstanceMessage::Status::Incomplete:
        if (consumed != 0 || bytes.size() > InstanceMessage::kMaxBytes)
            std::abort();
        break;
    case InstanceMessage::Status::Corrupt:
        break;
    }
    if (const std::optional<QString> action = RemoteCommand::actionOf(read.texts)) {
        if (!RemoteCommand::isCommand(read.texts) || action->isEmpty())
            std::abort();
    }
    const RemoteCommand::Reply reply = RemoteCommand::Reply::fromList(read.texts);
    if (reply.ok && reply.toList() != read.texts)
        std::abort();
    return 0;
}
