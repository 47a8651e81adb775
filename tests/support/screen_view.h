#pragma once

// One screen of the application in a window of its own, as the root view shows it, for the UI
// tests. With VOXALY_SCREENSHOT_DIR set the tests save what they drew there, in the theme
// VOXALY_SCREENSHOT_THEME names (light unless "dark").

#include <QCoroTask>
#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickView>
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

} // namespace voxaly::test
