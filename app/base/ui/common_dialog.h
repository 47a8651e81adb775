#pragma once

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace voxaly {

/// The optional parts of a confirmation dialog.
struct DialogOptions
{
    std::optional<QString> cancelButtonTitle;
    QString icon;
    QUrl messageWidget;
    QVariantMap messageWidgetProperties;
    std::function<void()> onCancel;
    bool showCancelButton = false;
    /// Stays open when the screens under it are replaced (it is about the application, not
    /// about a screen).
    bool keepAcrossScreens = false;
    /// A back request (Esc, the back button) answers as the confirm button does: for a dialog
    /// whose one button only acknowledges what it tells.
    bool backConfirms = false;
};

/// One open confirmation dialog; the QML root draws each of these.
class DialogItem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by CommonDialog")
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message READ messageText CONSTANT)
    Q_PROPERTY(bool hasMessage READ hasMessage CONSTANT)
    Q_PROPERTY(QString buttonTitle MEMBER buttonTitle CONSTANT)
    Q_PROPERTY(QString cancelButtonTitle MEMBER cancelButtonTitle CONSTANT)
    Q_PROPERTY(bool showCancelButton MEMBER showCancelButton CONSTANT)
    /// @brief Icon asset to show, or empty for the default outlined error icon.
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    /// @brief A QML component shown instead of the message, with its properties.
    Q_PROPERTY(QUrl messageWidget MEMBER messageWidget CONSTANT)
    Q_PROPERTY(QVariantMap messageWidgetProperties MEMBER messageWidgetProperties CONSTANT)
public:
    using QObject::QObject;
    bool hasMessage() const { return message.has_value(); }
    QString messageText() const { return message.value_or(QString()); }

    /// @brief Closes the dialog, then runs the confirm action.
    Q_INVOKABLE void confirm();
    /// @brief Closes the dialog, then runs the cancel action.
    Q_INVOKABLE void cancel();

    QString title;
    std::optional<QString> message;
    QString buttonTitle;
    QString cancelButtonTitle;
    bool showCancelButton = false;
    QString icon;
    QUrl messageWidget;
    QVariantMap messageWidgetProperties;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;
    int routeId = 0;
    bool backConfirms = false;

Q_SIGNALS:
    void closed();

private:
    friend class CommonDialog;
    void close();
    bool m_closed = false;
};

/// The application's confirmation dialog, callable from anywhere.
class CommonDialog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief The open dialogs, oldest first.
    Q_PROPERTY(QList<QObject *> dialogs READ dialogs NOTIFY dialogsChanged)
public:
    using Options = DialogOptions;

    static CommonDialog &instance();
    static CommonDialog *create(QQmlEngine *, QJSEngine *);

    /// Shows the dialog; completes when it has closed (after the chosen action has run).
    static QCoro::Task<> show(QString buttonTitle, std::optional<QString> message,
                              std::function<void()> onConfirm, QString title,
                              DialogOptions options = DialogOptions());

    /// @brief QML form of show(): options hold message, cancelButtonTitle, icon,
    /// showCancelButton, messageWidget and messageWidgetProperties.
    Q_INVOKABLE void open(const QString &buttonTitle, const QString &title, const QVariantMap &options,
                          const QJSValue &onConfirm = {}, const QJSValue &onCancel = {});

    QList<QObject *> dialogs() const { return m_dialogs; }
    DialogItem *topDialog() const;

Q_SIGNALS:
    void dialogsChanged();

private:
    friend class DialogItem;
    CommonDialog();
    DialogItem *add(QString buttonTitle, std::optional<QString> message, std::function<void()> onConfirm,
                    QString title, Options options);
    void remove(DialogItem *item);

    QList<QObject *> m_dialogs;
};

} // namespace voxaly
