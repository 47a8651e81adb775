#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>

#include "core/controller.h"

namespace voxaly {

/// The appearance and the interface language, read from the preference store at start.
class ThemeController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through Controllers.theme")
    /// @brief "light", "dark" or "system".
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY themeModeChanged)
    /// @brief True when the light colours are in use.
    Q_PROPERTY(bool isLightTheme READ isLightTheme NOTIFY isLightThemeChanged)
    /// @brief The interface language code, e.g. "en".
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    /// @brief Whether the stored language is English.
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
    bool isEnglish() const { return m_isEnglish; }

    QCoro::Task<> loadTheme();
    /// Both loaders of the start hook; completes when they have finished. For tests and start-up.
    QCoro::Task<> loaded();

    /// Whether the system appearance is light now.
    static bool isSystemLightTheme();

Q_SIGNALS:
    void themeModeChanged();
    void isLightThemeChanged();
    void languageCodeChanged();
    void isEnglishChanged();
    void preferencesLoaded();

protected:
    void onStart() override;
    void onStop() override;

private:
    QCoro::Task<> loadPreferences();
    QCoro::Task<> loadLanguage();
    void syncWithSystemTheme();
    void setThemeMode(ThemeMode mode);
    void setIsLightTheme(bool light);
    void setLanguageCode(const QString &code);
    void setIsEnglish(bool english);

    ThemeMode m_themeMode = ThemeMode::Light;
    bool m_isLightTheme = true;
    QString m_languageCode = QStringLiteral("en");
    bool m_isEnglish = true;
    int m_loadersRunning = 0;
};

} // namespace voxaly
