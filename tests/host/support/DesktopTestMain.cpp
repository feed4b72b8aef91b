// Runs tests that use the desktop (keyboard, clipboard, windows) inside a widget application:
// on the test services' X server when they run (CORVANE_TEST_DESKTOP), else offscreen, where
// those tests skip themselves.
#include <gtest/gtest.h>
#include <QtWidgets/QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool desktop =
            !qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP") && !qEnvironmentVariableIsEmpty("DISPLAY");
        qputenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
