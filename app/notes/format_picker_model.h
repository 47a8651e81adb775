#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <memory>
#include <vector>

#include "format_search_index.h"
#include "settings_controller.h"

namespace voxaly {

/// The format picker's list: the settings controller's grouping flattened into one row per
/// category heading followed by one row per format of that category. Follows the grouping and
/// the selection of the controller it is given; a selection change touches two rows only.
class FormatPickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The controller whose grouping and selection the rows show.
    Q_PROPERTY(voxaly::SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    /// @brief Number of rows, headings included; 0 when nothing is grouped.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        IsHeadingRole = Qt::UserRole + 1,
        CategoryRole,
        FormatIdRole,
        TitleRole,
        IconRole,
        SelectedRole,
    };
    Q_ENUM(Roles)

    explicit FormatPickerModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// @brief Selects the format of @p row, or deselects it when it is the selected one.
    Q_INVOKABLE void toggle(int row);

Q_SIGNALS:
    void settingsChanged();
    void countChanged();

private:
    struct Row
    {
        int category = 0;
        int format = -1; ///< catalogue row; -1 for the category's heading
    };

    void rebuild();
    void followSelection();
    int rowOfSelected() const;

    QPointer<SettingsController> m_settings;
    std::shared_ptr<const FormatSearchIndex> m_catalogue;
    std::vector<Row> m_rows;
    /// Catalogue row -> list row, -1 for formats not shown.
    std::vector<int> m_listRowOf;
    int m_selectedRow = -1;
};

} // namespace voxaly
