/*
 * Runs a libwayland server on its own thread and lets a test add and remove globals while clients
 * are connected. A call from the test queues a step under a mutex, writes a byte to a pipe and
 * blocks; the pipe is a source in the compositor's event loop, so the step runs on the thread that
 * serves the clients. While that thread runs, the globals and the stop flag are therefore touched
 * by it alone and need no lock. Requests on bound objects go to one generic dispatcher, which
 * works from each message's signature.
 */
#include "tests/host/support/CompositorDouble.h"

#include <wayland-server-core.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

namespace corvane::host_test {

namespace {

int dispatchAnyRequest(const void*, void* target, std::uint32_t, const wl_message* message, wl_argument* arguments);

// Accepts every request on the resource: objects the request creates get the same treatment.
void acceptRequests(wl_resource* resource) {
    wl_resource_set_dispatcher(resource, &dispatchAnyRequest, nullptr, nullptr, nullptr);
}

int dispatchAnyRequest(const void*, void* target, std::uint32_t, const wl_message* message, wl_argument* arguments) {
    auto* resource = static_cast<wl_resource*>(target);
    int index = 0;
    for (const char* type = message->signature; *type; ++type) {
        // Version digits and the nullable mark take no argument slot, so they must not advance the
        // index. In "2?on" the object is argument 0 and the new id argument 1.
        if (*type == '?' || (*type >= '0' && *type <= '9')) continue;
        // A new id whose interface is not fixed by the protocol has a null type, which leaves
        // nothing to create.
        if (*type == 'n' && message->types[index]) {
            wl_resource* created = wl_resource_create(wl_resource_get_client(resource), message->types[index],
                                                      wl_resource_get_version(resource), arguments[index].n);
            if (created) acceptRequests(created);
        }
        ++index;
    }
    // Comes after the loop, which still needs the resource for its client and version.
    if (std::strcmp(message->name, "destroy") == 0 || std::strcmp(message->name, "release") == 0)
        wl_resource_destroy(resource);
    return 0;
}

// The data is the interface that offer() gave to the global. Only its pointer is kept, so the
// interface must outlive the display.
void bindAny(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    const auto* interface = static_cast<const wl_interface*>(data);
    wl_resource* resource = wl_resource_create(client, interface, static_cast<int>(version), id);
    if (!resource) return wl_client_post_no_memory(client);
    acceptRequests(resource);
}

}  // namespace

// Any early return leaves the socket path empty and the thread unstarted, which turns offer() and
// withdraw() into no-ops.
CompositorDouble::CompositorDouble() {
    // Non-blocking, so the draining loop in onCommand() ends once the pipe is empty instead of
    // stalling the compositor.
    if (!dir_.isValid() || ::pipe2(commandFds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    display_ = wl_display_create();
    if (!display_) return;
    const QString path = dir_.filePath(QStringLiteral("wayland-double"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    if (listening < 0 || encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // Once the last of these calls succeeds the display owns the descriptor and closes it, so it
    // is closed here only on failure.
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listening, 8) != 0 ||
        wl_display_add_socket_fd(display_, listening) != 0) {
        ::close(listening);
        return;
    }
    commandSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), commandFds_[0], WL_EVENT_READABLE,
                                          &CompositorDouble::onCommand, this);
    socket_ = path;
    thread_ = std::thread([this] { serve(); });
}

CompositorDouble::~CompositorDouble() {
    if (thread_.joinable()) {
        // Setting the flag as a step both keeps it on the compositor's thread and wakes the loop,
        // which otherwise waits without limit.
        onCompositor([this] { stopping_ = true; });
        thread_.join();
    }
    if (display_) {
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    for (const int fd : commandFds_)
        if (fd >= 0) ::close(fd);
}

void CompositorDouble::offer(const wl_interface& interface) {
    onCompositor([this, &interface] {
        if (globals_.contains(interface.name)) return;
        globals_[interface.name] =
            wl_global_create(display_, &interface, interface.version, const_cast<wl_interface*>(&interface), &bindAny);
    });
}

void CompositorDouble::withdraw(const wl_interface& interface) {
    onCompositor([this, &interface] {
        const auto found = globals_.find(interface.name);
        if (found == globals_.end()) return;
        // Clients may still bind it until they heard of the removal; it stays until the end.
        wl_global_remove(found->second);
        globals_.erase(found);
    });
}

// Must not be called from the compositor's own thread, which would then wait for itself. The
// queued step refers to locals of this call; they stay alive because it waits for the promise.
void CompositorDouble::onCompositor(std::function<void()> step) {
    if (!thread_.joinable()) return;
    std::promise<void> done;
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back([&step, &done] {
            step();
            done.set_value();
        });
    }
    const char wake = 1;
    // The result can be ignored: if the pipe is full, the bytes in it already wake the loop.
    [[maybe_unused]] const auto written = ::write(commandFds_[1], &wake, 1);
    done.get_future().wait();
}

int CompositorDouble::onCommand(int fd, std::uint32_t, void* data) {
    auto* self = static_cast<CompositorDouble*>(data);
    char drained[64];
    while (::read(fd, drained, sizeof(drained)) > 0) {
    }
    std::vector<std::function<void()>> commands;
    {
        const std::lock_guard lock(self->mutex_);
        // Takes the whole queue at once, as one wake may stand for several steps, and runs them
        // without holding the mutex.
        commands.swap(self->commands_);
    }
    for (const auto& command : commands) command();
    wl_display_flush_clients(self->display_);
    return 0;
}

void CompositorDouble::serve() {
    wl_event_loop* loop = wl_display_get_event_loop(display_);
    while (!stopping_) {
        // Events still buffered would otherwise stay unsent while the dispatch below blocks.
        wl_display_flush_clients(display_);
        wl_event_loop_dispatch(loop, -1);
    }
    wl_event_source_remove(commandSource_);
}

}  // namespace corvane::host_test
