#pragma once

#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

#include <string>

namespace corvane {

class ApplicationLauncher;
class DesktopOpener;

// Starts applications (launch buttons, Dock applications) or brings them to the front, and
// opens folders (Dock folders, the trash).
class ApplicationActions {
public:
    ApplicationActions(ApplicationLauncher& launcher, DesktopOpener& opener) : launcher_(launcher), opener_(opener) {}

    // `bundleId` is the application's desktop-entry id.
    QCoro::Task<ActionOutcome> executeLaunchApp(std::string bundleId);
    // The path is used as it is ("~" is not expanded); anything existing there is opened.
    QCoro::Task<ActionOutcome> openFolder(std::string path);

private:
    ApplicationLauncher& launcher_;
    DesktopOpener& opener_;
};

}  // namespace corvane
