/*
 * Defines the log categories that the configuration code writes under, one definition each for the
 * header's declarations.
 */
#include "host/config/ConfigLogging.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcConfigService, "corvane.ConfigService")
Q_LOGGING_CATEGORY(lcConfigPublication, "corvane.ConfigPublication")
Q_LOGGING_CATEGORY(lcFileWatcher, "corvane.FileWatcher")
Q_LOGGING_CATEGORY(lcChromeSectionDataLoader, "corvane.ChromeSectionDataLoader")

}  // namespace corvane
