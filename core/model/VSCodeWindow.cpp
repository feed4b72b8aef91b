/*
 * Forwards both id functions to RuntimeChromeIDs, so that building and recognising window ids stay
 * in one place.
 */
#include "core/model/VSCodeWindow.h"

#include "core/model/RuntimeChromeIDs.h"

namespace corvane {

std::string VSCodeWindow::runtimeID(std::int64_t windowIndex) { return RuntimeChromeIDs::vscodeWindow(windowIndex); }

bool VSCodeWindow::isRuntimeID(std::string_view id) { return RuntimeChromeIDs::isVSCodeWindow(id); }

}  // namespace corvane
