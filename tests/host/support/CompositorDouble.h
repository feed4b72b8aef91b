#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_event_source;
struct wl_global;
struct wl_interface;

namespace corvane::host_test {

// A Wayland compositor for tests of what a client does when globals come and go: it offers
// the globals a test names, takes back one when told, and accepts any request on the objects
// bound to them (creating the objects requests ask for, destroying them on "destroy"), but
// sends no events of its own. It serves on its own thread, on a socket in a folder of its own.
class CompositorDouble {
public:
    CompositorDouble();
    ~CompositorDouble();
    CompositorDouble(const CompositorDouble&) = delete;
    CompositorDouble& operator=(const CompositorDouble&) = delete;

    // Empty when the compositor could not start.
    const QString& socket() const { return socket_; }

    // Offers the interface (at its highest version) from now on; the new global is announced
    // to the clients before this returns.
    void offer(const wl_interface& interface);
    // Takes the interface's global back, announcing the removal to the clients.
    void withdraw(const wl_interface& interface);

private:
    // Runs `step` on the compositor's thread and waits for it.
    void onCompositor(std::function<void()> step);
    static int onCommand(int fd, std::uint32_t mask, void* data);
    void serve();

    QTemporaryDir dir_;
    QString socket_;
    wl_display* display_ = nullptr;
    wl_event_source* commandSource_ = nullptr;
    int commandFds_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<std::function<void()>> commands_;
    bool stopping_ = false;
    std::map<std::string, wl_global*> globals_;
    std::thread thread_;
};

}  // namespace corvane::host_test
