/*
 * Holds a fixed list of output formats, optionally extended with generated ones, and serves it as
 * lookups by id and as JSON pages. The list is built once, by the first call that reaches all():
 * the built-in entries come first, then as many generated ones as generatedCount() holds at that
 * moment. After that it does not change, so the id index can store positions in it and callers can
 * keep pointers into it. Whatever raises the count has to run before the first lookup, page or
 * default-format call.
 */
#include "format_catalogue.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace devserver {

namespace {

// Icons drawn for this catalogue: 24-unit line art, one stroke colour.
constexpr std::string_view svgOpen =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
    "height=\"24\" fill=\"none\" stroke=\"#E5484D\" stroke-width=\"2\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\">";

// The body is pasted in unescaped, so it has to be well-formed SVG elements; they inherit stroke
// and size from the shared opening tag.
std::string icon(std::string_view body)
{
    return std::string(svgOpen) + std::string(body) + "</svg>";
}

// One fixed time serves as both creation and update time, which keeps a format's JSON identical
// from run to run.
const std::string catalogueStamp = "2024-01-15T09:00:00.000Z";

struct Category
{
    const char *name;
    const char *id;
    const char *identifier;
};

// Category ids share a prefix with the built-in format ids but go on with 0 where those have 1, so
// the two sets do not overlap.
const Category summaries{"Summaries", "65a4f0c1e7d2a90b3c000001", "summaries"};
const Category tasks{"Tasks", "65a4f0c1e7d2a90b3c000002", "tasks"};
const Category meetings{"Meetings", "65a4f0c1e7d2a90b3c000003", "meetings"};
const Category writing{"Writing", "65a4f0c1e7d2a90b3c000004", "writing"};
const Category study{"Study", "65a4f0c1e7d2a90b3c000005", "study"};

// Copies the category's three fields into the definition, so a format stands alone without a link
// to its Category. The designated initialisers must follow the declaration order of
// FormatDefinition; reordering its fields means reordering these.
FormatDefinition make(const char *id, const char *identifier, const char *title, const char *emoji,
                      std::string svg, const char *description, const Category &category, SummaryKind kind,
                      const char *label)
{
    return FormatDefinition{.id = id,
                            .identifier = identifier,
                            .title = title,
                            .emoji = emoji,
                            .svg = std::move(svg),
                            .description = description,
                            .category = category.name,
                            .catId = category.id,
                            .catIdentifier = category.identifier,
                            .kind = kind,
                            .label = label};
}

// Order matters here: it is the listing order, and the first entry is the one defaultFormat()
// returns. The identifiers matter too, because the Markdown renderer compares against "glossary",
// "tldr", "email-draft" and "social-post" to pick a layout. Prose entries leave the label empty
// since prose has no heading or item column.
std::vector<FormatDefinition> buildCatalogue()
{
    const std::string keyPoints =
        icon("<circle cx=\"5\" cy=\"6\" r=\"1.5\"/><circle cx=\"5\" cy=\"12\" r=\"1.5\"/>"
             "<circle cx=\"5\" cy=\"18\" r=\"1.5\"/><path d=\"M10 6h10M10 12h10M10 18h10\"/>");
    const std::string bolt = icon("<path d=\"M13 2 4 14h7l-1 8 9-12h-7z\"/>");
    const std::string calendar = icon(
        "<rect x=\"3\" y=\"5\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M3 10h18M8 3v4M16 3v4\"/>");
    const std::string people =
        icon("<circle cx=\"9\" cy=\"8\" r=\"3\"/><path d=\"M3 20c0-3.3 2.7-6 6-6s6 2.7 6 6\"/>"
             "<circle cx=\"17\" cy=\"9\" r=\"2.5\"/><path d=\"M16 14.2c2.9.4 5 2.8 5 5.8\"/>");
    const std::string grid = icon(
        "<rect x=\"3\" y=\"4\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M3 10h18M3 15h18M10 4v16\"/>");
    const std::string outline = icon("<path d=\"M4 5h16M8 10h12M8 15h12M4 20h16\"/>");
    const std::string book = icon("<path d=\"M12 6C10 4.5 7 4 4 4v15c3 0 6 .5 8 2 2-1.5 5-2 8-2V4c-3 0-6 "
                                  ".5-8 2z\"/><path d=\"M12 6v15\"/>");

    using K = SummaryKind;
    // One "Summaries" entry sits at the end on purpose: a category's formats need not be adjacent.
    return {
        make("65a4f0c1e7d2a90b3c100001", "quick-summary", "Quick Summary", "📝", {},
             "A short paragraph that says what the note is about.", summaries, K::Prose, ""),
        make("65a4f0c1e7d2a90b3c100002", "key-points", "Key Points", "🔑", keyPoints,
             "The main points of the note as a bullet list.", summaries, K::Bullets, "Key points"),
        make("65a4f0c1e7d2a90b3c100003", "to-do-list", "To-Do List", "✅", {},
             "Every task in the note as a checklist.", tasks, K::Checklist, "To do"),
        make("65a4f0c1e7d2a90b3c100004", "shopping-list", "Shopping List", "🛒", {},
             "Things to buy, ready to tick off.", tasks, K::Checklist, "Shopping"),
        make("65a4f0c1e7d2a90b3c100005", "daily-plan", "Daily Plan", "", calendar,
             "The day's plan as a numbered table.", tasks, K::Table, "Plan"),
        make("65a4f0c1e7d2a90b3c100006", "meeting-minutes", "Meeting Minutes", "", people,
             "What was said, point by point.", meetings, K::Bullets, "Minutes"),
        make("65a4f0c1e7d2a90b3c100007", "action-items", "Action Items", "📌", {},
             "Follow-ups from the meeting as a checklist.", meetings, K::Checklist, "Action items"),
        make("65a4f0c1e7d2a90b3c100008", "decision-log", "Decision Log", "", grid,
             "Decisions in a table, one per row.", meetings, K::Table, "Decision"),
        make("65a4f0c1e7d2a90b3c100009", "email-draft", "Email Draft", "✉️", {},
             "The note rewritten as an email.", writing, K::Prose, ""),
        make("65a4f0c1e7d2a90b3c10000a", "social-post", "Social Post", "💬", {}, "A short post to share.",
             writing, K::Prose, ""),
        make("65a4f0c1e7d2a90b3c10000b", "blog-outline", "Blog Outline", "", outline,
             "An outline for a longer article.", writing, K::Bullets, "Outline"),
        make("65a4f0c1e7d2a90b3c10000c", "study-notes", "Study Notes", "📚", {}, "Revision notes as bullets.",
             study, K::Bullets, "Study notes"),
        make("65a4f0c1e7d2a90b3c10000d", "flashcards", "Flashcards", "🃏", {},
             "Cards to learn from, one per row.", study, K::Table, "Card"),
        make("65a4f0c1e7d2a90b3c10000e", "glossary", "Glossary", "", book,
             "Terms and their context as a table.", study, K::Table, "Term"),
        make("65a4f0c1e7d2a90b3c10000f", "tldr", "TL;DR", "", bolt, "One paragraph, nothing more.", summaries,
             K::Prose, ""),
    };
}

// Shared by addGeneratedFormats(), which writes it, and all(), which reads it once. It has no
// lock, so the writes must be over before other threads can reach the catalogue.
std::size_t &generatedCount()
{
    static std::size_t count = 0;
    return count;
}

// Generated formats: titles of two words and a number, so that searches find some and not
// others; categories taken in a stride, so that a category's formats are far apart and the
// order in which categories are first met is not their numeric order.
constexpr std::size_t generatedCategories = 250;

// Each entry depends on its index alone, so the same count gives the same formats, and a larger
// count only adds entries at the end.
void appendGenerated(std::vector<FormatDefinition> &catalogue, std::size_t count)
{
    // The adjective changes with each entry and the noun after every twelve, so word pairs repeat
    // after 120 entries and the number keeps titles unique. Index 12 gives "Brief Digest 13".
    static constexpr std::array<const char *, 12> adjectives{"Brief",  "Detailed", "Formal",    "Casual",
                                                             "Weekly", "Daily",    "Quarterly", "Personal",
                                                             "Team",   "Project",  "Client",    "Research"};
    static constexpr std::array<const char *, 10> nouns{
        "Report", "Digest", "Recap", "Memo", "Plan", "Review", "Brief", "Summary", "Outline", "Checklist"};
    static constexpr std::array<const char *, 6> emojis{"📄", "🗂️", "📊", "🧭", "🔖", "🧾"};
    static constexpr std::array<SummaryKind, 4> kinds{SummaryKind::Prose, SummaryKind::Bullets,
                                                      SummaryKind::Checklist, SummaryKind::Table};
    const std::string dot = icon("<circle cx=\"12\" cy=\"12\" r=\"8\"/><path d=\"M8 12h8\"/>");
    catalogue.reserve(catalogue.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        // 97 and 250 share no factor, so any 250 consecutive entries visit each category once.
        // Indexes 0, 1, 2, 3 land in categories 0, 97, 194, 41.
        const std::size_t category = (i * 97) % generatedCategories;
        char id[40];
        // Padding to six hex digits gives ids as long as the built-in ones for any index below
        // 16,777,216. The prefix ends in 3d here, 3e for categories and 3c for built-in entries,
        // which keeps the three groups apart.
        std::snprintf(id, sizeof id, "65a4f0c1e7d2a90b3d%06zx", i);
        char catId[40];
        std::snprintf(catId, sizeof catId, "65a4f0c1e7d2a90b3e%06zx", category);
        // Visible numbers start at 1 while the id uses the raw index: "generated-1" has the id
        // ending in 000000.
        const std::string number = std::to_string(i + 1);
        FormatDefinition format;
        format.id = id;
        format.identifier = "generated-" + number;
        format.title = std::string(adjectives[i % adjectives.size()]) + " " +
                       nouns[(i / adjectives.size()) % nouns.size()] + " " + number;
        // Mostly emoji: SVG markup makes every answer much longer.
        format.emoji = i % 8 == 7 ? "" : emojis[i % emojis.size()];
        // Every eighth entry (index 7, 15, ...) has an SVG and no emoji. This test must stay the
        // same as the one for the emoji above, or entries would end up with both or neither.
        format.svg = i % 8 == 7 ? dot : std::string();
        format.description = "A generated format.";
        format.category = "Collection " + std::to_string(category + 1);
        format.catId = catId;
        format.catIdentifier = "collection-" + std::to_string(category + 1);
        // With four kinds and twelve adjectives, an adjective always comes with the same kind:
        // "Brief" entries are prose, "Detailed" ones bullets. The entries drawn by SVG are all
        // tables, since index 7 modulo 4 is 3.
        format.kind = kinds[i % kinds.size()];
        format.label = "Items";
        catalogue.push_back(std::move(format));
    }
}

// The keys are views into the id strings of the catalogue, not copies. They stay valid because
// that vector is never changed once built.
const std::unordered_map<std::string_view, std::size_t> &idIndex()
{
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
        std::unordered_map<std::string_view, std::size_t> byId;
        const auto &formats = FormatCatalogue::all();
        byId.reserve(formats.size());
        // Should two formats share an id, emplace keeps the earlier position, so the first one
        // listed wins.
        for (std::size_t i = 0; i < formats.size(); ++i)
            byId.emplace(formats[i].id, i);
        return byId;
    }();
    return index;
}

} // namespace

