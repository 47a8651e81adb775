#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

namespace voxaly {

/// The HTTP client layer: base headers, time-outs, the error hook.
class NetworkHttp : public QObject
{
    Q_OBJECT
public:
    static NetworkHttp &instance();

    /// Rebuilds the base headers from the stored session token.
    QCoro::Task<> setDynamicHeader();
    const QHash<QString, QString> &baseHeaders() const { return m_baseHeaders; }

private:
    NetworkHttp() = default;
    QHash<QString, QString> m_baseHeaders;
};

} // namespace voxaly
