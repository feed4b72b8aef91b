#pragma once

#include "host/platform/applications/ApplicationLauncher.h"

namespace corvane {

class WindowLayer;

// Finds desktop entries through DesktopEntryFiles (the XDG data folders) and launches them
// through GIO. An application with an open
// window, recognised by its application id, window class or program name, is brought to the
// front through the window layer; otherwise the entry is launched on a worker thread.
class GioApplicationLauncher final : public ApplicationLauncher {
public:
    explicit GioApplicationLauncher(WindowLayer& windows) : windows_(windows) {}

    QCoro::Task<std::expected<void, LaunchFailure>> launch(std::string desktopId) override;

private:
    WindowLayer& windows_;
};

}  // namespace corvane
