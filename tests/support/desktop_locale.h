#pragma once

// The desktop's language for a test program, set before its application object exists (Qt
// reads the locale's variables once), or for a program the test starts: LANG as given, and
// nothing that would outrank it.

#include <QProcessEnvironment>

namespace voxaly::test {

void setDesktopLanguage(const char *lang);

/// The same for the environment of a program the test starts.
void setDesktopLanguage(QProcessEnvironment &env, const QString &lang);

} // namespace voxaly::test
