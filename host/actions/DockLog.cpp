/*
 * Defines the logging category shared by the Dock's reader and service.
 */
#include "host/actions/DockLog.h"

Q_LOGGING_CATEGORY(lcDockService, "corvane.DockService")
