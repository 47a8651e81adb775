#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

#include "format_run.h"
#include "record_json.h"

class QQuickWindow;

namespace voxaly {

/// Opens the format picker dialog for a note and runs its "Generate". The note screens call
/// FormatPicker.open(note) from "Summarize" and "Choose Format"; one picker is open at a time
/// and counts as the top of the navigation stack while it is.
class FormatPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Whether the picker dialog is showing.
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
public:
    static FormatPicker &instance();
    static FormatPicker *create(QQmlEngine *, QJSEngine *);

    bool isOpen() const { return m_dialog != nullptr; }
    /// The open dialog (a Popup), or null.
    QObject *dialog() const { return m_dialog; }

    /// @brief Opens the picker for @p note (its JSON form: `_id`, `text`, `summary`, `title`)
    /// over the window that shows @p context, or over the application's window when none is
    /// given. Does nothing while a picker is open.
    Q_INVOKABLE void open(const QVariant &note, QQuickItem *context = nullptr);
    /// @brief Closes the picker when it is open.
    Q_INVOKABLE void close();

    /// @brief The picker's Generate for @p note: without a selected format the notice "Please
    /// select a format first" and false; otherwise the note's text starts on its way through the
    /// selected format, and true (the dialog closes).
    Q_INVOKABLE bool generate(const QVariant &note);

    /// What Generate sends for @p note: the first of `text`, `summary`, `title` that is there
    /// and not null, even when empty; "hi" when none is.
    static QString textToSend(const Json &note);

Q_SIGNALS:
    void isOpenChanged();

private:
    FormatPicker() = default;
    static QQuickWindow *targetWindow(QQuickItem *context);
    static QQmlEngine *engineOf(QQuickItem *context, QQuickWindow *window);

private Q_SLOTS:
    void finished();

private:
    QPointer<QObject> m_dialog;
    /// The screen the dialog opened over, whose progress overlay a run shows.
    std::optional<int> m_screen;
    FormatRun m_run;
};

} // namespace voxaly
