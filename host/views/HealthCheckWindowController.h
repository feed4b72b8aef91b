#pragma once

#include "host/views/FloatingWindowController.h"
#include "host/views/HealthCheckContent.h"

namespace corvane {

// The health-check window, one per application, over the services it checks (which must
// outlive it).
class HealthCheckWindowController final : public FloatingWindowController {
    Q_OBJECT
public:
    static constexpr QSize windowSize{440, 460};

    explicit HealthCheckWindowController(HealthCheckServices services, QObject* parent = nullptr)
        : FloatingWindowController(parent), services_(services) {}

    // Shows the health window, its checks running afresh; raises it unchanged when it is
    // already open.
    void showWindow();

private:
    HealthCheckServices services_;
};

}  // namespace corvane
