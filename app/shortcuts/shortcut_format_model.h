#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <memory>

#include "settings_controller.h"
#include "shortcut_controller.h"

namespace voxaly {

/// The entries of the shortcuts screen's format drop-downs: the catalogue in its order, each
/// with the summary slots that hold it, so that a drop-down can mark the formats other slots
/// already use. One model serves every drop-down of the screen.
class ShortcutFormatModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ShortcutsScreenState")
public:
    enum Roles {
        FormatIdRole = Qt::UserRole + 1,
        TitleRole,
        IconRole,
        HoldersRole,
    };
    Q_ENUM(Roles)

    ShortcutFormatModel(ShortcutController *shortcuts, SettingsController *settings,
                        QObject *parent = nullptr);

    /// The icon a format is drawn with: its emoji when it has one, its SVG markup otherwise.
    static QString iconOf(const SecureModel &format);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void takeCatalogue();
    void followHolders();
    QHash<QString, QStringList> holdersNow() const;

    QPointer<ShortcutController> m_shortcuts;
    QPointer<SettingsController> m_settings;
    std::shared_ptr<const FormatSearchIndex> m_catalogue;
    /// Format id -> ids of the summary slots holding it, in list order.
    QHash<QString, QStringList> m_holders;
};

} // namespace voxaly
