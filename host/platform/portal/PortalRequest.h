#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

namespace corvane {

// The desktop portal (xdg-desktop-portal) on the session bus: its methods answer later,
// through the Response signal of a Request object that the call names.
namespace PortalRequest {

inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* objectPath = "/org/freedesktop/portal/desktop";

// What the Response signal carries: 0 granted, 1 refused by the user, 2 ended otherwise.
struct Response {
    std::uint32_t code = 2;
    QVariantMap results;

    bool granted() const { return code == 0; }
};

// Calls the portal's method with the arguments and the options (a handle token is added to
// them) and waits for its response, within `limit`. An error: the call failed or no response
// came in time, in the user's words.
QCoro::Task<std::expected<Response, std::string>> call(QDBusConnection bus, QString interface, QString method,
                                                       QVariantList arguments, QVariantMap options,
                                                       std::chrono::milliseconds limit);

// A token unique in this process, for the handle_token and session_handle_token options.
QString newToken();

// Whether a call would reach the portal: it runs on the bus, or the bus starts it on first use.
bool reachable(const QDBusConnection& bus);

}  // namespace PortalRequest

// Receives one Response signal (an object only for QtDBus's sake).
class PortalResponseCatcher final : public QObject {
    Q_OBJECT
public:
    bool received = false;
    PortalRequest::Response response;

public Q_SLOTS:
    void catchResponse(uint code, const QVariantMap& results);

Q_SIGNALS:
    void caught();
};

}  // namespace corvane
