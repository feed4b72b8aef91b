/*
 * Defines the logging category that the action classes write to.
 */
#include "host/actions/TextInjectionLog.h"

Q_LOGGING_CATEGORY(lcTextInjection, "corvane.TextInjection")
