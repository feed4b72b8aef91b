/*
 * Defines the logging category that filter rules address as corvane.BrowserTabService.
 */
#include "host/actions/BrowserTabLog.h"

Q_LOGGING_CATEGORY(lcBrowserTabService, "corvane.BrowserTabService")
