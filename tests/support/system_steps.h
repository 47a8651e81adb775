#pragma once

// Steps the system tests share: screenshots of the test desktop, typing, and the notes list's
// rows as the accessibility tree shows them.

#include <QList>
#include <QString>

#include <functional>

#include <QJsonObject>

#include "host_under_test.h"
#include "selected_text.h"
#include "shortcut_model.h"

namespace voxaly::test {

/// A picture of the screen for people to look at, when VOXALY_SCREENSHOT_DIR names a folder.
void shot(const QString &name);

/// Types @p text into the focused window as a person would, key by key.
bool typeText(const QString &text);

/// The showing nodes that @p wanted picks, top first, each place once: a removed row's node
/// can linger in the accessibility tree where the next row now is.
QList<AccessibleNode> nodesTopFirst(const HostUnderTest &host,
                                    const std::function<bool(const AccessibleNode &)> &wanted);

/// The notes list's rows, top first: each row's "Actions" button.
QList<AccessibleNode> rowActions(const HostUnderTest &host);

/// Waits until the notes list shows rows that have stopped moving (a screen's slide has ended),
/// so that a click lands on the row it aims at.
bool waitForRowsAtRest(const HostUnderTest &host, int timeoutMs = HostUnderTest::StepTimeout);

/// Stores @p bindings as @p userId's shortcuts, as the program keeps them.
bool storeShortcuts(const QString &userId, const QList<ShortcutModel> &bindings);

/// @p binding with @p format (an entry of the service's catalogue) assigned to it.
ShortcutModel withFormat(ShortcutModel binding, const QJsonObject &format);

/// The session token of the user signed in on this computer, as the secret store holds it.
QString storedToken();

/// What SelectedText::capture() gives, waited for from outside a coroutine.
SelectedText captureSelectedText();

/// Opens the note of row @p row (top: 0) by clicking its title.
bool openRow(const HostUnderTest &host, int row);

} // namespace voxaly::test
