/*
 * Keeps the list of open dialogs that QML draws, in step with the navigator's dialog routes. C++
 * callers come in through show() and QML through open(); both build the item in add(), which ties
 * it to a route id. A button press or a dismissal reported by the navigator ends in
 * DialogItem::close(), which takes the item off the list and the route away.
 */
#include "common_dialog.h"

#include <QPointer>

#include "app_translation.h"
#include "navigator.h"
#include "signal_wait.h"

using namespace Qt::StringLiterals;

namespace voxaly {

void DialogItem::close()
{
    if (m_closed)
        return;
    // Set before the calls below, since they emit signals or reach the navigator, and a way back
    // into close() must find the work already claimed.
    m_closed = true;
    CommonDialog::instance().remove(this);
    Navigator::instance().closeDialog(routeId);
    Q_EMIT closed();
    // Deferred, because confirm(), cancel() or a handler of closed() may still be running on this
    // object.
    deleteLater();
}

void DialogItem::confirm()
{
    if (m_closed)
        return;
    // Copied so that it can run after close(): the dialog is already off the list when the action
    // opens another one.
    auto action = onConfirm;
    close();
    if (action)
        action();
}

void DialogItem::cancel()
{
    if (m_closed)
        return;
    auto action = onCancel;
    close();
    if (action)
        action();
}

CommonDialog::CommonDialog()
{
    // A dialog taken off the stack (a back request, its screen replaced) closes without running
    // an action, unless a back request is its way of answering.
    connect(&Navigator::instance(), &Navigator::dialogDismissed, this, [this](int routeId, bool byBack) {
        for (QObject *o : std::as_const(m_dialogs)) {
            auto *item = static_cast<DialogItem *>(o);
            if (item->routeId == routeId) {
                if (byBack && item->backConfirms)
                    item->confirm();
                else
                    item->close();
                // The item has just left m_dialogs, so the loop must not go on over the changed
                // list.
                return;
            }
        }
    });
}

CommonDialog &CommonDialog::instance()
{
    static CommonDialog *dialog = new CommonDialog;
    return *dialog;
}

CommonDialog *CommonDialog::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the shared instance and could delete it while C++
    // still uses it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

DialogItem *CommonDialog::topDialog() const
{
    return m_dialogs.isEmpty() ? nullptr : static_cast<DialogItem *>(m_dialogs.last());
}

DialogItem *CommonDialog::add(QString buttonTitle, std::optional<QString> message,
                              std::function<void()> onConfirm, QString title, Options options)
{
    auto *item = new DialogItem(this);
    item->title = std::move(title);
    item->message = std::move(message);
    item->buttonTitle = std::move(buttonTitle);
    item->cancelButtonTitle = options.cancelButtonTitle.value_or(AppTranslation::instance().tr(u"cancel"_s));
    item->showCancelButton = options.showCancelButton;
    item->icon = options.icon;
    item->messageWidget = options.messageWidget;
    item->messageWidgetProperties = options.messageWidgetProperties;
    item->onConfirm = std::move(onConfirm);
    item->onCancel = std::move(options.onCancel);
    item->backConfirms = options.backConfirms;
    // The navigator names this id when it dismisses the dialog, so the item gets it before it
    // joins the list and becomes visible to QML.
    item->routeId = Navigator::instance().openDialog(options.keepAcrossScreens);
    m_dialogs.append(item);
    Q_EMIT dialogsChanged();
    return item;
}

void CommonDialog::remove(DialogItem *item)
{
    if (m_dialogs.removeOne(item))
        Q_EMIT dialogsChanged();
}

QCoro::Task<> CommonDialog::show(QString buttonTitle, std::optional<QString> message,
                                 std::function<void()> onConfirm, QString title, Options options)
{
    QPointer<DialogItem> item = instance().add(std::move(buttonTitle), std::move(message),
                                               std::move(onConfirm), std::move(title), std::move(options));
    // Confirming, cancelling and dismissal all pass through close(), so this one signal ends the
    // wait for each of them.
    auto closed = nextSignal(item.data(), &DialogItem::closed);
    co_await closed;
}

void CommonDialog::open(const QString &buttonTitle, const QString &title, const QVariantMap &options,
                        const QJSValue &onConfirm, const QJSValue &onCancel)
{
    Options opts;
    // Left unset when the key is absent, so that add() falls back to the translated word; an empty
    // text that was given is kept.
    if (options.contains(u"cancelButtonTitle"_s))
        opts.cancelButtonTitle = options.value(u"cancelButtonTitle"_s).toString();
    opts.icon = options.value(u"icon"_s).toString();
    opts.showCancelButton = options.value(u"showCancelButton"_s).toBool();
    opts.messageWidget = options.value(u"messageWidget"_s).toUrl();
    opts.messageWidgetProperties = options.value(u"messageWidgetProperties"_s).toMap();
    // An omitted callback is undefined and so not callable; the action then stays empty and
    // cancel() just closes.
    if (onCancel.isCallable())
        opts.onCancel = [onCancel]() mutable { onCancel.call(); };
    std::optional<QString> message;
    // An absent message differs from an empty one: hasMessage() is false just for the former.
    if (options.contains(u"message"_s))
        message = options.value(u"message"_s).toString();
    std::function<void()> confirm;
    if (onConfirm.isCallable())
        confirm = [onConfirm]() mutable { onConfirm.call(); };
    add(buttonTitle, std::move(message), std::move(confirm), title, std::move(opts));
}

} // namespace voxaly
