#pragma once

#include <QtCore/QByteArray>

#include <chrono>
#include <functional>
#include <optional>

namespace corvane {

class WaylandDisplay;

// The two ends of a Wayland data transfer, where one program writes a selection's data into a
// pipe that the other reads to its end.
namespace WaylandTransfer {

inline constexpr std::chrono::milliseconds timeLimit{2000};

// Writes the data into the descriptor without blocking the event loop, closes it and then
// calls `done` (with whether all of it went out). A reader that takes no more within the
// time limit is given up.
void send(int fd, QByteArray data, std::function<void(bool)> done);

// Reads the descriptor to its end, handling the display's events meanwhile (so data this
// program offers itself can still go out); absent when it failed or the time limit passed.
// Closes the descriptor.
std::optional<QByteArray> receive(int fd, WaylandDisplay& display, std::chrono::milliseconds limit = timeLimit);

}  // namespace WaylandTransfer

}  // namespace corvane
