// Upload of a recording through the service API against the floor of a raw curl upload of the
// same file to the same development service. Both get a forced answer once the body has been
// read, so only the transfer is measured. Also the peak memory the upload adds: the file is
// streamed from disk, so it must stay far below the file's size.

#include <QApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app_settings.h"
#include "navigator.h"
#include "network_http.h"
#include "network_repository.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

namespace {

constexpr qint64 kFileMb = 200;
const QString kFault = uR"(status=200;body={"title":"bench","_id":"bench-1"})"_s;

qint64 statusKb(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure %s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

bool queueFault(QNetworkAccessManager &nam, const QString &origin)
{
    QNetworkRequest request(QUrl(origin + u"test/faults"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QJsonObject rule{{u"path"_s, u"/v1/transcript/extension"_s}, {u"fault"_s, kFault}, {u"count"_s, 1}};
    std::unique_ptr<QNetworkReply> reply(nam.post(request, QJsonDocument(rule).toJson()));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess server;
    server.setProgram(QStringLiteral(VOXALY_BINARY_DIR "/devserver/voxaly-devserver"));
    server.setArguments({u"--port"_s, u"0"_s, u"--data-dir"_s, dir.filePath(u"data"_s), u"--test-faults"_s});
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the development service did not start\n");
        return 1;
    }
    const QString origin = QString::fromUtf8(server.readLine()).trimmed().mid(int(qstrlen("listening on ")));
    AppSettings::instance().load({origin + u"v1/"_s, origin + u"app/"_s, origin + u"site"_s});
    Navigator::instance().replaceAll(u"RecorderScreen"_s);

    const QString path = dir.filePath(u"record_1700000000000.m4a"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 131) & 0xff);
        for (qint64 i = 0; i < kFileMb; ++i)
            file.write(chunk);
    }
    const double megabytes = double(kFileMb);
    QNetworkAccessManager nam;

    // The floor: curl streaming the same form.
    if (!queueFault(nam, origin))
        return 1;
    QElapsedTimer clock;
    clock.start();
    const int curlStatus = QProcess::execute(
        u"curl"_s, {u"-s"_s, u"-o"_s, u"/dev/null"_s, u"-F"_s, u"file=@"_s + path + u";type=audio/mp4"_s,
                    u"-F"_s, u"onlyTranscript=true"_s, origin + u"v1/transcript/extension"_s});
    const double curlMs = double(clock.nsecsElapsed()) / 1e6;
    if (curlStatus != 0) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }

    QCoro::waitFor(NetworkHttp::instance().setDynamicHeader());
    if (!queueFault(nam, origin))
        return 1;
    // Reset the peak so that it tells what the upload itself adds.
    if (QFile clearRefs(u"/proc/self/clear_refs"_s); clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    const qint64 rssBefore = statusKb("VmRSS:");
    FormData form;
    form.addFile(u"file"_s, path);
    form.addField(u"onlyTranscript"_s, u"true"_s);
    int progressCalls = 0;
    clock.restart();
    const auto answer = QCoro::waitFor(NetworkRepository::instance().transcriptExtension(
        Navigator::instance().topId(), form, [&](qint64, qint64) { ++progressCalls; }));
    const double appMs = double(clock.nsecsElapsed()) / 1e6;
    if (!answer) {
        std::fprintf(stderr, "the upload failed\n");
        return 1;
    }
    const qint64 peakAfter = statusKb("VmHWM:");

    const double appRate = megabytes / (appMs / 1000.0);
    const double curlRate = megabytes / (curlMs / 1000.0);
    figure("upload_file_size", megabytes, "MB");
    figure("upload_time", appMs, "ms");
    figure("upload_curl_time", curlMs, "ms");
    figure("upload_throughput", appRate, "MB/s");
    figure("upload_curl_throughput", curlRate, "MB/s");
    figure("upload_throughput_ratio_to_curl", appRate / curlRate, "x");
    figure("upload_progress_calls", progressCalls, "calls");
    figure("upload_rss_before", double(rssBefore) / 1024.0, "MB");
    figure("upload_peak_rss_growth", double(std::max<qint64>(0, peakAfter - rssBefore)) / 1024.0, "MB");

    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    return 0;
}
