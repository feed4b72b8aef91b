#include "host/platform/applications/GioApplicationLauncher.h"
#include "host/platform/windows/ApplicationWindows.h"
#include "host/platform/windows/WindowLayer.h"

#include <gio/gdesktopappinfo.h>
#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

namespace {

struct AppInfoUnref {
    void operator()(GDesktopAppInfo* info) const {
        if (info) g_object_unref(info);
    }
};
using AppInfo = std::shared_ptr<GDesktopAppInfo>;

// The names an open window of the application may carry.
std::vector<std::string> windowNames(GDesktopAppInfo* info, const std::string& desktopId) {
    const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
    const char* executable = g_app_info_get_executable(G_APP_INFO(info));
    const std::string program =
        executable ? QString::fromUtf8(executable).section(QLatin1Char('/'), -1).toStdString() : "";
    return ApplicationWindows::namesOf(desktopId, wmClass ? wmClass : "", program);
}

std::optional<std::string> launchEntry(const AppInfo& info) {
    GError* error = nullptr;
    GAppLaunchContext* context = g_app_launch_context_new();
    const gboolean launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, context, &error);
    g_object_unref(context);
    if (launched) return std::nullopt;
    std::string description = error ? error->message : "the application did not start";
    if (error) g_error_free(error);
    return description;
}

}  // namespace

QCoro::Task<std::expected<void, LaunchFailure>> GioApplicationLauncher::launch(std::string desktopId) {
    const std::string entryId = desktopId.ends_with(".desktop") ? desktopId : desktopId + ".desktop";
    AppInfo info(desktopId.empty() ? nullptr : g_desktop_app_info_new(entryId.c_str()), AppInfoUnref{});
    if (!info) co_return std::unexpected(LaunchFailure{LaunchFailure::Kind::notFound, {}});

    const auto names = windowNames(info.get(), desktopId);
    const auto windows = windows_.windows();
    // The topmost window of the application comes last in stacking order.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if (ApplicationWindows::belongsTo(*window, names) && windows_.activate(window->id))
            co_return std::expected<void, LaunchFailure>{};

    // Starting a program can stall on a busy system; keep the event loop free meanwhile. The
    // job is made before it is awaited: GCC 12 mishandles a lambda inside a co_await expression.
    QFuture<std::optional<std::string>> launching = QtConcurrent::run([info] { return launchEntry(info); });
    const auto failure = co_await launching;
    if (failure) co_return std::unexpected(LaunchFailure{LaunchFailure::Kind::failed, *failure});
    co_return std::expected<void, LaunchFailure>{};
}

}  // namespace corvane
