/*
 * Looks up interface wording that differs by platform, such as the names of modifier keys. Each
 * platform has one shared table object, filled from a JSON resource when it is built and keyed
 * first by language, then by entry. The modifier methods build an entry key from a form and a key
 * name and pass it to text, which falls back to English and then to the key itself. A table that
 * fails to load therefore still answers, with bare keys.
 */
#include "platform_wording.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#include "app_translation.h"
#include "interface_language.h"
#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QString modifierName(HotKeyModifier modifier)
{
    switch (modifier) {
    case HotKeyModifier::Alt:
        return u"alt"_s;
    case HotKeyModifier::CapsLock:
        return u"caps_lock"_s;
    case HotKeyModifier::Control:
        return u"control"_s;
    case HotKeyModifier::Fn:
        return u"fn"_s;
    case HotKeyModifier::Meta:
        return u"meta"_s;
    case HotKeyModifier::Shift:
        // Shift leaves the switch so that every path returns a value; any value not listed would
        // also read as shift.
        break;
    }
    return u"shift"_s;
}

// Gives the first half of an entry key, modifierName the second: Label with Control makes
// "label_control".
QString formPrefix(PlatformWording::Form form)
{
    switch (form) {
    case PlatformWording::Form::Label:
        return u"label_"_s;
    case PlatformWording::Form::Word:
        return u"word_"_s;
    case PlatformWording::Form::Sign:
        break;
    }
    return u"sign_"_s;
}
} // namespace

QString PlatformWording::currentPlatform()
{
#ifdef Q_OS_MACOS
    return u"macos"_s;
#else
    return u"linux"_s;
#endif
}

const QStringList &PlatformWording::platforms()
{
    static const QStringList names{u"linux"_s, u"macos"_s};
    return names;
}

QStringList PlatformWording::languages()
{
    return InterfaceLanguage::codes();
}

QString PlatformWording::modifierLabel(HotKeyModifier modifier) const
{
    return this->modifier(modifier, Form::Label);
}

QString PlatformWording::triggerOf(const QString &) const
{
    return {};
}

PlatformWording &PlatformWording::instance()
{
    return forPlatform(currentPlatform());
}

PlatformWording *PlatformWording::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take the shared object as its own and delete it, while C++
    // callers still hold references to it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

PlatformWording &PlatformWording::forPlatform(const QString &platform)
{
    // Built on first use: the tables are small resources compiled into the library.
    static PlatformWording *linuxTable = new PlatformWording(u"linux"_s);
    // Both tables are loaded at the first call, whichever platform is asked for, and are never
    // deleted, so returned references stay valid until the process ends.
    static PlatformWording *macosTable = new PlatformWording(u"macos"_s);
    if (platform == u"linux"_s)
        return *linuxTable;
    if (platform == u"macos"_s)
        return *macosTable;
    throw std::invalid_argument("No wording table for platform " + platform.toStdString());
}

PlatformWording::PlatformWording(QString platform) : m_platform(std::move(platform))
{
    load();
}

void PlatformWording::load()
{
    QFile file(u":/assets/wording/"_s + m_platform + u".json"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << "Cannot read the wording table" << file.fileName();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcCore).noquote() << "The wording table" << file.fileName() << "is not a JSON object";
        return;
    }
    const QJsonObject languages = doc.object();
    for (auto language = languages.begin(); language != languages.end(); ++language) {
        QHash<QString, QString> table;
        // A value that is not an object yields an empty one, so that language gets an empty table
        // and its lookups go on to English.
        const QJsonObject entries = language.value().toObject();
        // An entry that is not a string is stored as an empty string.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            table.insert(it.key(), it.value().toString());
        m_tables.insert(language.key(), std::move(table));
    }
}

QString PlatformWording::currentLanguage()
{
    // Keeps what precedes the first underscore: "pt_BR" gives "pt", and "de" stays "de".
    return AppTranslation::instance().locale().section(u'_', 0, 0);
}

QString PlatformWording::text(const QString &key) const
{
    return text(key, currentLanguage());
}

QString PlatformWording::text(const QString &key, const QString &language) const
{
    // The requested language comes first, so English fills in single missing entries as well as
    // whole missing languages.
    for (const QString &name : {language, u"en"_s}) {
        const auto table = m_tables.constFind(name);
        if (table == m_tables.cend())
            continue;
        // Presence decides, not content: an empty entry is returned as it is, without trying
        // English.
        if (const auto it = table->constFind(key); it != table->cend())
            return *it;
    }
    return key;
}

QStringList PlatformWording::keys(const QString &language) const
{
    // The order is unspecified, as the table is a hash; an unknown language gives an empty list.
    return m_tables.value(language).keys();
}

QString PlatformWording::modifier(HotKeyModifier modifier, Form form, const QString &language) const
{
    return text(formPrefix(form) + modifierName(modifier), language);
}

QString PlatformWording::modifier(HotKeyModifier modifier, Form form) const
{
    // The parameter hides the method of the same name, hence the explicit this.
    return this->modifier(modifier, form, currentLanguage());
}

QString PlatformWording::keyCombination(const QList<HotKeyModifier> &modifiers, const QString &key,
                                        Form form) const
{
    QStringList parts;
    // Modifiers keep the caller's order, and repeated ones stay. Two modifiers and the key "K"
    // give three parts joined by " + "; with no modifiers the result is the key alone.
    for (const HotKeyModifier m : modifiers)
        parts << modifier(m, form);
    parts << key;
    return parts.join(u" + "_s);
}

} // namespace voxaly
