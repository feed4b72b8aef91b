#pragma once

#include "host/platform/base/ObserverList.h"
#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QObject>

#include <memory>
#include <vector>

struct wl_output;
struct wl_seat;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace corvane {

class WaylandDisplay;

// The windows of a Wayland session through the compositor's foreign toplevel protocol
// (zwlr_foreign_toplevel_management_v1, wlroots compositors): the list with each window's
// application id and title, the focused one, activating, closing, minimising and maximising.
// The protocol knows no workspaces, no positions and no processes: the desktops are none, and
// a window's details carry no process and no size. The display must be watched on the main
// thread, where this is used and observers are called; the protocol is bound again when the
// compositor starts or stops offering it.
class ForeignToplevelWindowLayer final : public QObject, public WindowLayer {
    Q_OBJECT
public:
    explicit ForeignToplevelWindowLayer(WaylandDisplay& display);
    ~ForeignToplevelWindowLayer() override;

    // Whether the compositor offers the protocol.
    bool available() const { return manager_ != nullptr; }
    // The output a window was last shown on, null when unknown.
    wl_output* outputOf(std::uint32_t windowId) const;

    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override;
    std::optional<WindowDetails> details(std::uint32_t windowId) override;
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override;
    bool minimize(std::uint32_t windowId) override;
    bool toggleMaximized(std::uint32_t windowId) override;
    bool showingDesktop() override { return false; }
    bool setShowingDesktop(bool) override { return false; }
    std::string showingDesktopUnavailable() override { return "The compositor offers no way to show the desktop."; }
    DesktopList desktops() override { return {}; }
    bool switchToDesktop(std::uint32_t) override { return false; }
    [[nodiscard]] std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) override;

private:
    struct Toplevel;

    void bindProtocol();
    void unbind();
    Toplevel* find(std::uint32_t windowId) const;
    DesktopWindow describe(const Toplevel& toplevel) const;
    void applyDone(Toplevel& toplevel);
    void remove(Toplevel& toplevel);

    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle);
    static void onFinished(void* data, zwlr_foreign_toplevel_manager_v1*);

    WaylandDisplay& display_;
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    // In the order they appeared; the focused one counts as the topmost.
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::uint32_t nextId_ = 1;
    ObserverList<WindowLayerChange> observers_;
};

}  // namespace corvane
