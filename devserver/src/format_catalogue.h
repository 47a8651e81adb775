#pragma once

#include "util.h"

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// The Markdown shape a format gives its summary.
enum class SummaryKind { Bullets, Checklist, Table, Prose };

struct FormatDefinition
{
    std::string id;
    std::string identifier;
    std::string title;
    std::string emoji; // empty: the format is drawn by its SVG alone
    std::string svg;   // empty: the format is drawn by its emoji alone
    std::string description;
    std::string category;
    std::string catId;
    std::string catIdentifier;
    SummaryKind kind;
    std::string label; // list heading, or the table's item column
};

/// The built-in catalogue of output formats, in the order the service lists them.
class FormatCatalogue
{
public:
    static const std::vector<FormatDefinition> &all();
    /// Appends `count` generated formats, in many categories that take turns, to the built-in
    /// ones (for tests of a large catalogue). Call before the first use of the catalogue.
    static void addGeneratedFormats(std::size_t count);
    static const FormatDefinition *find(std::string_view id);
    /// The format a new user starts with.
    static const FormatDefinition &defaultFormat();

    /// One format in the catalogue's record form.
    static Json toJson(const FormatDefinition &format);

    /// One page of the catalogue: formats whose title or category contains `search` (any case),
    /// `skip` and `limit` applied after filtering.
    static Json page(std::size_t skip, std::size_t limit, std::string_view search);
};

} // namespace devserver
