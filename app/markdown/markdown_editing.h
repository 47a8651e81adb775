#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QVariant>

namespace voxaly {

/// The Markdown editor's text operations for QML. Edits go through the text field's document
/// as one undoable step each, so that undo and redo cover the toolbar too.
class MarkdownEditing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// @brief Marks the selection from @p anchor to @p position in @p document with @p left and
    /// @p right (or takes the markers off); returns the new selection as [anchor, position].
    Q_INVOKABLE QList<int> applyMarkers(QQuickTextDocument *document, int anchor, int position,
                                        const QString &left, const QString &right) const;
    /// @brief Replaces the whole text of @p document with @p text as one undoable step.
    Q_INVOKABLE void replaceText(QQuickTextDocument *document, const QString &text) const;
    /// @brief The line of @p text that holds @p caret, as [anchor, position].
    Q_INVOKABLE QList<int> singleLine(const QString &text, int caret) const;
    /// @brief The left marker that inserts a whole link to @p url at a caret.
    Q_INVOKABLE QString linkWithUrl(const QString &prefix, const QString &description,
                                    const QString &url) const;
    /// @brief The left marker that turns a selected text into a link target.
    Q_INVOKABLE QString linkAroundSelection(const QString &prefix, const QString &description) const;
    /// @brief The editor's opening text: @p summary unless absent or blank, else @p title.
    Q_INVOKABLE QString openingText(const QVariant &summary, const QVariant &title) const;
};

} // namespace voxaly
