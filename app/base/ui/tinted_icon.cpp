#include "tinted_icon.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
/// In place of the colour: the image keeps its own.
const QString kOwnColours = u"own"_s;

/// The file a source names: resources by their ":/" path, local files by theirs.
QString fileOf(const QString &source)
{
    if (source.startsWith(u"qrc:"_s))
        return u":"_s + QUrl(source).path();
    if (source.startsWith(u"file:"_s))
        return QUrl(source).toLocalFile();
    return source.startsWith(u":/"_s) ? source : u":/"_s + source;
}

QSize fitted(const QSize &natural, const QSize &requested)
{
    if (!natural.isValid() || natural.isEmpty())
        return requested.isValid() ? requested : QSize();
    if (requested.width() <= 0 && requested.height() <= 0)
        return natural;
    QSize bounds = requested;
    if (bounds.width() <= 0)
        bounds.setWidth(natural.width() * requested.height() / natural.height());
    if (bounds.height() <= 0)
        bounds.setHeight(natural.height() * requested.width() / natural.width());
    // A wide picture asked for at one pixel (its item not laid out yet) is still one pixel high.
    return natural.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
} // namespace

TintedIcon *TintedIcon::create(QQmlEngine *engine, QJSEngine *)
{
    // One singleton per engine: each engine gets its own provider with it.
    if (!engine->imageProvider(ProviderId))
        engine->addImageProvider(ProviderId, new TintedIconProvider);
    return new TintedIcon;
}

QUrl TintedIcon::url(const QString &source, const QColor &color)
{
    QUrl address;
    address.setScheme(u"image"_s);
    address.setHost(ProviderId);
    // The colour first, so that the path keeps whatever characters it has.
    address.setPath(u"/"_s + color.name(QColor::HexArgb).mid(1) + u"/"_s + fileOf(source));
    return address;
}

QUrl TintedIcon::plainUrl(const QString &source)
{
    QUrl address;
    address.setScheme(u"image"_s);
    address.setHost(ProviderId);
    address.setPath(u"/"_s + kOwnColours + u"/"_s + fileOf(source));
    return address;
}

QImage TintedIcon::render(const QString &id, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(u'/');
    if (slash <= 0)
        return {};
    const bool ownColours = QStringView(id).left(slash) == kOwnColours;
    const QColor color = ownColours ? QColor() : QColor::fromString(u"#"_s + id.left(slash));
    const QString file = id.mid(slash + 1);
    if (!ownColours && !color.isValid())
        return {};
    QImage image;
    if (file.endsWith(u".svg"_s, Qt::CaseInsensitive)) {
        QSvgRenderer svg(file);
        if (!svg.isValid())
            return {};
        const QSize size = fitted(svg.defaultSize(), requestedSize);
        if (size.isEmpty())
            return {};
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
    } else {
        QImageReader reader(file);
        const QSize size = fitted(reader.size(), requestedSize);
        if (size.isValid())
            reader.setScaledSize(size);
        image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
    }
    if (ownColours)
        return image;
    // Every drawn pixel takes the colour and keeps its coverage.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage TintedIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image = TintedIcon::render(id, requestedSize);
    if (size)
        *size = image.size();
    return image;
}

} // namespace voxaly
