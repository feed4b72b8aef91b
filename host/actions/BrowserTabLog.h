#pragma once

#include <QtCore/QLoggingCategory>

// The log of browser tab listings and switches.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserTabService)
