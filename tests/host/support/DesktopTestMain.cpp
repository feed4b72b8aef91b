// Runs tests that use the desktop (keyboard, clipboard, windows) inside a widget application:
// on a display of the test services when they run (CORVANE_TEST_DESKTOP), else offscreen, where
// those tests skip themselves.
//
// The test services keep a pool of displays, each an X server with its window manager
// (CORVANE_TEST_DISPLAYS, such as ":5 :6"). The program takes one for itself alone by locking
// its file in CORVANE_TEST_DISPLAY_LOCKS and holds it until it ends, so programs that type,
// paste and move windows at the same time never meet; when every display is taken it waits for
// one. Without a pool it runs on DISPLAY.
//
// Before its tests run, the display's window manager has caught up with what the programs that
// held the display before left it to do, so that windows are framed and focused as soon as they
// are shown.
#include "tests/host/support/WindowManagerCatchUp.h"

#include <gtest/gtest.h>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtWidgets/QApplication>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Locks the display's file, waiting when `wait`; the lock lasts as long as the process (the
// descriptor stays open, and no child inherits it).
bool lockDisplay(const QByteArray& locks, const QByteArray& display, bool wait) {
    const QByteArray path = locks + '/' + display.mid(1) + ".lock";
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return false;
    int locked = -1;
    do {
        locked = ::flock(file, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) ::close(file);
    return locked == 0;
}

// A display of the pool that this process now holds alone, or none without a pool.
std::optional<QByteArray> takeDisplayFromPool() {
    const QByteArray locks = qgetenv("CORVANE_TEST_DISPLAY_LOCKS");
    const QList<QByteArray> displays = qgetenv("CORVANE_TEST_DISPLAYS").split(' ');
    QList<QByteArray> pool;
    for (const QByteArray& display : displays) {
        if (display.startsWith(':')) pool.append(display);
    }
    if (locks.isEmpty() || pool.isEmpty()) return std::nullopt;
    for (const QByteArray& display : pool) {
        if (lockDisplay(locks, display, false)) return display;
    }
    // All taken: wait for one, a different one for different processes.
    const QByteArray& display = pool[static_cast<qsizetype>(::getpid()) % pool.size()];
    if (lockDisplay(locks, display, true)) return display;
    std::fprintf(stderr, "cannot lock the test display %s\n", display.constData());
    return std::nullopt;
}

// Listing the tests (CTest does so while the build runs) needs no display: waiting for one
// there would hold up the build behind the tests that hold the pool.
bool onlyListsTests(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--gtest_list_tests") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool desktop = !qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP") && !onlyListsTests(argc, argv);
    if (desktop) {
        if (const auto display = takeDisplayFromPool()) {
            qputenv("DISPLAY", *display);
            if (!corvane::host_test::waitForWindowManager(display->toStdString(), std::chrono::minutes{3}))
                std::fprintf(stderr, "the window manager of the test display %s does not catch up\n",
                             display->constData());
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", desktop && !qEnvironmentVariableIsEmpty("DISPLAY") ? "xcb" : "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
