#include "host/platform/applications/GioApplicationLauncher.h"

#include "host/platform/applications/DesktopEntryFiles.h"
#include "host/platform/windows/ApplicationWindows.h"
#include "host/platform/windows/WindowLayer.h"

#include <gio/gdesktopappinfo.h>
#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>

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
    const auto found = DesktopEntryFiles::fromEnvironment().locate(desktopId);
    // GIO refuses an entry whose program is not installed.
    AppInfo info(found ? g_desktop_app_info_new_from_filename(QFile::encodeName(found->path).constData()) : nullptr,
                 AppInfoUnref{});
    if (!info) co_return std::unexpected(LaunchFailure{LaunchFailure::Kind::notFound, {}});

    // The names an open window of the application may carry.
    const auto names = ApplicationWindows::namesOf(desktopId, found->entry.startupWMClass, found->entry.executable);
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
