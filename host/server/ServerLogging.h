#pragma once

#include <QtCore/QLoggingCategory>

// The log category of the phone link server and its connections. Levels: debug → qCDebug,
// info → qCInfo, error → qCCritical.
namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(lcWebSocketServer)

}  // namespace corvane
