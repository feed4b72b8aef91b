#include "host/config/ConfigLogging.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcConfigService, "corvane.ConfigService")

}  // namespace corvane
