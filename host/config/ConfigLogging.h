#pragma once

#include <QtCore/QLoggingCategory>

// The log categories of the configuration service. Levels: debug → qCDebug, info → qCInfo,
// error → qCCritical.
namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(lcConfigService)
Q_DECLARE_LOGGING_CATEGORY(lcConfigPublication)
Q_DECLARE_LOGGING_CATEGORY(lcFileWatcher)
Q_DECLARE_LOGGING_CATEGORY(lcChromeSectionDataLoader)

// A flag as the log lines write it.
inline const char* flagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace corvane
