#pragma once

#include <QtCore/QLoggingCategory>

// The log categories of the application shell. Levels: debug → qCDebug, info → qCInfo,
// error → qCCritical.
namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

}  // namespace corvane
