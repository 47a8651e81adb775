#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <memory>
#include <vector>

#include "settings_controller.h"
#include "shortcut_controller.h"

namespace voxaly {

/// The summary slots of the shortcuts screen, sorted by id, each with the catalogue's entry for
/// its format when the catalogue has one. Follows the shortcut list and the catalogue: slots
/// that come or go are inserted or removed, a slot that changes is updated in place.
class ShortcutSlotModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ShortcutsScreenState")
public:
    enum Roles {
        SlotIdRole = Qt::UserRole + 1,
        LabelRole,
        FormatIdRole,
        FormatRowRole,
        FormatTitleRole,
        FormatIconRole,
    };
    Q_ENUM(Roles)

    ShortcutSlotModel(ShortcutController *shortcuts, SettingsController *settings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        QString id;
        QString label;
        QString formatId;
        int formatRow = -1; ///< the format's catalogue row; -1 when the catalogue lacks it
        friend bool operator==(const Row &, const Row &) = default;
    };

    std::vector<Row> rowsNow() const;
    int catalogueRowOf(const QString &formatId) const;
    void refresh();

    QPointer<ShortcutController> m_shortcuts;
    QPointer<SettingsController> m_settings;
    /// The catalogue the rows' format rows point into.
    std::shared_ptr<const FormatSearchIndex> m_catalogue;
    std::vector<Row> m_rows;
};

} // namespace voxaly
