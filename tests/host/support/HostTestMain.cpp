// Runs the host's tests inside a Qt core application, so event loops, timers, sockets and
// coroutines work as they do in the host.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
