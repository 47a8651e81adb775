#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include "checklist.h"

namespace voxaly {

/// The checklist view's working copy of a summary, one row per line. A toggle changes one row.
class ChecklistModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The lines joined with "\n": what a toggle stores.
    Q_PROPERTY(QString markdownData READ markdownData NOTIFY markdownDataChanged)
public:
    enum Roles {
        LineRole = Qt::UserRole + 1,
        IsCheckboxRole,
        CheckedRole,
        LabelRole,
    };
    Q_ENUM(Roles)

    explicit ChecklistModel(QObject *parent = nullptr);

    QString markdownData() const { return m_checklist.markdownData(); }

    /// @brief Takes @p text as the working copy.
    Q_INVOKABLE void setMarkdownData(const QString &text);
    /// @brief Flips the box of line @p index; false when there is no such line.
    Q_INVOKABLE bool toggleCheckbox(int index);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void markdownDataChanged();

private:
    markdown::Checklist m_checklist;
};

} // namespace voxaly
