#pragma once

#include <QtCore/QAbstractNativeEventFilter>
#include <QtGui/QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>

class QEventLoop;

namespace corvane {

// Brings Qt's idea of the X server's time up to date. Qt stamps its selection claims with the
// time of the last X event it handled, and the server refuses a claim older than the
// selection's last owner change, so a clipboard write right after another program copied
// something fails. Qt takes the time from property changes on its own windows: touching a
// property of a hidden window of ours and waiting for the notice gives it the current time.
class X11ServerTime final : public QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<X11ServerTime> forApplication();
    explicit X11ServerTime(xcb_connection_t* connection);
    ~X11ServerTime() override;

    // Handles events (no user input) until Qt has seen a time stamped now, at most for the
    // limit. False when the notice did not come in time.
    bool catchUp(std::chrono::milliseconds limit = std::chrono::milliseconds{250});

    // Qt's own connection to the X server.
    xcb_connection_t* connection() const { return connection_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    QWindow window_;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    QEventLoop* waiting_ = nullptr;
};

}  // namespace corvane
