/*
 * Defines the logging categories that the matching header declares.
 */
#include "host/editor/EditorLogging.h"

Q_LOGGING_CATEGORY(lcConfigMutationService, "corvane.ConfigMutationService")
Q_LOGGING_CATEGORY(lcEditRequestAdapter, "corvane.EditRequestAdapter")
