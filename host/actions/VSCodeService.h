#pragma once

#include "core/model/VSCodeWindow.h"
#include "host/actions/VSCodeWindowFocusing.h"
#include "host/config/VSCodeWindowListing.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <string_view>
#include <vector>

namespace corvane {

class Clock;
class WindowLayer;

// The open windows of Visual Studio Code (windows of class "Code"), listed front to back for
// the deck's VS Code row, and bringing one of them to the front. A window's project comes
// from its title, else from VS Code's stored window state matched by frame; focusing opens
// the window's folder with VS Code's command-line tool, or raises the window whose title
// names the project. Keeps nothing between calls.
class VSCodeService final : public VSCodeWindowListing, public VSCodeWindowFocusing {
public:
    static constexpr std::chrono::milliseconds cliTimeout{20'000};

    // Where the command-line tool is looked for after PATH: the places packages install it.
    static QStringList defaultCLILocations();

    // `storagePath`: VS Code's storage.json; empty for the one in the XDG config folder (as
    // that is at each listing).
    VSCodeService(WindowLayer& windows, Clock& clock, QStringList cliLocations = defaultCLILocations(),
                  QString storagePath = {});

    QCoro::Task<std::vector<VSCodeWindow>> getVSCodeWindows() override;
    QCoro::Task<std::expected<void, VSCodeError>> focusWindow(std::optional<std::string> folderPath,
                                                              std::string projectName) override;

    // The project named by a window title such as "main.ts - myproject - Visual Studio Code":
    // the part after the first separator (" - ", or " — " as on other systems), without VS
    // Code's own name at the end.
    static std::string extractProjectName(std::string_view title);
    // The command-line tool: "code" on PATH, else the first executable of the locations.
    std::optional<QString> resolveVSCodeCLIPath() const;

private:
    QCoro::Task<std::expected<void, VSCodeError>> focusWindowViaCLI(std::string folderPath);
    std::expected<void, VSCodeError> focusWindowByName(const std::string& projectName);

    WindowLayer& windows_;
    Clock& clock_;
    QStringList cliLocations_;
    QString storagePath_;
};

}  // namespace corvane
