#include "screen_view.h"

#include <QCoroTask>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include "app_colors.h"
#include "layout_scale.h"
#include "preference_store.h"
#include "theme_controller.h"

namespace voxaly::test {

QString screenshotTheme()
{
    return qgetenv("VOXALY_SCREENSHOT_THEME") == "dark" ? QStringLiteral("dark") : QStringLiteral("light");
}

void prepareScreens()
{
    if (screenshotTheme() == QStringLiteral("dark"))
        PreferenceStore::setString(QStringLiteral("themeMode"), QStringLiteral("dark"));
    QCoro::waitFor(ThemeController::global()->loaded());
    const QDir fonts(QStringLiteral(":/assets/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

std::unique_ptr<QQuickView> showScreen(const QString &screen, bool pageBackground)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    if (pageBackground)
        view->setColor(
            AppColors::of(AppColors::Role::PageBackground, ThemeController::global()->isLightTheme()));
    view->resize(400, 560);
    LayoutScale::instance().setAvailableSize(400, 560);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Voxaly/") + screen));
    if (view->status() != QQuickView::Ready) {
        for (const auto &error : view->errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    }
    view->show();
    // With every core busy the window manager can take longer than the default 5 s to map it,
    // and to make it active: keys and focus reach a window only once it is.
    if (!QTest::qWaitForWindowExposed(view.get(), 30000))
        return nullptr;
    view->requestActivate();
    if (!QTest::qWaitForWindowActive(view.get(), 30000))
        return nullptr;
    return view;
}

void screenshot(QQuickView *view, const QString &name, int settleMs)
{
    const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
    if (dir.isEmpty() || !view)
        return;
    QTest::qWait(settleMs);
    view->grabWindow().save(QDir(dir).filePath(name + u'_' + screenshotTheme() + QStringLiteral(".png")));
}

void typeInto(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QAccessible::Role accessibleRole(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->role() : QAccessible::NoRole;
}

QQuickItem *findShown(QQuickItem *root, const QString &name, QAccessible::Role role)
{
    if (!root || !root->isVisible() || root->opacity() == 0)
        return nullptr;
    if (accessibleName(root) == name && (role == QAccessible::NoRole || accessibleRole(root) == role))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findShown(child, name, role))
            return found;
    }
    return nullptr;
}

QQuickItem *findVisible(QQuickItem *under, const QString &objectName)
{
    if (!under)
        return nullptr;
    if (under->objectName() == objectName && under->isVisible())
        return under;
    for (QQuickItem *child : under->childItems()) {
        if (QQuickItem *found = findVisible(child, objectName))
            return found;
    }
    return nullptr;
}

bool waitForFrame(QQuickWindow *window)
{
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    return drawn.wait(30000);
}

void scrollIntoView(QQuickItem *item)
{
    QQuickItem *flick = item ? item->parentItem() : nullptr;
    while (flick && !flick->inherits("QQuickFlickable"))
        flick = flick->parentItem();
    if (!flick)
        return;
    // As little as brings the whole item into the list's view, as a user scrolls.
    const QRectF shown = item->mapRectToItem(flick, QRectF(0, 0, item->width(), item->height()));
    qreal delta = 0;
    if (shown.bottom() > flick->height())
        delta = shown.bottom() - flick->height();
    if (shown.top() - delta < 0)
        delta = shown.top();
    if (delta == 0)
        return;
    const qreal most = qMax(0.0, flick->property("contentHeight").toReal() - flick->height());
    flick->setProperty("contentY", qBound(0.0, flick->property("contentY").toReal() + delta, most));
}

bool clickWhereDrawn(QQuickView *view, QQuickItem *item)
{
    scrollIntoView(item);
    if (!item || !waitForFrame(view))
        return false;
    QTest::mouseClick(view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

} // namespace voxaly::test
