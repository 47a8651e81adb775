#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include "appearance_facility.h"
#include "controller.h"

namespace voxaly {

/// The appearance and the interface language: the user's stored choice, or else the desktop's
/// colour scheme and locale, followed while the application runs.
class ThemeController : public Controller
{
    Q_OBJECT
    /// @brief "light", "dark" or "system" (no stored choice: the desktop's colour scheme).
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY themeModeChanged)
    /// @brief True when the light colours are in use.
    Q_PROPERTY(bool isLightTheme READ isLightTheme NOTIFY isLightThemeChanged)
    /// @brief The interface language code in use, e.g. "en".
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    /// @brief The stored language code; empty when the desktop's language is followed.
    Q_PROPERTY(QString languageChoice READ languageChoice NOTIFY languageChoiceChanged)
    /// @brief Whether the interface language is English.
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY isEnglishChanged)
public:
    enum class ThemeMode { Light, Dark, System };
    Q_ENUM(ThemeMode)

    ThemeController();

    /// The process-wide instance, registered on first use.
    static ThemeController *global();
    static const QStringList &supportedLocales();

    ThemeMode themeMode() const { return m_themeMode; }
    QString themeModeName() const;
    bool isLightTheme() const { return m_isLightTheme; }
    QString languageCode() const { return m_languageCode; }
    QString languageChoice() const { return m_languageChoice; }
    bool isEnglish() const { return m_isEnglish; }
    /// The languages that can be chosen: maps of code and name (in that language).
    static QVariantList languages();
    /// @brief The options of the language choice: maps of value and text, first the desktop's
    /// language (value empty) as @p systemText, then every language (its code) in its own name.
    Q_INVOKABLE QVariantList languageOptions(const QString &systemText) const;

    /// Completes once the desktop's colour scheme has been asked for, so that the first frame
    /// is drawn in the colours it will keep.
    QCoro::Task<> loadTheme();
    /// The preference loaders and the first reading of the desktop; for tests and start-up.
    QCoro::Task<> loaded();

    /// Whether the desktop's appearance, as last told, is light (no preference counts as light).
    bool isSystemLightTheme() const;

    /// @brief Stores "light" or "dark" as the theme, or removes the stored theme for "system";
    /// applied at once.
    Q_INVOKABLE void chooseThemeMode(const QString &mode);
    /// @brief Stores @p code as the interface language, or removes the stored one when it is
    /// empty (the desktop's language); applied at once.
    Q_INVOKABLE void chooseLanguage(const QString &code);

Q_SIGNALS:
    void themeModeChanged();
    void isLightThemeChanged();
    void languageCodeChanged();
    void languageChoiceChanged();
    void isEnglishChanged();
    void preferencesLoaded();

protected:
    void onStart() override;
    void onStop() override;

private:
    QCoro::Task<> loadPreferences();
    QCoro::Task<> loadLanguage();
    QCoro::Task<> readSystemAppearance();
    void onSystemColorScheme(AppearanceFacility::ColorScheme scheme);
    void loaderFinished();
    void syncWithSystemTheme();
    void applyLanguage(const QString &code);
    void setThemeMode(ThemeMode mode);
    void setIsLightTheme(bool light);
    void setLanguageCode(const QString &code);
    void setLanguageChoice(const QString &code);
    void setIsEnglish(bool english);

    ThemeMode m_themeMode = ThemeMode::Light;
    bool m_isLightTheme = true;
    QString m_languageCode = QStringLiteral("en");
    QString m_languageChoice;
    bool m_isEnglish = true;
    AppearanceFacility::ColorScheme m_systemScheme = AppearanceFacility::ColorScheme::NoPreference;
    QMetaObject::Connection m_systemObserver;
    int m_loadersRunning = 0;
};

/// QML's ThemeController: the registered instance, never one of QML's own making.
struct ThemeControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::ThemeController)
    QML_NAMED_ELEMENT(ThemeController)
    QML_SINGLETON
public:
    static ThemeController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(ThemeController::global());
    }
};

} // namespace voxaly
