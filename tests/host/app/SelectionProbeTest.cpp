// The test mode's selection probe: its report, how it is written, and its trigger on the bus.

#include "host/app/AppDelegate.h"
#include "host/app/SelectionProbe.h"
#include "host/app/SelectionProbeReport.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/simulated/SimulatedKeyEvents.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

// Id first, then name; the expected reports below list the same two strings the other way round,
// name before id.
const WindowApplication editor{"org.gnome.TextEditor", "Text Editor"};
// Five letters, one of them an e with a combining accent (two code points, three bytes).
const std::string accented = "cafe\u0301s";

// One row of the table: result and front are the input of SelectionProbeReport::from, report and
// logLine what must come out. The report is filled by position as axOk, axChars, copyOk,
// copyChars, methodsMatch, frontApp, bundleId, so two swapped values of one type would still
// compile.
struct ReportCase {
    const char* name;
    SelectionProbeResult result;
    WindowApplication front;
    SelectionProbeReport report;
    const char* logLine;
};

// Test names show the case, not its bytes.
void PrintTo(const ReportCase& example, std::ostream* out) { *out << example.name; }

class SelectionProbeReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(SelectionProbeReportTest, CountsCharactersAndComparesBothWays) {
    const ReportCase& example = GetParam();
    const SelectionProbeReport report = SelectionProbeReport::from(example.result, example.front);
    EXPECT_EQ(report, example.report);
    EXPECT_EQ(report.logLine().toStdString(), example.logLine);
}

// A missing text is false with 0 characters in the report but -1 in the log line, which keeps it
// apart from an empty selection, logged as 0. Two missing texts do not match, two empty ones do.
// The accented text has 6 code points in 7 bytes and must count as 5, so neither bytes nor code
// points will do. "text" against "text " gives 4 and 5 and no match: a trailing space counts.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionProbeReportTest,
                         ::testing::Values(ReportCase{"SameTextBothWays",
                                                      {accented, accented},
                                                      editor,
                                                      {true, 5, true, 5, true, "Text Editor", "org.gnome.TextEditor"},
                                                      "probe app=Text Editor axChars=5 copyChars=5"},
                                           ReportCase{"NothingSelectedAndNoFrontApplication",
                                                      {std::nullopt, std::nullopt},
                                                      {},
                                                      {false, 0, false, 0, false, "", ""},
                                                      "probe app=? axChars=-1 copyChars=-1"},
                                           ReportCase{"OnlyTheCopy",
                                                      {std::nullopt, "text"},
                                                      editor,
                                                      {false, 0, true, 4, false, "Text Editor", "org.gnome.TextEditor"},
                                                      "probe app=Text Editor axChars=-1 copyChars=4"},
                                           ReportCase{"DifferentTexts",
                                                      {"text", "text "},
                                                      editor,
                                                      {true, 4, true, 5, false, "Text Editor", "org.gnome.TextEditor"},
                                                      "probe app=Text Editor axChars=4 copyChars=5"},
                                           ReportCase{"EmptySelectionIsAResult",
                                                      {"", ""},
                                                      editor,
                                                      {true, 0, true, 0, true, "Text Editor", "org.gnome.TextEditor"},
                                                      "probe app=Text Editor axChars=0 copyChars=0"}),
                         [](const auto& info) { return info.param.name; });

TEST(SelectionProbeTest, TheReportHasItsSevenKeysInSortedOrder) {
    const QByteArray json =
        SelectionProbeReport{true, 5, false, 0, false, "Text Editor", "org.gnome.TextEditor"}.toJson();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // QJsonObject returns its keys sorted whatever the order in the text, so this proves which
    // keys exist, not how they were written.
    EXPECT_EQ(object.keys(),
              (QStringList{"axChars", "axOk", "bundleId", "copyChars", "copyOk", "frontApp", "methodsMatch"}));
    // The written order can only be seen in the raw bytes, hence the comparison of positions
    // there.
    EXPECT_LT(json.indexOf("\"axChars\""), json.indexOf("\"axOk\""));
    EXPECT_LT(json.indexOf("\"frontApp\""), json.indexOf("\"methodsMatch\""));
    EXPECT_TRUE(json.contains("\n    \"axOk\": true")) << "pretty printed";
}

TEST(SelectionProbeTest, TheReportReplacesALinkPlantedAtItsPathWithoutWritingThroughIt) {
    QTemporaryDir folder;
    const QString target = folder.filePath("elsewhere");
    QFile planted(target);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("untouched");
    planted.close();
    const QString report = folder.filePath("corvane-selection-probe.json");
    ASSERT_TRUE(QFile::link(target, report));
    // The report's path is a link to the other file at this point. Opening it for writing would
    // follow the link and overwrite "untouched", so the link itself has to give way to a new file.
    ASSERT_TRUE(SelectionProbe::replaceFile(report, "{}\n"));
    EXPECT_FALSE(QFileInfo(report).isSymLink());
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "{}\n");
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), "untouched");
    // The two entries are the link's former target and the report; a temporary file left beside
    // them would make three.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System).size(), 2) << "no temporary file stays";

    // A folder that does not exist makes the write fail with false; the caller is told.
    EXPECT_FALSE(SelectionProbe::replaceFile(folder.filePath("missing/report.json"), "{}\n"));
}

