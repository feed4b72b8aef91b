/*
 * Launches applications through GIO from desktop entries in a temporary home, and checks that a
 * window already open is raised instead of a second start. The probe entry runs a shell script
 * that appends its arguments to a file, so the tests see real launches by reading that file. Home,
 * script and entries are shared by the whole suite, while the simulated windows and the launcher
 * are new for each test. The last test matches windows to the same entries.
 */
#include "host/platform/applications/GioApplicationLauncher.h"
#include "host/platform/windows/XdgWindowApplications.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <memory>

namespace corvane {
namespace {

using host_test::run;

// Desktop entries in a temporary XDG data folder. GLib reads the XDG folders once per process,
// so the folder is made once, before any test of the suite asks GIO anything.
class GioApplicationLauncherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = std::make_unique<host_test::TemporaryHome>();
        // Each start adds one line, "probe" for the probe entry, so the file counts the launches.
        home->writeFile(QStringLiteral("launch.sh"), "#!/bin/sh\necho \"$@\" >> \"$HOME/launched\"\n");
        QFile::setPermissions(home->filePath(QStringLiteral("launch.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        entry("org.corvane.Probe",
              "Exec=" + home->filePath(QStringLiteral("launch.sh")).toUtf8() + " probe\nStartupWMClass=CorvaneProbe\n");
        // A well-formed entry whose program does not exist.
        entry("org.corvane.Uninstalled", "Exec=/nonexistent/corvane-program\n");
    }
    static void TearDownTestSuite() { home.reset(); }

    static void entry(const QByteArray& id, const QByteArray& lines) {
        home->writeFile(
            QStringLiteral(".local/share/applications/") + QString::fromUtf8(id) + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=" + id + "\n" + lines);
    }
    // Empty as long as nothing has been launched. The file outlives a single test, so tests
    // compare with what it held before.
    static QByteArray launches() {
        return QFile::exists(home->filePath(QStringLiteral("launched"))) ? home->readFile(QStringLiteral("launched"))
                                                                         : QByteArray();
    }

    static inline std::unique_ptr<host_test::TemporaryHome> home;
    SimulatedWindowLayer windows;
    GioApplicationLauncher launcher{windows};
};

TEST_F(GioApplicationLauncherTest, LaunchesAnEntryByItsId) {
    const QByteArray before = launches();
    ASSERT_TRUE(run(launcher.launch("org.corvane.Probe")));
    ASSERT_TRUE(run(launcher.launch("org.corvane.Probe.desktop")));
    // The script runs as a process of its own and may write after launch() has returned, hence the
    // wait.
    EXPECT_TRUE(host_test::waitUntil([&] { return launches() == before + "probe\nprobe\n"; }));
}

TEST_F(GioApplicationLauncherTest, AnOpenWindowIsRaisedInstead) {
    // Only window 6 has the StartupWMClass of the probe entry. It stands between two others, so
    // raising simply the first or the last window would be noticed.
    windows.setWindows(
        {{5, "", "other", "Other", ""}, {6, "", "corvane-probe", "CorvaneProbe", ""}, {7, "", "x", "X", ""}});
    const QByteArray before = launches();
    ASSERT_TRUE(run(launcher.launch("org.corvane.Probe")));
    EXPECT_EQ(windows.operations(), std::vector<std::string>{"activate 6"});
    // Gives a script started by mistake the time to write its line; without the wait the next
    // check could pass too early.
    host_test::processEventsFor(std::chrono::milliseconds{200});
    EXPECT_EQ(launches(), before);
}

// An unknown id, an empty id and an entry without its program all end in the same kind of failure.
TEST_F(GioApplicationLauncherTest, MissingEntriesAndMissingProgramsAreNotFound) {
    EXPECT_EQ(run(launcher.launch("org.corvane.Nothing")).error().kind, LaunchFailure::Kind::notFound);
    EXPECT_EQ(run(launcher.launch("")).error().kind, LaunchFailure::Kind::notFound);
    EXPECT_EQ(run(launcher.launch("org.corvane.Uninstalled")).error().kind, LaunchFailure::Kind::notFound);
}

// The same entries name the application of a window.
TEST_F(GioApplicationLauncherTest, AWindowIsNamedAfterItsEntry) {
    // Window 1 matches by the entry's id and window 2 by its window class. Window 3 has no entry
    // and is named from its own strings, and window 4, with nothing to go by, gets an empty
    // application.
    XdgWindowApplications applications;
    const WindowApplication probe{"org.corvane.Probe", "org.corvane.Probe"};
    EXPECT_EQ(applications.applicationOf({1, "org.corvane.Probe", "", "", ""}), probe);
    EXPECT_EQ(applications.applicationOf({2, "", "corvane-probe", "CorvaneProbe", ""}), probe);
    EXPECT_EQ(applications.applicationOf({3, "", "unlisted-tool", "Unlisted-tool", ""}),
              (WindowApplication{"unlisted-tool", "Unlisted-tool"}));
    EXPECT_EQ(applications.applicationOf({4, "", "", "", ""}), WindowApplication{});
}

}  // namespace
}  // namespace corvane
