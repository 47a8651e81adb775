#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include "hot_key_facility.h"
#include "shortcut_model.h"

namespace voxaly {

/// The words a desktop uses for its own keys and places ("⌘" and "System Settings" on macOS,
/// "Super" and the desktop's settings on Linux), in each of the 13 languages. One table per
/// platform; the running one is chosen when the program is built.
class PlatformWording : public QObject, public ShortcutWording
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    /// How a modifier is named: the label of a shortcut ("⌘ "), a word inside a sentence
    /// ("Cmd"), or its sign inside a sentence ("⌘").
    enum class Form { Label, Word, Sign };

    /// "macos" or "linux": the table the program was built for.
    static QString currentPlatform();
    /// The names of every table; a test can read any of them on any platform.
    static const QStringList &platforms();
    /// The languages each table holds: the names of the language tables of AppTranslation.
    static QStringList languages();

    /// The table of the running platform.
    static PlatformWording &instance();
    static PlatformWording *create(QQmlEngine *, QJSEngine *);
    /// The table of @p platform; throws std::invalid_argument for an unknown name.
    static PlatformWording &forPlatform(const QString &platform);

    const QString &platform() const { return m_platform; }

    /// @brief The text of @p key in the current language, else in English, else the key itself.
    Q_INVOKABLE QString text(const QString &key) const;
    QString text(const QString &key, const QString &language) const;
    /// Every key of @p language's table (empty for a language the table lacks).
    QStringList keys(const QString &language) const;

    QString modifier(HotKeyModifier modifier, Form form, const QString &language) const;
    QString modifier(HotKeyModifier modifier, Form form) const;
    /// The modifiers then the key, joined by " + ", as a sentence names a shortcut
    /// ("Cmd + Opt + S", "Super + Alt + S").
    QString keyCombination(const QList<HotKeyModifier> &modifiers, const QString &key, Form form) const;

    /// The label form of modifier().
    QString modifierLabel(HotKeyModifier modifier) const override;
    /// Nothing: a table knows no desktop's choice of keys (ShortcutWords gives the desktop's).
    QString triggerOf(const QString &id) const override;

private:
    explicit PlatformWording(QString platform);
    void load();
    /// The current language: the first part of AppTranslation's locale.
    static QString currentLanguage();

    QString m_platform;
    QHash<QString, QHash<QString, QString>> m_tables;
};

} // namespace voxaly
