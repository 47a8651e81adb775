#include "core/logging.h"

Q_LOGGING_CATEGORY(lcCore, "app.core")
Q_LOGGING_CATEGORY(lcUi, "app.ui")
Q_LOGGING_CATEGORY(lcHttp, "app.http")
Q_LOGGING_CATEGORY(lcAuth, "app.auth")
Q_LOGGING_CATEGORY(lcStorage, "app.storage")
Q_LOGGING_CATEGORY(lcRecorder, "app.recorder")
Q_LOGGING_CATEGORY(lcNotes, "app.notes")
Q_LOGGING_CATEGORY(lcPlatform, "app.platform")
