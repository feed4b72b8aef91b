/*
 * Holds refused sockets in order of arrival; as all wait equally long, the front is due first and
 * one timer serves them all.
 */
#include "host/server/RefusedConnections.h"

#include <unistd.h>

namespace corvane {

RefusedConnections::RefusedConnections() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeDue(); });
}

RefusedConnections::~RefusedConnections() {
    while (!held_.empty()) closeOldest();
}

void RefusedConnections::refuse(qintptr descriptor) {
    if (held_.size() >= maxHeld) closeOldest();
    held_.push_back({descriptor, QDeadlineTimer(closeDelay)});
    // A running timer already fires no later than the front is due.
    if (!timer_.isActive()) timer_.start(closeDelay);
}

void RefusedConnections::closeDue() {
    while (!held_.empty() && held_.front().due.hasExpired()) closeOldest();
    // Rounded up, as 0.4 ms left would otherwise become 0 ms and fire too early.
    if (!held_.empty())
        timer_.start(std::chrono::ceil<std::chrono::milliseconds>(held_.front().due.remainingTimeAsDuration()));
}

void RefusedConnections::closeOldest() {
    ::close(static_cast<int>(held_.front().descriptor));
    held_.pop_front();
}

}  // namespace corvane
