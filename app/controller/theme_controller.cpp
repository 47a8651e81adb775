#include "controller/theme_controller.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <exception>

#include "core/controller_registry.h"
#include "core/logging.h"
#include "core/signal_wait.h"
#include "core/task.h"
#include "service/app_translation.h"
#include "service/preference_store.h"

using namespace Qt::StringLiterals;

namespace voxaly {

ThemeController::ThemeController() = default;

ThemeController *ThemeController::global()
{
    return ControllerRegistry::instance().ensure<ThemeController>(true);
}

const QStringList &ThemeController::supportedLocales()
{
    return AppTranslation::localeNames();
}

QString ThemeController::themeModeName() const
{
    switch (m_themeMode) {
    case ThemeMode::Light:
        return u"light"_s;
    case ThemeMode::Dark:
        return u"dark"_s;
    case ThemeMode::System:
        break;
    }
    return u"system"_s;
}

bool ThemeController::isSystemLightTheme()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    return QGuiApplication::palette().color(QPalette::Window).lightness() >= 128;
}

void ThemeController::onStart()
{
    // The running application ignores appearance changes; the observer is kept for symmetry
    // with the stop hook only.
    m_loadersRunning = 2;
    detach(loadPreferences());
    detach(loadTheme());
    detach(loadLanguage());
    syncWithSystemTheme();
}

void ThemeController::onStop()
{
}

QCoro::Task<> ThemeController::loadTheme()
{
    setIsLightTheme(true);
    co_return;
}

QCoro::Task<> ThemeController::loaded()
{
    if (m_loadersRunning > 0) {
        auto done = nextSignal(this, &ThemeController::preferencesLoaded);
        co_await done;
    }
}

namespace {
// Opening the preference store completes on a later turn of the event loop, so both loaders
// finish after the start hook's synchronous steps and in the order they were started.
QCoro::Task<> openPreferenceStore()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}
} // namespace

QCoro::Task<> ThemeController::loadPreferences()
{
    QPointer<ThemeController> self(this);
    co_await openPreferenceStore();
    if (!self)
        co_return;
    try {
        const QString mode = PreferenceStore::getString(u"themeMode"_s).value_or(themeModeName());
        setThemeMode(mode == u"dark"_s    ? ThemeMode::Dark
                     : mode == u"light"_s ? ThemeMode::Light
                                          : ThemeMode::System);
        if (mode == u"light"_s)
            setIsLightTheme(true);
        else if (mode == u"system"_s)
            setIsLightTheme(isSystemLightTheme());
        else
            setIsLightTheme(false);
        setLanguageCode(PreferenceStore::getString(u"languageCode"_s).value_or(u"en"_s));
        AppTranslation::instance().setLocale(m_languageCode);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Failed to load preferences: " << e.what();
    }
    if (--m_loadersRunning == 0)
        Q_EMIT preferencesLoaded();
    co_return;
}

QCoro::Task<> ThemeController::loadLanguage()
{
    QPointer<ThemeController> self(this);
    co_await openPreferenceStore();
    if (!self)
        co_return;
    try {
        const QString code = PreferenceStore::getString(u"languageCode"_s).value_or(u"en"_s);
        setIsEnglish(code == u"en"_s);
        // Any other stored language keeps the locale the preference loader chose for it.
        if (m_isEnglish)
            AppTranslation::instance().setLocale(u"en_US"_s);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Failed to load language: " << e.what();
    }
    if (--m_loadersRunning == 0)
        Q_EMIT preferencesLoaded();
    co_return;
}

void ThemeController::syncWithSystemTheme()
{
    if (m_themeMode == ThemeMode::System)
        setIsLightTheme(isSystemLightTheme());
}

void ThemeController::setThemeMode(ThemeMode mode)
{
    if (m_themeMode == mode)
        return;
    m_themeMode = mode;
    Q_EMIT themeModeChanged();
}

void ThemeController::setIsLightTheme(bool light)
{
    if (m_isLightTheme == light)
        return;
    m_isLightTheme = light;
    Q_EMIT isLightThemeChanged();
}

void ThemeController::setLanguageCode(const QString &code)
{
    if (m_languageCode == code)
        return;
    m_languageCode = code;
    Q_EMIT languageCodeChanged();
}

void ThemeController::setIsEnglish(bool english)
{
    if (m_isEnglish == english)
        return;
    m_isEnglish = english;
    Q_EMIT isEnglishChanged();
}

} // namespace voxaly
