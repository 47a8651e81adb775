#pragma once

// One screen of the application in a window of its own, as the root view shows it, for the UI
// tests. With VOXALY_SCREENSHOT_DIR set the tests save what they drew there, in the theme
// VOXALY_SCREENSHOT_THEME names (light unless "dark").

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QString>

#include <memory>

namespace voxaly::test {

/// "dark" or "light", for the screenshots' file names.
QString screenshotTheme();

/// What the application sets up before its first screen: its fonts and the theme.
void prepareScreens();

/// Shows @p screen, a file below qrc:/Voxaly/, in a 400 × 560 window. With @p pageBackground the
/// window is filled as the root view fills it under every screen. Null when the screen does not
/// load (its errors are logged) or the window is not shown and active.
std::unique_ptr<QQuickView> showScreen(const QString &screen, bool pageBackground = false);

/// Saves what @p view shows now as NAME_THEME.png in VOXALY_SCREENSHOT_DIR, once animations and
/// images have had @p settleMs to finish; nothing when no folder is named.
void screenshot(QQuickView *view, const QString &name, int settleMs = 300);

/// Types @p text key by key: QTest types into widgets only, a Quick window gets single keys.
void typeInto(QWindow *window, const QString &text);

QString accessibleName(QQuickItem *item);

QAccessible::Role accessibleRole(QQuickItem *item);

/// The shown item that a user reads as @p name (of @p role, when given), as a screen reader
/// would name it. Walks the visual tree: delegates of repeaters and loaders are not QObject
/// children of the item they show in.
QQuickItem *findShown(QQuickItem *root, const QString &name, QAccessible::Role role = QAccessible::NoRole);

/// The visible item named @p objectName under @p under, through the visual tree.
QQuickItem *findVisible(QQuickItem *under, const QString &objectName);

/// Asks @p window for a frame and waits until it has been drawn, so that what was just added or
/// changed has been laid out and rendered; false when none comes.
bool waitForFrame(QQuickWindow *window);

/// Scrolls the list that holds @p item, if any, until the whole item shows.
void scrollIntoView(QQuickItem *item);

/// Clicks the middle of @p item as it is drawn, scrolled into view first. Layouts place their
/// items when the next frame is prepared, so one frame is awaited first. False when there is no
/// item or no frame came.
bool clickWhereDrawn(QQuickView *view, QQuickItem *item);

} // namespace voxaly::test
