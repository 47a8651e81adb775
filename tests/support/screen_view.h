#pragma once

// One screen of the application in a window of its own, as the root view shows it, for the UI
// tests. With VOXALY_SCREENSHOT_DIR set the tests save what they drew there, in the theme
// VOXALY_SCREENSHOT_THEME names (light unless "dark").

#include <QAccessible>
#include <QCoroTask>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "controller/theme_controller.h"
#include "core/layout_scale.h"
#include "service/preference_store.h"
#include "utils/app_colors.h"

namespace voxaly::test {

/// "dark" or "light", for the screenshots' file names.
inline QString screenshotTheme()
{
    return qgetenv("VOXALY_SCREENSHOT_THEME") == "dark" ? QStringLiteral("dark") : QStringLiteral("light");
}

/// What the application sets up before its first screen: its fonts and the theme.
inline void prepareScreens()
{
    if (screenshotTheme() == QStringLiteral("dark"))
        PreferenceStore::setString(QStringLiteral("themeMode"), QStringLiteral("dark"));
    QCoro::waitFor(ThemeController::global()->loaded());
    const QDir fonts(QStringLiteral(":/assets/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

/// Shows @p screen, a file below qrc:/Voxaly/, in a 400 × 560 window. With @p pageBackground the
/// window is filled as the root view fills it under every screen. Null when the screen does not
/// load (its errors are logged) or the window is not shown.
inline std::unique_ptr<QQuickView> showScreen(const QString &screen, bool pageBackground = false)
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
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

/// Saves what @p view shows now as NAME_THEME.png in VOXALY_SCREENSHOT_DIR, once animations and
/// images have had @p settleMs to finish; nothing when no folder is named.
inline void screenshot(QQuickView *view, const QString &name, int settleMs = 300)
{
    const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
    if (dir.isEmpty() || !view)
        return;
    QTest::qWait(settleMs);
    view->grabWindow().save(QDir(dir).filePath(name + u'_' + screenshotTheme() + QStringLiteral(".png")));
}

/// Types @p text key by key: QTest types into widgets only, a Quick window gets single keys.
inline void typeInto(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

inline QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

inline QAccessible::Role accessibleRole(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->role() : QAccessible::NoRole;
}

/// The shown item that a user reads as @p name (of @p role, when given), as a screen reader
/// would name it. Walks the visual tree: delegates of repeaters and loaders are not QObject
/// children of the item they show in.
inline QQuickItem *findShown(QQuickItem *root, const QString &name,
                             QAccessible::Role role = QAccessible::NoRole)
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

/// The visible item named @p objectName under @p under, through the visual tree.
inline QQuickItem *findVisible(QQuickItem *under, const QString &objectName)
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

/// Clicks the middle of @p item as it is drawn. Layouts place their items when the next frame
/// is prepared, so one frame is awaited first. False when there is no item or no frame came.
inline bool clickWhereDrawn(QQuickView *view, QQuickItem *item)
{
    if (!item)
        return false;
    QSignalSpy drawn(view, &QQuickWindow::frameSwapped);
    view->update();
    if (!drawn.wait())
        return false;
    QTest::mouseClick(view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

} // namespace voxaly::test
