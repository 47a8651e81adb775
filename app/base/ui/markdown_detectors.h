#pragma once

#include <QString>

namespace voxaly::markdown {

/// Whether a summary is a checklist: somewhere it holds a hyphen, one space and a bracketed
/// character ("- [ ]", "- [x]", even "- [a]"). Only the hyphen bullet counts.
bool isCheckBox(const QString &text);

/// Whether the whole summary is one Markdown table: a header line with "|", a separator line
/// with "|" and "-", then body lines that each split into as many pieces at "|" as the header.
bool isMarkdownTable(const QString &text);

} // namespace voxaly::markdown