// The probe over a simulated capture, writing into a temporary folder; the delegate on a bus
// of the test's own.
class SelectionProbeBusTest : public ::testing::Test {
protected:
    // A file that is absent or cannot be opened reads as empty, so a test can poll this until the
    // report appears.
    QByteArray report() const {
        QFile file(reportPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Posts the trigger as a test script would.
    void postTrigger() {
        // The signal goes out from a separate process to the private bus by its address, not to
        // the session bus. Exit code 0 says only that it was sent: the delegate handles it once
        // the test runs its event loop, so callers must wait afterwards. A failed ASSERT here
        // leaves this helper, not the test that called it.
        QProcess dbusSend;
        dbusSend.start(QStringLiteral("dbus-send"),
                       {QStringLiteral("--bus=") + bus.address(), QStringLiteral("--type=signal"), QStringLiteral("/"),
                        SelectionProbe::signalName()});
        ASSERT_TRUE(dbusSend.waitForFinished(5000));
        ASSERT_EQ(dbusSend.exitCode(), 0) << dbusSend.readAllStandardError().toStdString();
    }

    // The order of the members matters. The connection needs the bus, reportPath the folder, the
    // probe reportPath, and the delegate keys, probe and connection; destruction runs the other
    // way, so the delegate goes before what it refers to.
    host_test::PrivateDBus bus;
    QDBusConnection connection = bus.connect();
    QTemporaryDir folder;
    QString reportPath = folder.filePath("corvane-selection-probe.json");
    int runs = 0;
    SelectionProbe probe{[this]() -> QCoro::Task<SelectionProbeResult> {
                             // Counted in the outer lambda, which is no coroutine itself. The
                             // inner one captures nothing, so its task needs nothing from the
                             // temporary closure that is gone once this returns.
                             ++runs;
                             return []() -> QCoro::Task<SelectionProbeResult> {
                                 co_return SelectionProbeResult{accented, accented};
                             }();
                         },
                         [] { return editor; }, reportPath};
    SimulatedKeyEvents keys;
    AppDelegate delegate{keys, probe, connection};
};

TEST_F(SelectionProbeBusTest, WithoutTestModeTheTriggerDoesNothing) {
    host_test::LogCapture log;
    // Two near misses at once: an environment variable and an argument one letter too long.
    // Neither may arm the probe, so a comparison by prefix would fail here.
    qputenv("CORVANE_TEST_MODE", "1");
    delegate.applicationDidFinishLaunching({"corvane-host", "--test-modes"});
    qunsetenv("CORVANE_TEST_MODE");
    EXPECT_TRUE(log.contains("CorvaneHost launching"));
    EXPECT_TRUE(log.contains("Keyboard events available"));
    EXPECT_FALSE(log.contains("probe"));
    postTrigger();
    // There is no event to wait for when nothing should happen, so a wrongly armed probe gets 200
    // ms to show itself.
    host_test::processEventsFor(std::chrono::milliseconds{200});
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(QFileInfo::exists(reportPath));
}

TEST_F(SelectionProbeBusTest, InTestModeEachTriggerWritesTheReport) {
    host_test::LogCapture log;
    // Without permission to send keys the launch logs a warning, yet the probe must still be
    // armed.
    keys.setTrusted(false);
    delegate.applicationDidFinishLaunching({"corvane-host", "--test-mode"});
    EXPECT_TRUE(log.contains("cannot send keyboard events"));
    EXPECT_TRUE(
        log.contains("Selection probe armed \u2014 dbus-send --session --type=signal / "
                     "dev.corvane.host.probeSelection"));
    postTrigger();
    ASSERT_TRUE(host_test::waitUntil([&] { return !report().isEmpty(); }));
    const QJsonObject written = QJsonDocument::fromJson(report()).object();
    EXPECT_EQ(written, (QJsonObject{{"axChars", 5},
                                    {"axOk", true},
                                    {"bundleId", "org.gnome.TextEditor"},
                                    {"copyChars", 5},
                                    {"copyOk", true},
                                    {"frontApp", "Text Editor"},
                                    {"methodsMatch", true}}));
    EXPECT_TRUE(log.contains("probe app=Text Editor axChars=5 copyChars=5"));
    postTrigger();
    // The first report is still in place and the second has the same content, so only the run
    // counter shows that the second trigger arrived.
    ASSERT_TRUE(host_test::waitUntil([&] { return runs == 2; }));
}

}  // namespace
}  // namespace corvane
