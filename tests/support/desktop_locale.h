#pragma once

// The desktop's language for a test program, set before its application object exists (Qt
// reads the locale's variables once): LANG as given, and nothing that would outrank it.

#include <QtGlobal>

namespace voxaly::test {

inline void setDesktopLanguage(const char *lang)
{
    qputenv("LANG", lang);
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

} // namespace voxaly::test
