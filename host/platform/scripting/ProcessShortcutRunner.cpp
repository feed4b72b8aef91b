/*
 * Runs a named shortcut by starting a command-line tool as a bounded child process and handing
 * back how that run ended.
 */
#include "host/platform/scripting/ProcessShortcutRunner.h"

#include <QtCore/QSettings>

namespace corvane {

ProcessShortcutRunner::ProcessShortcutRunner(Clock& clock, QString tool, std::chrono::milliseconds bound)
    : clock_(clock), tool_(std::move(tool)), bound_(bound) {}

QString ProcessShortcutRunner::toolFromSettings(const QSettings& settings) {
    const QString tool = settings.value(QLatin1String(toolSettingKey)).toString();
    // A missing setting and an empty one both give the default tool.
    return tool.isEmpty() ? QString::fromLatin1(defaultTool) : tool;
}

QCoro::Task<ShortcutRun> ProcessShortcutRunner::run(std::string name) {
    // The name is one list element, so spaces in it do not split it.
    const QStringList arguments{QStringLiteral("run"), QString::fromStdString(name)};
    auto running = runBoundedProcess(clock_, tool_, arguments, bound_);
    co_return co_await std::move(running);
}

}  // namespace corvane
