#include "format_search_index.h"

namespace voxaly {

int FormatGrouping::formatCount() const
{
    int count = 0;
    for (const Group &group : groups)
        count += int(group.rows.size());
    return count;
}

std::shared_ptr<const FormatSearchIndex> FormatSearchIndex::build(std::vector<SecureModel> formats)
{
    std::shared_ptr<FormatSearchIndex> index(new FormatSearchIndex);
    index->m_formats = std::move(formats);
    const size_t count = index->m_formats.size();
    index->m_lowerTitles.reserve(count);
    index->m_categoryOf.reserve(count);
    index->m_rowById.reserve(qsizetype(count));
    QHash<QString, int> categoryNumbers;
    for (size_t row = 0; row < count; ++row) {
        const SecureModel &format = index->m_formats[row];
        index->m_lowerTitles.push_back(format.titleText().toLower());
        const QString category = format.categoryText();
        auto found = categoryNumbers.constFind(category);
        if (found == categoryNumbers.constEnd()) {
            found = categoryNumbers.insert(category, int(index->m_categoryNames.size()));
            index->m_categoryNames.push_back(category);
            index->m_allGroups.push_back({found.value(), {}});
        }
        index->m_categoryOf.push_back(found.value());
        index->m_allGroups[size_t(found.value())].rows.push_back(int(row));
        // The first of duplicate ids wins, as a walk through the list would find it.
        const QString id = format.idText();
        if (!index->m_rowById.contains(id))
            index->m_rowById.insert(id, int(row));
    }
    return index;
}

FormatGrouping FormatSearchIndex::groupAll() const
{
    return {shared_from_this(), m_allGroups};
}

FormatGrouping FormatSearchIndex::search(const QString &query) const
{
    if (query.isEmpty())
        return groupAll();
    const QString needle = query.toLower();
    std::vector<int> matches;
    for (int row = 0; row < size(); ++row) {
        if (m_lowerTitles[size_t(row)].contains(needle))
            matches.push_back(row);
    }
    return group(matches);
}

FormatGrouping FormatSearchIndex::group(const std::vector<int> &rows) const
{
    FormatGrouping grouping{shared_from_this(), {}};
    // Category number -> its group, in the order the given rows meet the categories.
    std::vector<int> groupOf(m_categoryNames.size(), -1);
    for (const int row : rows) {
        const int category = m_categoryOf[size_t(row)];
        int &at = groupOf[size_t(category)];
        if (at < 0) {
            at = int(grouping.groups.size());
            grouping.groups.push_back({category, {}});
        }
        grouping.groups[size_t(at)].rows.push_back(row);
    }
    return grouping;
}

} // namespace voxaly
