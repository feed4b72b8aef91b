#pragma once

#include "host/platform/clipboard/PrimarySelection.h"

#include <chrono>
#include <memory>

namespace corvane {

class Clock;

// The PRIMARY selection of the X display named by DISPLAY, read on a connection of its own
// without blocking the event loop. Who holds the selection is the process of the client that
// owns it (X-Resource), so a selection is asked for only from the process it was meant for.
// Text is asked for as UTF-8, else as Latin-1; large selections arrive in parts (INCR).
// Without a display every read is absent.
class X11PrimarySelection final : public PrimarySelection {
public:
    // How long the holder may take to answer, and to send each further part.
    static constexpr std::chrono::milliseconds answerTimeout{1000};
    // Larger selections are not read.
    static constexpr qsizetype maxTextBytes = 16 * 1024 * 1024;

    explicit X11PrimarySelection(Clock& clock);
    ~X11PrimarySelection() override;

    QCoro::Task<std::optional<QString>> textHeldBy(std::int64_t processId) override;

private:
    struct Connection;
    class Requestor;

    QCoro::Task<std::optional<QByteArray>> readAnswer(Requestor& requestor);

    Clock& clock_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace corvane
