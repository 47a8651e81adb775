#pragma once

// One request to the development service from a system test, answered with its body, or with
// the address a redirect points to (the sign-in's callback).

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QString>
#include <QUrl>

#include <memory>

namespace voxaly::test {

inline QByteArray serviceCall(const QByteArray &verb, const QString &address, const QByteArray &body = {},
                              const QString &token = {}, int timeoutMs = 30000)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, verb, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(timeoutMs))
        return {};
    if (const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl(); location.isValid())
        return location.toString().toUtf8();
    return reply->readAll();
}

} // namespace voxaly::test
