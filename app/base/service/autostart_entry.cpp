#include "autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QString appId()
{
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? QCoreApplication::applicationName() : id;
}
} // namespace

QString AutostartEntry::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s +
           appId() + u".desktop"_s;
}

bool AutostartEntry::exists()
{
    return QFileInfo::exists(path());
}

std::optional<QString> AutostartEntry::execWord(const QString &program)
{
    // A percent sign would have to be written twice, and GLib's launcher then looks for the
    // program under the doubled name and starts nothing: such a path is refused like the
    // equal sign the format forbids.
    if (!QDir::isAbsolutePath(program) || program.contains(u'=') || program.contains(u'%'))
        return std::nullopt;
    QString quoted;
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Exec is a string value, whose escapes a reader undoes before the quoting: every
    // backslash is written twice (a literal one ends up as four).
    quoted.replace(u"\\"_s, u"\\\\"_s);
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::optional<QByteArray> AutostartEntry::contents(const QString &program)
{
    const std::optional<QString> exec = execWord(program);
    if (!exec)
        return std::nullopt;
    const QString text = u"[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Voxaly Desktop Companion\n"
                         "Comment=Record voice notes and turn them into transcripts and summaries\n"
                         "Exec="_s +
                         *exec +
                         u"\n"
                         "Icon=voxaly-desktop-companion\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

bool AutostartEntry::write(const QString &program)
{
    const std::optional<QByteArray> text = contents(program);
    if (!text) {
        qCWarning(lcCore).noquote() << "Start at login: the program's path cannot go into an autostart entry:"
                                    << program;
        return false;
    }
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).path())) {
        qCWarning(lcCore).noquote() << "Start at login: cannot create the folder of" << file;
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(*text) != text->size() || !out.commit()) {
        qCWarning(lcCore).noquote() << "Start at login: cannot write" << file << "-" << out.errorString();
        return false;
    }
    return true;
}

bool AutostartEntry::remove()
{
    QFile file(path());
    if (!file.exists() || file.remove())
        return true;
    qCWarning(lcCore).noquote() << "Start at login: cannot remove" << file.fileName() << "-"
                                << file.errorString();
    return false;
}

} // namespace voxaly
