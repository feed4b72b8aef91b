#include "host/app/AppLogging.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcApp, "corvane.App")

}  // namespace corvane
