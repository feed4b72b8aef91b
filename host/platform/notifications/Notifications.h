#pragma once

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// Desktop notifications (alerts) with a title and a body.
class Notifications {
public:
    virtual ~Notifications() = default;

    // Asks once whether notifications may be shown: true when allowed, an error text when the
    // question could not be answered.
    virtual QCoro::Task<std::expected<bool, std::string>> requestPermission() = 0;
    // Shows a notification at once; an error text when it could not be delivered.
    virtual QCoro::Task<std::expected<void, std::string>> show(std::string title, std::string body) = 0;
};

}  // namespace corvane
