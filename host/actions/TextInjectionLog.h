#pragma once

#include <QtCore/QLoggingCategory>

// The log of button presses and every action they run.
Q_DECLARE_LOGGING_CATEGORY(lcTextInjection)
