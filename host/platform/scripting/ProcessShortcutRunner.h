#pragma once

#include "host/platform/scripting/ShortcutRunner.h"

#include <QtCore/QString>

#include <chrono>

class QSettings;

namespace corvane {

class Clock;

// Runs a shortcut as a child process (runBoundedProcess): the tool with the arguments "run"
// and the name.
class ProcessShortcutRunner final : public ShortcutRunner {
public:
    static constexpr std::chrono::milliseconds defaultBound{120'000};
    // The settings key of the tool and its default, found on PATH.
    static constexpr const char* toolSettingKey = "actions/shortcutTool";
    static constexpr const char* defaultTool = "shortcuts";
    // How much error output is kept for the log.
    static constexpr qsizetype keptErrorOutput = corvane::keptErrorOutput;

    ProcessShortcutRunner(Clock& clock, QString tool, std::chrono::milliseconds bound = defaultBound);

    // The tool named in the settings, or the default.
    static QString toolFromSettings(const QSettings& settings);

    QCoro::Task<ShortcutRun> run(std::string name) override;

private:
    Clock& clock_;
    QString tool_;
    std::chrono::milliseconds bound_;
};

}  // namespace corvane