// Repeated calls add up. A call after the catalogue has been built still raises the count but adds
// no formats.
void FormatCatalogue::addGeneratedFormats(std::size_t count)
{
    generatedCount() += count;
}

const std::vector<FormatDefinition> &FormatCatalogue::all()
{
    // A function-local static is initialised exactly once, even when several threads arrive
    // together; the others wait until the list is complete.
    static const std::vector<FormatDefinition> catalogue = [] {
        std::vector<FormatDefinition> formats = buildCatalogue();
        appendGenerated(formats, generatedCount());
        return formats;
    }();
    return catalogue;
}

// Matches the id exactly, including case, and returns null for an unknown one. The pointer refers
// to the shared catalogue, so the caller must not delete it.
const FormatDefinition *FormatCatalogue::find(std::string_view id)
{
    const auto &index = idIndex();
    const auto found = index.find(id);
    return found == index.end() ? nullptr : &all()[found->second];
}

// front() needs a non-empty list, which the built-in entries guarantee. Generated formats go
// behind them and so cannot change the default.
const FormatDefinition &FormatCatalogue::defaultFormat()
{
    return all().front();
}

Json FormatCatalogue::toJson(const FormatDefinition &format)
{
    Json json = Json::object();
    json["_id"] = format.id;
    json["userId"] = nullptr;
    json["title"] = format.title;
    // An absent emoji or SVG is sent as null, not as an empty string.
    json["emoji"] = format.emoji.empty() ? Json(nullptr) : Json(format.emoji);
    json["isOpen"] = true;
    json["svg"] = format.svg.empty() ? Json(nullptr) : Json(format.svg);
    json["description"] = format.description;
    json["info"] = format.description;
    json["catId"] = format.catId;
    json["isActive"] = true;
    json["__v"] = 0;
    json["createdAt"] = catalogueStamp;
    json["updatedAt"] = catalogueStamp;
    json["identifier"] = format.identifier;
    json["isfavourite"] = false;
    // The category goes out twice, as this nested object and as the flat fields catId, category
    // and catIdentifier; both forms come from the same three members.
    json["cat"] =
        Json{{"_id", format.catId}, {"title", format.category}, {"identifier", format.catIdentifier}};
    json["category"] = format.category;
    json["catIdentifier"] = format.catIdentifier;
    return json;
}

