/*
 * Runs the layering rules on the real source tree, where no finding may remain, and then on small
 * invented trees that break or keep one rule at a time. The invented trees are written to a
 * temporary folder by Tree, which passes that folder to the same check the real tree gets, so a
 * rule that stopped finding its breach would fail here. Findings are compared whole, with file,
 * line and message, so a new wording in the rules needs the same change in the expected texts.
 * Links of modules are looked at just in the tests that pass a module table.
 */
#include "tests/architecture/LayeringRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corvane::architecture {
namespace {

namespace fs = std::filesystem;

// Gives one "file:line: message" line for each finding, so a failed comparison prints the findings
// themselves. No findings give the empty string, which the tests for permitted trees compare with.
std::string listed(const std::vector<Violation>& violations) {
    std::string text;
    for (const Violation& violation : violations) {
        text += violation.file + ":" + std::to_string(violation.line) + ": " + violation.message + "\n";
    }
    return text;
}

// Passing the module table along with the root turns on the link rules too, so this one test holds
// both the includes and the CMake links of the real tree to the rules.
TEST(Layering, TheTreeKeepsItsLayers) {
    const auto violations = check(CORVANE_SOURCE_DIR, CORVANE_MODULE_TABLE);
    EXPECT_TRUE(violations.empty()) << listed(violations);
}

// A small tree of files in a fresh folder, checked with the same rules.
class Tree {
public:
    Tree() {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string in a
        // variable. The name it picks is unique, which keeps trees of tests running at the same
        // time apart.
        std::string pattern = (fs::temp_directory_path() / "layering-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    // The tree owns its folder and deletes it with all its contents, so no path below it may be
    // used once the Tree has gone out of scope.
    ~Tree() { fs::remove_all(root_); }

    // Parent folders come first because an ofstream does not create them. The stream is a
    // temporary, closed at the end of its statement, so the text is on disk before a later check
    // reads it. Writing a path again replaces its text.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }

    std::vector<Violation> check(const std::string& moduleTable = {}) {
        // Without a table the link rules stay off. With one, it is saved at the root, outside
        // core/ and host/, so it is not among the files whose includes are checked. The qualified
        // name is needed because this member hides the free function check.
        if (moduleTable.empty()) return architecture::check(root_);
        write("modules.txt", moduleTable);
        return architecture::check(root_, root_ / "modules.txt");
    }

private:
    fs::path root_;
};

// The caller supplies the quotes or angle brackets as part of the path, since the rules must hold
// for both forms: including("<mutex>") gives the line #include <mutex>.
std::string including(const std::string& path) { return "#include " + path + "\n"; }

// Every case holds one breach and is compared with a list of exactly one finding, so a missed
// breach and an extra finding both fail.
TEST(Layering, EachRuleFindsItsBreach) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        Violation expected;
    };
    const Case cases[] = {
        {"a core folder uses a later one",
         {{"core/codec/Coder.h", including("\"core/model/Deck.h\"")}, {"core/model/Deck.h", ""}},
         {"core/codec/Coder.h", 1, "codec may not use model (each core folder uses only those before it)"}},
        {"a core folder outside the order",
         {{"core/extra/Thing.cpp", including("\"core/yaml/Node.h\"")}, {"core/yaml/Node.h", ""}},
         {"core/extra/Thing.cpp", 1, "core/extra is not in the order of core layers"}},
        {"core includes Qt",
         {{"core/model/Deck.cpp", "// deck\n" + including("<QString>")}},
         {"core/model/Deck.cpp", 2, "core/ never includes Qt (<QString>)"}},
        {"core includes the host in angle brackets",
         {{"core/model/Deck.cpp", including("<host/config/ConfigService.h>")}, {"host/config/ConfigService.h", ""}},
         {"core/model/Deck.cpp", 1, "core/ never includes host/ (host/config/ConfigService.h)"}},
        {"another folder's internal header in angle brackets",
         {{"core/codec/Coder.cpp", including("<core/yaml/internal/Composer.h>")},
          {"core/yaml/internal/Composer.h", ""}},
         {"core/codec/Coder.cpp", 1, "core/yaml/internal/Composer.h is internal to core/yaml"}},
        {"a host folder reaches into another in angle brackets",
         {{"host/server/Server.cpp", including("<host/config/ConfigService.h>")}, {"host/config/ConfigService.h", ""}},
         {"host/server/Server.cpp", 1,
          "host/config/ConfigService.h is not among the interfaces that host/config/interfaces.txt lists"}},
        {"core starts a thread",
         {{"core/model/Deck.cpp", including("<thread>")}},
         {"core/model/Deck.cpp", 1, "core/ starts and waits for no threads (<thread>)"}},
        {"core waits on a condition",
         {{"core/yaml/Parser.h", including("<condition_variable>")}},
         {"core/yaml/Parser.h", 1, "core/ starts and waits for no threads (<condition_variable>)"}},
        {"core takes a lock outside its shared caches",
         {{"core/model/Deck.h", including("<mutex>")}},
         {"core/model/Deck.h", 1, "core/ takes no locks (<mutex>) outside its shared caches"}},
        {"core includes the host",
         {{"core/model/Deck.cpp", including("\"host/config/ConfigService.h\"")}, {"host/config/ConfigService.h", ""}},
         {"core/model/Deck.cpp", 1, "core/ never includes host/ (host/config/ConfigService.h)"}},
        {"core includes test support",
         {{"core/model/Deck.cpp", including("\"tests/support/Helper.h\"")}},
         {"core/model/Deck.cpp", 1, "the product never includes test support (tests/support/Helper.h)"}},
        {"another folder's internal header",
         {{"core/codec/Coder.cpp", including("\"core/yaml/internal/Composer.h\"")},
          {"core/yaml/internal/Composer.h", ""}},
         {"core/codec/Coder.cpp", 1, "core/yaml/internal/Composer.h is internal to core/yaml"}},
        {"a public header includes an internal one",
         {{"core/yaml/Parser.h", including("\"core/yaml/internal/Composer.h\"")},
          {"core/yaml/internal/Composer.h", ""}},
         {"core/yaml/Parser.h", 1, "a public header includes the internal core/yaml/internal/Composer.h"}},
        {"a host folder reaches into another",
         {{"host/server/Server.cpp", including("\"host/config/ConfigService.h\"")},
          {"host/config/ConfigService.h", ""},
          {"host/config/interfaces.txt", "HostConfigReading.h\n"},
          {"host/config/HostConfigReading.h", ""}},
         {"host/server/Server.cpp", 1,
          "host/config/ConfigService.h is not among the interfaces that host/config/interfaces.txt lists"}},
        {"an interfaces file names a missing header",
         {{"host/config/interfaces.txt", "# read by the server\nHostConfigReading.h\n"}},
         {"host/config/interfaces.txt", 2, "lists HostConfigReading.h, which is not a file of host/config"}},
        {"the product declares a test double",
         {{"host/platform/time/Clock.h",
           "#pragma once\n\nclass Clock {};\n\nclass SimulatedClock : public Clock {};\n"}},
         {"host/platform/time/Clock.h", 5,
          "declares the test double SimulatedClock; test doubles live in tests/host/support/simulated"}},
        {"the product includes a test double",
         {{"host/app/Main.cpp", including("\"tests/host/support/simulated/SimulatedClock.h\"")}},
         {"host/app/Main.cpp", 1,
          "the product never includes test support (tests/host/support/simulated/SimulatedClock.h)"}},
        {"headers include each other",
         {{"core/editing/Kind.h", including("\"core/editing/Field.h\"")},
          {"core/editing/Field.h", including("\"core/editing/Kind.h\"")}},
         {"core/editing/Kind.h", 1,
          "include cycle: core/editing/Field.h -> core/editing/Kind.h -> core/editing/Field.h"}},
    };
    for (const Case& testCase : cases) {
        // A new tree for each case keeps the files of one case from causing findings in the next.
        Tree tree;
        for (const auto& [path, text] : testCase.files) tree.write(path, text);
        EXPECT_EQ(tree.check(), std::vector<Violation>{testCase.expected}) << testCase.name;
    }
}

// The permitted crossings between host folders, together in one tree: a header listed in
// interfaces.txt, anything in host/platform without a listing, and free use by host/app. Text
// after # in interfaces.txt is ignored, and Qt is allowed outside core/.
TEST(Layering, HostFoldersMeetThroughInterfacesPlatformAndTheApp) {
    Tree tree;
    tree.write("host/config/HostConfigReading.h", including("\"core/model/Config.h\""));
    tree.write("host/config/ConfigService.h", including("\"host/config/HostConfigReading.h\""));
    tree.write("host/config/interfaces.txt", "HostConfigReading.h  # the configured and the effective deck\n");
    tree.write("host/platform/clipboard/Clipboard.h", "");
    tree.write("host/server/Server.cpp", including("\"host/config/HostConfigReading.h\"") +
                                             including("\"host/platform/clipboard/Clipboard.h\"") +
                                             including("<QTcpServer>"));
    // ConfigService.h is not listed in interfaces.txt, yet this include gives no finding. The same
    // include from host/server is a breach in the table above.
    tree.write("host/app/Main.cpp",
               including("\"host/config/ConfigService.h\"") + including("\"host/server/Server.h\""));
    tree.write("core/model/Config.h", "");
    EXPECT_EQ(listed(tree.check()), "");
}

// The same <mutex> include is a finding in core/model/Deck.h above, so the exemption belongs to
// particular files and not to the folder core/model.
TEST(Layering, TheCoreSharesOnlyItsCachesBehindALock) {
    Tree tree;
    tree.write("core/model/IconValidationCache.h", including("<mutex>"));
    tree.write("core/model/CopyOnWriteList.h", including("<atomic>"));
    EXPECT_EQ(listed(tree.check()), "");
}

// Each table line reads folder|target|PUBLIC links|PRIVATE links. An include in a header calls for
// a PUBLIC link, because users of the header need it too, and an include found only in a .cpp file
// calls for a PRIVATE one. So Value.h makes corvane_yaml PUBLIC for corvane_codec, while
// Parser.cpp makes PkgConfig::YAML PRIVATE for corvane_yaml.
TEST(Layering, ModulesLinkExactlyWhatTheirFilesInclude) {
    Tree tree;
    tree.write("core/yaml/Node.h", "");
    tree.write("core/yaml/Parser.cpp", including("<yaml.h>"));
    tree.write("core/codec/Value.h", including("\"core/yaml/Node.h\""));
    tree.write("core/model/Deck.cpp", including("\"core/codec/Value.h\"") + including("<unicode/coll.h>"));
    const std::string exact =
        "core/yaml|corvane_yaml||PkgConfig::YAML\n"
        "core/codec|corvane_codec|corvane_yaml|\n"
        "core/model|corvane_model||corvane_codec,ICU::i18n,Threads::Threads\n";
    EXPECT_EQ(listed(tree.check(exact)), "") << "a link to a library the rules do not know is left alone";

    // The first line has its library on the wrong side. The last has corvane_codec on the wrong
    // side and also links corvane_yaml, which Deck.cpp reaches only through Value.h: just direct
    // includes count. The codec line is right and gives no finding.
    const std::string loose =
        "core/yaml|corvane_yaml|PkgConfig::YAML|\n"
        "core/codec|corvane_codec|corvane_yaml|\n"
        "core/model|corvane_model|corvane_codec,corvane_yaml|ICU::i18n\n";
    EXPECT_EQ(listed(tree.check(loose)),
              "core/yaml:0: corvane_yaml links PUBLIC [PkgConfig::YAML] PRIVATE [] but its files include PUBLIC [] "
              "PRIVATE [PkgConfig::YAML]\n"
              "core/model:0: corvane_model links PUBLIC [corvane_codec corvane_yaml] PRIVATE [ICU::i18n] but its "
              "files include PUBLIC [] PRIVATE [ICU::i18n corvane_codec]\n");
}

TEST(Layering, HostModulesLinkWhatTheirFilesIncludeToo) {
    Tree tree;
    tree.write("host/platform/time/Clock.h", including("<QObject>"));
    // Without this listing the include in Server.cpp would break the interface rule, and its
    // finding would appear in both comparisons below.
    tree.write("host/external/interfaces.txt", "ProductCache.h\n");
    tree.write("host/external/ProductCache.h", including("\"host/platform/time/Clock.h\""));
    tree.write("host/external/ProductCache.cpp", including("<sqlite3.h>") + including("<QString>"));
    tree.write("host/server/Server.cpp", including("\"host/external/ProductCache.h\""));
    // Clock.h lies in host/platform/time but counts for the module host/platform. Qt6::Core is
    // accepted as PUBLIC for host/external although only its .cpp file includes a Qt header
    // directly.
    const std::string modules =
        "host/platform|corvane_host_platform|Qt6::Core|\n"
        "host/external|corvane_host_external|corvane_host_platform,Qt6::Core|SQLite::SQLite3\n";
    EXPECT_EQ(listed(tree.check(modules + "host/server|corvane_host_server||corvane_host_external\n")), "");
    // One finding covers both mistakes: the link to corvane_host_platform, which no file of
    // host/server includes directly, and the absent link to corvane_host_external.
    EXPECT_EQ(listed(tree.check(modules + "host/server|corvane_host_server|corvane_host_platform|\n")),
              "host/server:0: corvane_host_server links PUBLIC [corvane_host_platform] PRIVATE [] but its files "
              "include PUBLIC [] PRIVATE [corvane_host_external]\n");
}

}  // namespace
}  // namespace corvane::architecture
