#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

#include "secure_model.h"

namespace voxaly {

class FormatSearchIndex;

/// Formats of one catalogue by category: categories in the order the formats met them, and
/// within a category the formats in catalogue order (as rows of the catalogue).
struct FormatGrouping
{
    struct Group
    {
        int category = 0; ///< the category's number in the catalogue
        std::vector<int> rows;
    };

    /// The catalogue the rows point into; kept alive with the grouping, so that a new load
    /// does not pull the formats from under a view that still shows the old ones.
    std::shared_ptr<const FormatSearchIndex> catalogue;
    std::vector<Group> groups;

    bool empty() const { return groups.empty(); }
    /// How many formats the groups hold together.
    int formatCount() const;
};

/// A loaded catalogue prepared once for grouping and searching: titles in lower case,
/// categories numbered in first-met order, rows by id. It never changes after it is built.
class FormatSearchIndex : public std::enable_shared_from_this<FormatSearchIndex>
{
public:
    static std::shared_ptr<const FormatSearchIndex> build(std::vector<SecureModel> formats);

    const std::vector<SecureModel> &formats() const { return m_formats; }
    int size() const { return int(m_formats.size()); }
    /// The category text of @p number (empty for formats without one).
    const QString &categoryName(int number) const { return m_categoryNames[size_t(number)]; }
    int categoryCount() const { return int(m_categoryNames.size()); }
    int categoryOf(int row) const { return m_categoryOf[size_t(row)]; }
    const QString &lowerTitle(int row) const { return m_lowerTitles[size_t(row)]; }
    /// The first row with @p id, or -1.
    int rowOf(const QString &id) const { return m_rowById.value(id, -1); }

    /// Every format, grouped.
    FormatGrouping groupAll() const;
    /// The formats whose title contains @p query, letter case ignored, grouped; every format
    /// when @p query is empty. The category and other members are not searched.
    FormatGrouping search(const QString &query) const;
    /// @p rows (ascending catalogue rows) grouped.
    FormatGrouping group(const std::vector<int> &rows) const;

private:
    FormatSearchIndex() = default;

    std::vector<SecureModel> m_formats;
    std::vector<QString> m_lowerTitles;
    std::vector<int> m_categoryOf;
    std::vector<QString> m_categoryNames;
    QHash<QString, int> m_rowById;
    // The whole catalogue's grouping, made with the index: an empty search costs a copy.
    std::vector<FormatGrouping::Group> m_allGroups;
};

} // namespace voxaly
