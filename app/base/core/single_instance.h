#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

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

    /// Hands @p arguments to the running instance and waits up to @p timeoutMs for its answer.
    /// Nothing when no instance runs; an empty list when it answered nothing in time.
    std::optional<QStringList> ask(const QStringList &arguments, int timeoutMs);

    /// Answers what a second start hands over; without one, messageReceived is emitted and
    /// the answer is empty.
    using Handler = std::function<QCoro::Task<QStringList>(QStringList arguments)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

Q_SIGNALS:
    /// The running instance received @p arguments from a second start.
    void messageReceived(const QStringList &arguments);

private:
    bool forward(const QStringList &arguments);
    QCoro::Task<> answer(QStringList arguments, class QLocalSocket *socket);
    Handler m_handler;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace voxaly
