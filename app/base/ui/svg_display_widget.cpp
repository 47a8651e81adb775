#include "svg_display_widget.h"

#include <QRegularExpression>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

SvgDisplay &SvgDisplay::instance()
{
    static SvgDisplay *display = new SvgDisplay;
    return *display;
}

SvgDisplay *SvgDisplay::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

bool SvgDisplay::isSvgMarkup(const QString &text)
{
    // Markup with leading blanks or an XML declaration is deliberately not taken as SVG.
    static const QRegularExpression pattern(u"\\A<svg[^>]*>[\\s\\S]*</svg>\\z"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QUrl SvgDisplay::dataUrl(const QString &markup)
{
    return QUrl(u"data:image/svg+xml;base64,"_s + QString::fromLatin1(markup.toUtf8().toBase64()));
}

void SvgDisplay::logError(const QString &error)
{
    qCDebug(lcUi).noquote() << u"Error displaying SVG: "_s + error;
}

} // namespace voxaly
