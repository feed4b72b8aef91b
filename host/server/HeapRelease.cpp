/*
 * Turns requests for a heap trim into one delayed malloc_trim, run by a single-shot timer.
 */
#include "host/server/HeapRelease.h"

#include <malloc.h>

namespace corvane {

HeapRelease::HeapRelease() {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, [] { malloc_trim(0); });
}

void HeapRelease::request() {
    // A running timer is not restarted, so steady requests cannot keep putting the trim off.
    if (!timer_.isActive()) timer_.start();
}

void HeapRelease::requestWhenDestroyed(QObject* object) {
    // With the timer as context the connection ends when the timer does, so the lambda cannot run
    // on a destroyed HeapRelease.
    QObject::connect(object, &QObject::destroyed, &timer_, [this] { request(); });
}

}  // namespace corvane
