/*
 * Serves the catalogue as list rows and, beside it, a map from format id to the summary slots that
 * hold the format. Both are cached in members: a new catalogue resets the whole model, while a
 * shortcut change replaces only the map and signals the holders role. data() reads nothing but
 * these caches, so after construction a view's answers change only together with a signal.
 */
#include "shortcut_format_model.h"

namespace voxaly {

ShortcutFormatModel::ShortcutFormatModel(ShortcutController *shortcuts, SettingsController *settings,
                                         QObject *parent)
    : QAbstractListModel(parent), m_shortcuts(shortcuts), m_settings(settings)
{
    connect(m_settings, &SettingsController::secureListChanged, this, &ShortcutFormatModel::takeCatalogue);
    connect(m_shortcuts, &ShortcutController::shortcutsChanged, this, &ShortcutFormatModel::followHolders);
    m_catalogue = m_settings->catalogue();
    m_holders = holdersNow();
}

QString ShortcutFormatModel::iconOf(const SecureModel &format)
{
    return format.emoji.is_null() ? format.svgText() : format.emojiText();
}

QHash<QString, QStringList> ShortcutFormatModel::holdersNow() const
{
    // A format that no slot holds gets no key here; data() then answers an empty list through
    // value().
    QHash<QString, QStringList> holders;
    if (!m_shortcuts)
        return holders;
    for (const ShortcutController::Binding &binding : m_shortcuts->shortcuts()) {
        if (binding->isSummarySlot && binding->format)
            holders[binding->format->idText()] << binding->id;
    }
    return holders;
}

void ShortcutFormatModel::takeCatalogue()
{
    // With the settings controller gone, the last catalogue stays readable, because the shared
    // pointer keeps it alive.
    if (!m_settings)
        return;
    // A load brings a whole new catalogue: no row of the old one is kept.
    beginResetModel();
    m_catalogue = m_settings->catalogue();
    m_holders = holdersNow();
    endResetModel();
}

void ShortcutFormatModel::followHolders()
{
    QHash<QString, QStringList> holders = holdersNow();
    // The slot ids are compared in order, so two holders of one format trading places count as a
    // change.
    if (holders == m_holders)
        return;
    m_holders = std::move(holders);
    // Only the rows a view has made read the role again, so one signal over every row costs
    // no more than finding the few rows whose holders changed.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {HoldersRole});
}

int ShortcutFormatModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_catalogue ? 0 : m_catalogue->size();
}

QVariant ShortcutFormatModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex() has bounded the row by rowCount(), which is 0 without a catalogue, so the
    // pointer is set here.
    const SecureModel &format = m_catalogue->formats()[size_t(index.row())];
    switch (role) {
    case FormatIdRole:
        return format.idText();
    case Qt::DisplayRole:
    case TitleRole:
        return format.titleText();
    case IconRole:
        return iconOf(format);
    case HoldersRole:
        return m_holders.value(format.idText());
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutFormatModel::roleNames() const
{
    return {
        {FormatIdRole, "formatId"}, {TitleRole, "title"}, {IconRole, "iconText"}, {HoldersRole, "holders"}};
}

} // namespace voxaly
