// What the app reads back from its preferences, which any program of the user's can have
// written: the first byte picks the preference, the rest is its stored text. Each must be read
// without a crash or a sanitizer report, and what is read must survive being written again:
// - the shortcut bindings of every user (the first line names the user who signs in): their
//   bindings read back the same after storing, and the other users' entries stay as they were;
// - the window's place: a place read is written and read back the same;
// - a service origin from the config file, the environment or the command line: an accepted
//   one is https, or plain http to this computer, also as the service client reads it;
// - the interface language code, as the translation tables and the language list take it.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include <QHostAddress>

#include "app_settings.h"
#include "app_translation.h"
#include "interface_language.h"
#include "stored_shortcuts.h"
#include "window_place.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {

void shortcuts(const QString &input)
{
    const qsizetype lineEnd = input.indexOf(u'\n');
    const QString userId = lineEnd < 0 ? u"user-1"_s : input.left(lineEnd);
    const std::optional<QString> stored = lineEnd < 0 ? input : input.mid(lineEnd + 1);
    std::optional<QList<ShortcutModel>> bindings;
    try {
        bindings = StoredShortcuts::bindingsOf(stored, userId);
    } catch (const std::exception &) {
        // Unreadable: the defaults are used and stored in their place.
    }
    for (const ShortcutModel &binding : bindings.value_or(QList<ShortcutModel>())) {
        ShortcutModel::_keyLabel(binding.key);
        binding.hotKey();
    }
    const QList<ShortcutModel> kept = bindings.value_or(QList<ShortcutModel>());
    const QString written = StoredShortcuts::withBindings(stored, userId, kept);
    const std::optional<QList<ShortcutModel>> again = StoredShortcuts::bindingsOf(written, userId);
    if (!again || again->size() != kept.size())
        std::abort();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (again->at(i).toJson() != kept.at(i).toJson())
            std::abort();
    }
    const std::optional<Json> before = StoredShortcuts::objectOf(stored);
    const std::optional<Json> after = StoredShortcuts::objectOf(written);
    if (!after)
        std::abort();
    if (before) {
        for (const auto &[user, entry] : before->items()) {
            if (user != userId.toStdString() && after->value(user, Json()) != entry)
                std::abort();
        }
    }
}

void windowPlace(const QString &stored)
{
    const std::optional<QRect> place = WindowPlace::decode(stored);
    WindowPlace::restorable(stored, {{0, 0, 1280, 800}, {-1920, -200, 1920, 1200}});
    if (place && WindowPlace::decode(WindowPlace::encode(*place)) != place)
        std::abort();
}

bool isThisComputer(const QUrl &url)
{
    if (url.host() == u"localhost"_s)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void origin(const QString &given)
{
    if (!AppSettings::isAcceptableOrigin(given))
        return;
    // What the service client asks for: the origin, its trailing slash, and a path.
    QString base = given;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QUrl request(base + u"v1/user/get-my-details"_s);
    if (request.scheme() == u"https"_s)
        return;
    if (request.scheme() != u"http"_s || !isThisComputer(request))
        std::abort();
}

void language(const QString &code)
{
    AppTranslation::instance().setLocale(code);
    AppTranslation::instance().tr(u"Settings"_s);
    InterfaceLanguage::ownName(code);
    InterfaceLanguage::firstWithTable({code});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Refusals are logged on every read: quiet here.
    QLoggingCategory::setFilterRules(u"*=false"_s);
    auto tables = AppTranslation::instance().loadJsonFrom(QStringLiteral(VOXALY_SOURCE_DIR "/assets/lang"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        shortcuts(text);
        break;
    case 1:
        windowPlace(text);
        break;
    case 2:
        origin(text);
        break;
    case 3:
        language(text);
        break;
    }
    return 0;
}
