#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;

class QSocketNotifier;

namespace corvane {

// One connection to the Wayland compositor and the globals (the protocols) it offers now.
// A connection is used from one thread at a time. Waits for the compositor are bounded: a
// compositor that does not answer in time counts as gone.
class WaylandDisplay final : public QObject {
    Q_OBJECT
public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    // Generous: a compositor handed several new keyboard layouts compiles each of them, which
    // on a busy machine takes it seconds; only one that stays silent this long is taken as gone.
    static constexpr std::chrono::milliseconds answerTimeLimit{20000};

    // Connects to the compositor named by WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR or a
    // path), or by `socket` when given, and reads its globals.
    explicit WaylandDisplay(const std::string& socket = {});
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // Whether this process runs in a Wayland session (XDG_SESSION_TYPE, WAYLAND_DISPLAY).
    static bool isWaylandSession();
    // The compositor's socket as a user knows it: `socket`, else WAYLAND_DISPLAY's, else the
    // default "wayland-0".
    static std::string socketName(const std::string& socket);

    // Connected, and the connection has seen no protocol error.
    bool connected() const;
    // Why the connection is no longer usable, in the user's words ("the compositor did not
    // answer within 20 s", "the Wayland compositor is not running: nothing answers at
    // wayland-1"); empty while it is.
    std::string failure() const;
    wl_display* display() const { return display_; }

    // Every global offered now, in the order they were announced.
    const std::vector<Global>& globals() const { return globals_; }
    // A new object bound to that global at the lower of its version and `version`.
    void* bindGlobal(const Global& global, const wl_interface* type, std::uint32_t version);
    // The global offering that interface, absent when the compositor offers none.
    std::optional<Global> global(std::string_view interface) const;
    // A new object bound to that global at the lower of its version and `version`; null when
    // it is not offered.
    void* bind(std::string_view interface, const wl_interface* type, std::uint32_t version);

    // Sends the queued requests and waits until the compositor has handled them, handling
    // the events that arrive meanwhile. False when the connection failed or timed out.
    bool roundtrip();
    // The same without blocking: waits on the calling thread's event loop (for a display
    // that is not watched, which reads the connection itself).
    QCoro::Task<bool> roundtripOnEventLoop();
    // Handles events until `done()` holds; false when the connection failed or the time
    // limit passed first.
    bool dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeLimit = answerTimeLimit);
    // Sends the queued requests without waiting.
    bool flush();
    // Sends the queued requests without waiting; true only once all of them have left (false
    // too when the socket's buffer is full, and the rest is still queued).
    bool sendAll();
    // Reads the events that have arrived and handles them, without waiting; false when the
    // connection failed.
    bool dispatchAvailable();

    // Handles events as they arrive on the event loop of the calling thread, from now on.
    void watch();

    // After the connection failed: connects again to the same socket (a compositor that
    // restarted there) and reads its globals, watched as before. Users of the display unbound
    // their objects when it failed; globalsChanged() tells them to bind again. True once
    // connected; false while nothing answers there.
    bool reconnect();

Q_SIGNALS:
    // A global came or went.
    void globalsChanged();
    // The connection failed; nothing more will arrive.
    void disconnected();

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void fail();
    bool connectTo();

    std::string socket_;
    bool answerMissed_ = false;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    bool failed_ = false;
    bool started_ = false;
    bool watched_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace corvane
