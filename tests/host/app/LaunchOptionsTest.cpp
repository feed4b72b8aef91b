/*
 * Checks how the host reads its command line: parse() turns the arguments into a request or a
 * sentence that names the problem, withoutToolkitOptions() drops what belongs to Qt, and usage()
 * gives the help text. Most tests walk a table whose rows leave out the program's name; the loop
 * puts it in front, because the functions expect it as the first argument.
 */
#include "host/app/LaunchOptions.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using LaunchOptions::Request;

// Help or version wins even over an unknown option that stands before it. Between the two, the one
// given first decides, so "--version --help" shows the version.
TEST(LaunchOptionsTest, TheHostsOwnOptionsRunAndHelpOrVersionWinOverTheRest) {
    const std::vector<std::pair<QStringList, Request>> cases = {
        {{}, Request::run},
        {{"--test-mode"}, Request::run},
        {{"--config", "deck.yaml", "--test-mode"}, Request::run},
        // The path is the next argument, whatever it looks like.
        {{"--config", "--help"}, Request::run},
        {{"--help"}, Request::showHelp},
        {{"-h"}, Request::showHelp},
        {{"--version"}, Request::showVersion},
        {{"--bogus", "--help"}, Request::showHelp},
        {{"--version", "--help"}, Request::showVersion},
    };
    for (const auto& [arguments, request] : cases) {
        const auto parsed = LaunchOptions::parse(QStringList{"corvane-host"} + arguments);
        ASSERT_TRUE(parsed) << arguments.join(' ').toStdString() << ": " << parsed.error().toStdString();
        EXPECT_EQ(*parsed, request) << arguments.join(' ').toStdString();
    }
}

TEST(LaunchOptionsTest, AnythingElseIsRefusedByName) {
    // The first argument that does not fit is the one named: with "-x" and "--other" both unknown,
    // the sentence speaks of "-x".
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--test-mode", "-x", "--other"}, "unknown option '-x'"},
        {{"deck.yaml"}, "unexpected argument 'deck.yaml'"},
        {{"--config"}, "--config needs the path of a deck file"},
    };
    for (const auto& [arguments, sentence] : cases) {
        const auto parsed = LaunchOptions::parse(QStringList{"corvane-host"} + arguments);
        ASSERT_FALSE(parsed) << arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.error(), sentence);
    }
}

// Read before Qt starts: its own options and their values are left out, the host's are kept.
TEST(LaunchOptionsTest, QtsOwnOptionsAreLeftOutWithTheirValues) {
    // "-platform" takes the next argument with it, "-style=fusion" carries its value inside and
    // "-reverse" has none, so nothing after those two is dropped. An option at the very end whose
    // value is missing is dropped by itself.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"-platform", "offscreen", "--test-mode"}, {"--test-mode"}},
        {{"--platform", "xcb", "-style=fusion", "-reverse", "--config", "d.yaml"}, {"--config", "d.yaml"}},
        {{"-display", ":1", "--bogus"}, {"--bogus"}},
        // The deck's path is kept whatever it looks like, and so is what Qt does not know.
        {{"--config", "-platform", "-x"}, {"--config", "-platform", "-x"}},
        {{"-stylesheet"}, {}},
    };
    for (const auto& [arguments, kept] : cases) {
        EXPECT_EQ(LaunchOptions::withoutToolkitOptions(QStringList{"corvane-host"} + arguments),
                  QStringList{"corvane-host"} + kept)
            << arguments.join(' ').toStdString();
    }
}

TEST(LaunchOptionsTest, TheUsageNamesTheProgramAndEveryOption) {
    // Only the last part of the path may appear in the usage line.
    const QString usage = LaunchOptions::usage("/usr/local/bin/corvane-host");
    EXPECT_TRUE(usage.startsWith("Usage: corvane-host [--config PATH] [--test-mode]\n")) << usage.toStdString();
    for (const char* option : {"--config PATH", "--test-mode", "-h, --help", "--version"})
        EXPECT_TRUE(usage.contains(QString::fromLatin1(option))) << option;
}

}  // namespace
}  // namespace corvane
