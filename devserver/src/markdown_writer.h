#pragma once

#include "format_catalogue.h"

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// The text cut into short items: at sentence ends and line breaks, long runs of words cut again
/// into pieces of at most twelve words, each item starting with a capital letter.
std::vector<std::string> textItems(std::string_view text);

/// The summary `format` makes of `text`: always the same Markdown for the same input.
/// Whitespace-only text gives the empty summary.
std::string renderSummary(const FormatDefinition &format, std::string_view text);

/// A short title: the first item of the text, prefixed with the format's title when there is one.
/// The empty text when the text has no words.
std::string noteTitle(std::string_view text, const FormatDefinition *format);

} // namespace devserver
