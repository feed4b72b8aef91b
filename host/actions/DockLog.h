#pragma once

#include <QtCore/QLoggingCategory>

// The log of the Dock service.
Q_DECLARE_LOGGING_CATEGORY(lcDockService)
