/*
 * Derives an application's id and name from the window's own hints, with the class instance as
 * fallback; a field without a source stays absent rather than empty.
 */
#include "host/platform/windows/WindowApplications.h"

namespace corvane {

WindowApplication WindowApplication::fromWindowNames(const DesktopWindow& window) {
    WindowApplication application;
    if (!window.appId.empty()) application.id = window.appId;
    else if (!window.classInstance.empty()) application.id = window.classInstance;
    if (!window.className.empty()) application.name = window.className;
    else if (!window.classInstance.empty()) application.name = window.classInstance;
    return application;
}

}  // namespace corvane
