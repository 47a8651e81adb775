#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

#include "microphone_choice.h"

namespace voxaly {

/// The inputs a recording can be made from: the system's default first, then every connected
/// input in the platform's order.
class MicrophoneListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by MicrophoneSetting")
public:
    enum Role { InputIdRole = Qt::UserRole + 1, NameRole, IsDefaultRole };

    explicit MicrophoneListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Replaces the connected inputs (the default row stays), row by row.
    void setInputs(const QList<MicrophoneChoice::Input> &inputs);
    /// The row of the input with @p id; 0 (the default) when it is not connected.
    int rowOf(const QString &id) const;
    MicrophoneChoice::Input inputAt(int row) const;

private:
    // Row 0 is the default; row n is m_inputs[n - 1].
    QList<MicrophoneChoice::Input> m_inputs;
};

} // namespace voxaly
