#include "host/config/ConfigLogging.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcConfigService, "corvane.ConfigService")
Q_LOGGING_CATEGORY(lcConfigPublication, "corvane.ConfigPublication")

}  // namespace corvane
