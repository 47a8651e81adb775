#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <optional>

#include "device_info.h"
#include "record_json.h"

namespace voxaly {

/// Shared routines: date formatting, notices, URL opening, device description.
class CommonMethod : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CommonMethod &instance();
    static CommonMethod *create(QQmlEngine *, QJSEngine *);

    /// "MMMM dd, yyyy • hh:mm AP" in English whatever the interface language; now when absent.
    static QString formatDateTime(std::optional<QDateTime> dateTime = std::nullopt);
    /// @brief QML form of formatDateTime; an invalid date-time means now.
    Q_INVOKABLE QString formatDate(const QDateTime &dateTime) const;

    /// @brief Queues a short notice; it shows at the bottom unless @p atTop.
    Q_INVOKABLE static void showNotice(const QString &title, const QString &message, bool atTop = false);

    /// Asks the platform to open @p url with its default handler; failures are not reported.
    static QCoro::Task<> launchURL(QString url);
    /// @brief QML form of launchURL.
    Q_INVOKABLE void openUrl(const QString &url) const;

    /// "code", "os", "browser" and "model" of this computer; on failure "Error" values.
    static QCoro::Task<QVariantMap> getDeviceData();
    /// The device description sent to the service: what @p info holds, or the "Error" values
    /// when the device information could not be read.
    static QVariantMap deviceDataOf(const std::optional<DeviceInfo> &info);
    /// @p data as the service's `deviceData` object, its keys in the service's order.
    static Json deviceDataJson(const QVariantMap &data);

    /// @brief The text a Markdown view shows for @p note (its JSON form): its summary, else its
    /// title, else "Unknown", trimmed.
    Q_INVOKABLE static QString markdownTextOf(const QVariantMap &note);
    /// @brief Whether a summary is shown as a checklist (and has no editor).
    Q_INVOKABLE static bool isCheckBox(const QString &text);
    /// @brief Whether a summary is one Markdown table (edited in the table editor).
    Q_INVOKABLE static bool isMarkdownTable(const QString &text);
    /// @brief A link tapped in a summary: opened when it is a web address with a path, else
    /// ignored. True when it was handed to the URL opener.
    Q_INVOKABLE bool openMarkdownLink(const QString &target) const;

    /// The text selected in the frontmost application, or empty (see SelectedText).
    static QCoro::Task<QString> getSelectedText();
    /// Types the platform's copy keystroke into the frontmost application and waits for it;
    /// SelectedText decides whether it may.
    static QCoro::Task<> _simulateCopyCommand();

    /// @brief Writes a view's failure to draw (its message, error and stack) to the log.
    Q_INVOKABLE void logViewError(const QString &message) const;
    /// @brief Writes the image loader's failure to the log.
    Q_INVOKABLE void logImageError(const QUrl &url, const QString &error) const;
    /// @brief Whether an image address from outside the app is one to ask the network for
    /// (http or https): files, data and resources are never loaded from such an address. Which
    /// hosts the network then reaches is the image loader's check.
    Q_INVOKABLE bool isNetworkImageUrl(const QUrl &url) const;

private:
    CommonMethod() = default;
};

} // namespace voxaly
