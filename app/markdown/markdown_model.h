#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include "markdown_blocks.h"

namespace voxaly {

/// A Markdown text as the list of blocks the Markdown view draws, one row each.
class MarkdownModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The Markdown shown.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    enum Roles {
        KindRole = Qt::UserRole + 1,
        HtmlRole,
        LevelRole,
        DepthRole,
        TaskRole,
        CheckedRole,
        UrlRole,
        CellsRole,
        ColumnCountRole,
    };
    Q_ENUM(Roles)

    explicit MarkdownModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    QList<markdown::Block> m_blocks;
};

} // namespace voxaly
