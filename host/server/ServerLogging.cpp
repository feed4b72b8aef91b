/*
 * Defines the phone link's log category under the name that logging rules match.
 */
#include "host/server/ServerLogging.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcWebSocketServer, "corvane.WebSocketServer")

}  // namespace corvane
