#include "format_picker.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include "logging.h"
#include "navigator.h"
#include "qml_value.h"
#include "settings_controller.h"
#include "task.h"
#include "transcription_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

FormatPicker &FormatPicker::instance()
{
    static FormatPicker *picker = new FormatPicker;
    return *picker;
}

FormatPicker *FormatPicker::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QQuickWindow *FormatPicker::targetWindow(QQuickItem *context)
{
    if (context && context->window())
        return context->window();
    if (auto *focused = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()))
        return focused;
    QQuickWindow *visible = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick)
            continue;
        if (quick->objectName() == u"mainWindow"_s)
            return quick;
        if (!visible && quick->isVisible())
            visible = quick;
    }
    return visible;
}

QQmlEngine *FormatPicker::engineOf(QQuickItem *context, QQuickWindow *window)
{
    if (QQmlEngine *engine = context ? qmlEngine(context) : nullptr)
        return engine;
    if (auto *view = qobject_cast<QQuickView *>(window))
        return view->engine();
    if (QQmlEngine *engine = qmlEngine(window))
        return engine;
    for (QQuickItem *item : window->contentItem()->childItems()) {
        if (QQmlEngine *engine = qmlEngine(item))
            return engine;
    }
    return nullptr;
}

void FormatPicker::open(const QVariant &note, QQuickItem *context)
{
    if (m_dialog)
        return;
    QQuickWindow *window = targetWindow(context);
    QQmlEngine *engine = window ? engineOf(context, window) : nullptr;
    if (!engine) {
        qCWarning(lcUi) << "The format picker has no window to open in";
        return;
    }
    QQmlComponent component(engine, QUrl(u"qrc:/Voxaly/Notes/FormatPickerDialog.qml"_s));
    // Qt 6.4 crashes creating from a component that failed to load.
    if (!component.isReady()) {
        qCWarning(lcUi).noquote() << "The format picker could not be made:" << component.errorString();
        return;
    }
    QObject *dialog = component.createWithInitialProperties(
        {{u"note"_s, note}, {u"parent"_s, QVariant::fromValue(window->contentItem())}});
    if (!dialog) {
        qCWarning(lcUi).noquote() << "The format picker could not be made:" << component.errorString();
        return;
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    // Goes with the window when that closes first.
    dialog->setParent(window->contentItem());
    m_dialog = dialog;
    m_screen = Navigator::instance().topId();
    const int routeId = Navigator::instance().openDialog();
    // A back request, or screens replaced under it, take the dialog off the stack: close it.
    connect(&Navigator::instance(), &Navigator::dialogDismissed, dialog, [this, routeId](int dismissed) {
        if (dismissed == routeId)
            close();
    });
    connect(dialog, SIGNAL(closed()), this, SLOT(finished()));
    // Also when the engine takes the window down with the dialog still open.
    connect(dialog, &QObject::destroyed, this, [this, routeId] {
        Navigator::instance().closeDialog(routeId);
        Q_EMIT isOpenChanged();
    });
    QMetaObject::invokeMethod(dialog, "open");
    Q_EMIT isOpenChanged();
}

void FormatPicker::close()
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "close");
}

void FormatPicker::finished()
{
    // The route goes when the dialog is destroyed.
    if (m_dialog)
        m_dialog->deleteLater();
}

bool FormatPicker::generate(const QVariant &note)
{
    const std::optional<SecureModel> format = SettingsController::global()->selectedSecure();
    if (!format) {
        Q_EMIT TranscriptionEvents::instance().refused(u"Please select a format first"_s);
        return false;
    }
    detach(m_run.run(textToSend(qmlvalue::fromVariant(note)), format, m_screen));
    return true;
}

QString FormatPicker::textToSend(const Json &note)
{
    if (note.is_object()) {
        for (const char *key : {"text", "summary", "title"}) {
            const auto found = note.find(key);
            if (found != note.end() && !found->is_null())
                return SecureModel::textOf(*found);
        }
    }
    return u"hi"_s;
}

} // namespace voxaly
