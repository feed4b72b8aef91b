#pragma once

#include "host/platform/notifications/Notifications.h"

#include <chrono>

namespace corvane {

// The freedesktop notification service on the session bus. Every call is bounded in time.
class DBusNotifications final : public Notifications {
public:
    static constexpr std::chrono::milliseconds callTimeout{5000};

    QCoro::Task<std::expected<bool, std::string>> requestPermission() override;
    QCoro::Task<std::expected<void, std::string>> show(std::string title, std::string body) override;
};

}  // namespace corvane
