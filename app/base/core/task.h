#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// g++ 12 destroys a temporary built inside a co_await expression twice (a lambda, a
// std::function, an initializer list, a default argument, a discarded result), sometimes at a
// wrong address. Everything a co_await needs is therefore named in a local first:
//     auto upload = repository.transcriptExtension(context, std::move(form), std::move(onProgress));
//     const std::optional<Json> answer = co_await upload;

namespace voxaly {

/// Starts a task without waiting for it. An exception that escapes it is logged, never lost.
void detach(QCoro::Task<> task);

/// What a caught exception says, as text for a notice or a log line.
QString errorText(const std::exception &e);

} // namespace voxaly
