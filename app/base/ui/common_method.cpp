#include "common_method.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#include <exception>

#include "device_info.h"
#include "logging.h"
#include "markdown_detectors.h"
#include "markdown_link.h"
#include "notice_queue.h"
#include "process_runner.h"
#include "selected_text.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

CommonMethod &CommonMethod::instance()
{
    static CommonMethod *method = new CommonMethod;
    return *method;
}

CommonMethod *CommonMethod::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString CommonMethod::formatDateTime(std::optional<QDateTime> dateTime)
{
    const QDateTime value = dateTime.value_or(QDateTime::currentDateTime());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value, u"MMMM dd, yyyy"_s) + u" \u2022 "_s +
           english.toString(value, u"hh:mm AP"_s);
}

QString CommonMethod::formatDate(const QDateTime &dateTime) const
{
    return formatDateTime(dateTime.isValid() ? std::optional(dateTime) : std::nullopt);
}

void CommonMethod::showNotice(const QString &title, const QString &message, bool atTop)
{
    NoticeQueue::instance().enqueue(title, message, atTop);
}

QCoro::Task<> CommonMethod::launchURL(QString url)
{
    QDesktopServices::openUrl(QUrl(url));
    co_return;
}

void CommonMethod::openUrl(const QString &url) const
{
    detach(launchURL(url));
}

QString CommonMethod::markdownTextOf(const QVariantMap &note)
{
    // Absent and null alike: only a summary the note does not have falls back to the title.
    for (const QString &key : {u"summary"_s, u"title"_s}) {
        const QVariant value = note.value(key);
        if (value.isValid() && !value.isNull())
            return value.toString().trimmed();
    }
    return u"Unknown"_s;
}

bool CommonMethod::isCheckBox(const QString &text)
{
    return markdown::isCheckBox(text);
}

bool CommonMethod::isMarkdownTable(const QString &text)
{
    return markdown::isMarkdownTable(text);
}

bool CommonMethod::openMarkdownLink(const QString &target) const
{
    if (!markdown::isOpenableLink(target))
        return false;
    detach(launchURL(target));
    return true;
}

QVariantMap CommonMethod::deviceDataOf(const std::optional<DeviceInfo> &info)
{
    if (!info)
        return QVariantMap{{u"code"_s, u"Error"_s}, {u"os"_s, u"Error"_s}, {u"browser"_s, u"Error"_s}};
    // No identifier is sent as null: the service tells "none" from a missing field.
    return QVariantMap{
        {u"code"_s, info->systemGuid ? QVariant(*info->systemGuid) : QVariant()},
        {u"os"_s, QString(info->osName + u' ' + info->osRelease)},
        {u"browser"_s, u"Desktop"_s},
        {u"model"_s, info->model},
    };
}

Json CommonMethod::deviceDataJson(const QVariantMap &data)
{
    Json json = Json::object();
    for (const QString &key : {u"code"_s, u"os"_s, u"browser"_s, u"model"_s}) {
        if (!data.contains(key))
            continue;
        const QVariant value = data.value(key);
        json[key.toStdString()] = value.isNull() ? Json() : Json(value.toString().toStdString());
    }
    return json;
}

QCoro::Task<QVariantMap> CommonMethod::getDeviceData()
{
    std::optional<DeviceInfo> info;
    try {
        info = co_await readDeviceInfo();
    } catch (const std::exception &e) {
        qCWarning(lcPlatform).noquote() << "Error retrieving device info: " << e.what();
    }
    co_return deviceDataOf(info);
}

} // namespace voxaly

namespace voxaly {

void CommonMethod::logViewError(const QString &message) const
{
    qCWarning(lcUi).noquote() << message;
}

void CommonMethod::logImageError(const QUrl &url, const QString &error) const
{
    qCWarning(lcUi).noquote() << "Image load error: " << error << url.adjusted(QUrl::RemoveQuery).toString();
}

bool CommonMethod::isNetworkImageUrl(const QUrl &url) const
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
}

QCoro::Task<QString> CommonMethod::getSelectedText()
{
    const SelectedText selection = co_await SelectedText::capture();
    co_return selection.text;
}

QCoro::Task<> CommonMethod::_simulateCopyCommand()
{
#ifdef Q_OS_MACOS
    const QString program = u"osascript"_s;
    const QStringList arguments{
        u"-e"_s, u"tell application \"System Events\" to keystroke \"c\" using command down"_s};
#else
    // --clearmodifiers: the shortcut's own keys are usually still held and would turn Ctrl+C
    // into another combination.
    const QString program = u"xdotool"_s;
    const QStringList arguments{u"key"_s, u"--clearmodifiers"_s, u"ctrl+c"_s};
#endif
    co_await ProcessRunner::run(program, arguments);
}

} // namespace voxaly
