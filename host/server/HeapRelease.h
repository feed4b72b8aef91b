#pragma once

#include <QtCore/QTimer>

namespace corvane {

// Gives the memory freed after large buffers back to the system. glibc keeps freed heap memory
// for reuse, and after a burst of big buffers (a flood of frames, a long outgoing queue) the
// process would stay that large; a trim shortly after such frees returns it. Requests within
// the delay share one trim. Main thread only.
class HeapRelease {
public:
    static constexpr std::chrono::milliseconds delay{500};

    HeapRelease();
    // Large buffers have been or are about to be freed.
    void request();
    // The object holds large buffers that go with it.
    void requestWhenDestroyed(QObject* object);

private:
    QTimer timer_;
};

}  // namespace corvane
