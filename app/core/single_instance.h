#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

namespace voxaly {

/// One running instance per user. A second start hands its arguments to the first and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = {});
    ~SingleInstance() override;

    /// True when this process is now the running instance; false when it handed
    /// @p arguments to the running one (or could not become it).
    bool acquire(const QStringList &arguments);
    static QString defaultName();

Q_SIGNALS:
    /// The running instance received @p arguments from a second start.
    void messageReceived(const QStringList &arguments);

private:
    bool forward(const QStringList &arguments);
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace voxaly
