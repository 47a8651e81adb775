/*
 * Sets LANG, in this process or in a child's environment, and removes the variables that are read
 * before it.
 */
#include "desktop_locale.h"

#include <QtGlobal>

namespace voxaly::test {

namespace {
// If set, these would win over LANG.
const char *const kOutranking[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES"};
}

void setDesktopLanguage(const char *lang)
{
    qputenv("LANG", lang);
    for (const char *variable : kOutranking)
        qunsetenv(variable);
}

void setDesktopLanguage(QProcessEnvironment &env, const QString &lang)
{
    env.insert(QStringLiteral("LANG"), lang);
    for (const char *variable : kOutranking)
        env.remove(QString::fromLatin1(variable));
}

} // namespace voxaly::test
