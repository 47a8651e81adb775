#include "theme_controller.h"

#include <QPointer>
#include <QTimer>

#include <exception>

#include "app_translation.h"
#include "controller_registry.h"
#include "interface_language.h"
#include "logging.h"
#include "preference_store.h"
#include "signal_wait.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kThemeModeKey = u"themeMode"_s;
const QString kLanguageCodeKey = u"languageCode"_s;
} // namespace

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

QVariantList ThemeController::languages()
{
    QVariantList out;
    for (const QString &code : InterfaceLanguage::codes())
        out.append(QVariantMap{{u"code"_s, code}, {u"name"_s, InterfaceLanguage::ownName(code)}});
    return out;
}

QVariantList ThemeController::languageOptions(const QString &systemText) const
{
    QVariantList out{QVariantMap{{u"value"_s, QString()}, {u"text"_s, systemText}}};
    for (const QString &code : InterfaceLanguage::codes())
        out.append(QVariantMap{{u"value"_s, code}, {u"text"_s, InterfaceLanguage::ownName(code)}});
    return out;
}

bool ThemeController::isSystemLightTheme() const
{
    return m_systemScheme != AppearanceFacility::ColorScheme::PreferDark;
}

void ThemeController::onStart()
{
    m_systemObserver = connect(&AppearanceFacility::instance(), &AppearanceFacility::colorSchemeChanged, this,
                               &ThemeController::onSystemColorScheme);
    m_loadersRunning = 3;
    detach(loadPreferences());
    detach(loadLanguage());
    detach(readSystemAppearance());
    syncWithSystemTheme();
}

void ThemeController::onStop()
{
    disconnect(m_systemObserver);
}

QCoro::Task<> ThemeController::loadTheme()
{
    co_await loaded();
}

QCoro::Task<> ThemeController::loaded()
{
    if (m_loadersRunning > 0) {
        auto done = nextSignal(this, &ThemeController::preferencesLoaded);
        co_await done;
    }
}

void ThemeController::loaderFinished()
{
    if (--m_loadersRunning == 0)
        Q_EMIT preferencesLoaded();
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
        const QString mode = PreferenceStore::getString(kThemeModeKey).value_or(u"system"_s);
        setThemeMode(mode == u"dark"_s    ? ThemeMode::Dark
                     : mode == u"light"_s ? ThemeMode::Light
                                          : ThemeMode::System);
        if (mode == u"light"_s)
            setIsLightTheme(true);
        else if (mode == u"system"_s)
            setIsLightTheme(isSystemLightTheme());
        else
            setIsLightTheme(false);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Failed to load preferences: " << e.what();
    }
    loaderFinished();
}

QCoro::Task<> ThemeController::loadLanguage()
{
    QPointer<ThemeController> self(this);
    co_await openPreferenceStore();
    if (!self)
        co_return;
    try {
        const QString stored = PreferenceStore::getString(kLanguageCodeKey).value_or(QString());
        setLanguageChoice(stored);
        applyLanguage(stored.isEmpty() ? InterfaceLanguage::ofSystem() : stored);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Failed to load language: " << e.what();
    }
    loaderFinished();
}

QCoro::Task<> ThemeController::readSystemAppearance()
{
    QPointer<ThemeController> self(this);
    std::optional<AppearanceFacility::ColorScheme> scheme;
    try {
        auto read = AppearanceFacility::instance().colorScheme();
        scheme = co_await read;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Failed to read the desktop's colour scheme: " << e.what();
    }
    if (!self)
        co_return;
    if (scheme)
        onSystemColorScheme(*scheme);
    loaderFinished();
}

void ThemeController::onSystemColorScheme(AppearanceFacility::ColorScheme scheme)
{
    m_systemScheme = scheme;
    syncWithSystemTheme();
}

void ThemeController::syncWithSystemTheme()
{
    if (m_themeMode == ThemeMode::System)
        setIsLightTheme(isSystemLightTheme());
}

void ThemeController::chooseThemeMode(const QString &mode)
{
    if (mode == u"light"_s || mode == u"dark"_s) {
        if (!PreferenceStore::setString(kThemeModeKey, mode))
            qCWarning(lcUi) << "The theme could not be stored; it applies until the application quits";
        setThemeMode(mode == u"light"_s ? ThemeMode::Light : ThemeMode::Dark);
        setIsLightTheme(mode == u"light"_s);
    } else if (mode == u"system"_s) {
        PreferenceStore::remove(kThemeModeKey);
        setThemeMode(ThemeMode::System);
        syncWithSystemTheme();
    } else {
        qCWarning(lcUi).noquote() << "Unknown theme mode" << mode;
    }
}

void ThemeController::chooseLanguage(const QString &code)
{
    if (code.isEmpty()) {
        PreferenceStore::remove(kLanguageCodeKey);
        setLanguageChoice(QString());
        applyLanguage(InterfaceLanguage::ofSystem());
    } else if (InterfaceLanguage::codes().contains(code)) {
        if (!PreferenceStore::setString(kLanguageCodeKey, code))
            qCWarning(lcUi) << "The language could not be stored; it applies until the application quits";
        setLanguageChoice(code);
        applyLanguage(code);
    } else {
        qCWarning(lcUi).noquote() << "Unknown interface language" << code;
    }
}

void ThemeController::applyLanguage(const QString &code)
{
    setLanguageCode(code);
    setIsEnglish(code == u"en"_s);
    // English has one table, en_US; another language finds its table by the language alone.
    AppTranslation::instance().setLocale(m_isEnglish ? u"en_US"_s : code);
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

void ThemeController::setLanguageChoice(const QString &code)
{
    if (m_languageChoice == code)
        return;
    m_languageChoice = code;
    Q_EMIT languageChoiceChanged();
}

void ThemeController::setIsEnglish(bool english)
{
    if (m_isEnglish == english)
        return;
    m_isEnglish = english;
    Q_EMIT isEnglishChanged();
}

} // namespace voxaly
