#include "host/platform/x11/X11ServerTime.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

constexpr const char* timeProperty = "_CORVANE_SERVER_TIME";

}  // namespace

std::unique_ptr<X11ServerTime> X11ServerTime::forApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    return std::make_unique<X11ServerTime>(x11->connection());
}

X11ServerTime::X11ServerTime(xcb_connection_t* connection) : connection_(connection) {
    // Never shown: it only receives the notices of its own property changes.
    window_.create();
    const auto cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(timeProperty)), timeProperty);
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
        property_ = reply->atom;
        std::free(reply);
    }
}

X11ServerTime::~X11ServerTime() = default;

bool X11ServerTime::catchUp(std::chrono::milliseconds limit) {
    if (property_ == XCB_ATOM_NONE) return false;
    // Appending nothing changes no data, yet the server sends the notice with its time.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window_.winId()), property_,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);

    QEventLoop loop;
    QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
    waiting_ = &loop;
    QCoreApplication::instance()->installNativeEventFilter(this);
    const bool noticed = loop.exec(QEventLoop::ExcludeUserInputEvents) == 0;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    waiting_ = nullptr;
    return noticed;
}

bool X11ServerTime::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!waiting_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
    // Qt handles the event, taking its time, right after this filter lets it through; the
    // loop ends only once that is done.
    if (notice->window == window_.winId() && notice->atom == property_) waiting_->exit(0);
    return false;
}

}  // namespace corvane
