#pragma once

// The Wayland compositor of the test services (a headless sway, scripts/with-test-services):
// its socket, and its control socket for swaymsg.

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <string>

namespace corvane::host_test {

class TestCompositor {
public:
    // The compositor's socket; empty when the test services run none.
    static QString socket() { return qEnvironmentVariable("CORVANE_TEST_WAYLAND_DISPLAY"); }
    static bool available() { return !socket().isEmpty(); }
    // A skip's reason when it is not available, with the test services' cause.
    static std::string missing() {
        const QString why = qEnvironmentVariable("CORVANE_TEST_WAYLAND_MISSING");
        return "needs the Wayland compositor of the test services (scripts/with-test-services)" +
               (why.isEmpty() ? std::string() : ": " + why.toStdString());
    }

    // Runs swaymsg with the arguments (a command, or "-t get_tree"); its JSON answer, or absent
    // when it failed.
    static std::optional<QJsonDocument> swaymsg(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SWAYSOCK"), qEnvironmentVariable("CORVANE_TEST_SWAYSOCK"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--raw")} + arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0) return std::nullopt;
        return QJsonDocument::fromJson(process.readAllStandardOutput());
    }
};

}  // namespace corvane::host_test

// Skips the test when the test services run no Wayland compositor.
#define CORVANE_REQUIRE_TEST_COMPOSITOR()                                    \
    do {                                                                     \
        if (!::corvane::host_test::TestCompositor::available())              \
            GTEST_SKIP() << ::corvane::host_test::TestCompositor::missing(); \
    } while (false)