// Filters the whole catalogue before cutting out the page, so count and totalPages describe all
// matches and not just the entries returned.
Json FormatCatalogue::page(std::size_t skip, std::size_t limit, std::string_view search)
{
    // Trimming first means a search of only blanks counts as no search and matches everything.
    const std::string needle = toLower(trim(search));
    std::vector<const FormatDefinition *> matches;
    for (const auto &format : all()) {
        if (needle.empty() || toLower(format.title).find(needle) != std::string::npos ||
            toLower(format.category).find(needle) != std::string::npos)
            matches.push_back(&format);
    }
    Json list = Json::array();
    // A skip past the last match, or a limit of 0, yields an empty list.
    for (std::size_t i = skip; i < matches.size() && list.size() < limit; ++i)
        list.push_back(toJson(*matches[i]));

    const std::size_t count = matches.size();
    Json answer = Json::object();
    answer["s"] = 1;
    answer["d"] = std::move(list);
    // Pages count from 1 and a skip inside a page rounds down: skip 25 with limit 10 is page 3.
    // The test for 0 avoids a division by zero.
    answer["page"] = limit == 0 ? 1 : skip / limit + 1;
    answer["limit"] = limit;
    // Rounds up: 15 matches at limit 10 give (15 + 9) / 10 = 2 pages, and no matches give 0.
    answer["totalPages"] = limit == 0 ? 0 : (count + limit - 1) / limit;
    answer["count"] = count;
    return answer;
}

} // namespace devserver
