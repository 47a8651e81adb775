#include "logging.h"

// Debug lines are diagnostics for developers: off unless QT_LOGGING_RULES (or a rules file)
// turns them on, e.g. "app.*.debug=true". Info and above are always written.
Q_LOGGING_CATEGORY(lcCore, "app.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "app.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttp, "app.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "app.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "app.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecorder, "app.recorder", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotes, "app.notes", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "app.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "app.platform", QtInfoMsg)
