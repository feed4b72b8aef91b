/*
 * Checks the project's include structure by reading the source text, without compiling it. check()
 * loads the .h and .cpp files under core/ and host/ once into SourceFile records, and the passes
 * for includes, test doubles, header cycles and module links then work on that shared list,
 * appending what they find to one list of violations. The folder derived from a path decides which
 * rules apply: core folders follow a fixed order, while host folders reach each other through the
 * headers listed in their interfaces files. Paths are compared as text, so they must be relative
 * to the root and use "/".
 */
#include "tests/architecture/LayeringRules.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

namespace corvane::architecture {

namespace fs = std::filesystem;

// The order is the rule itself: a layer may include the ones before it, by the position that
// layerIndex finds here. A new core folder must be added after the layers it uses and before those
// that use it; until it is listed, includes between it and other core folders are reported.
const std::vector<std::string>& coreLayers() {
    static const std::vector<std::string> layers = {"yaml",    "codec",    "model",   "services",
                                                    "editing", "protocol", "deckedit"};
    return layers;
}

namespace {

// The host folder that may use every other host folder: the composition root.
constexpr std::string_view compositionRoot = "host/app";
// The host folder that every host folder may use.
constexpr std::string_view platformFolder = "host/platform";
// Where the simulated stand-ins of the host's interfaces live: test support, not product.
constexpr std::string_view testDoublesFolder = "tests/host/support/simulated";
// The file in a host folder that lists the headers other host folders may include.
constexpr std::string_view interfacesFile = "interfaces.txt";

// Libraries whose headers a module includes, by include prefix (the first that matches), and
// the CMake targets that bring them. Qt and QCoro come as one set that every host module links.
struct Library {
    std::string_view includePrefix;
    std::string_view target;
};
// Order matters, because libraryTarget takes the first prefix that matches. The narrower entries
// must stand above the wider ones: with "unicode/" first, "unicode/coll.h" would map to ICU::uc
// instead of ICU::i18n. The same holds for "xcb/res.h" before "xcb/" and "wayland-protocols/"
// before "wayland-".
constexpr Library libraries[] = {
    {"yaml.h", "PkgConfig::YAML"},
    {"nlohmann/", "nlohmann_json::nlohmann_json"},
    {"unicode/coll.h", "ICU::i18n"},
    {"unicode/datefmt.h", "ICU::i18n"},
    {"unicode/gregocal.h", "ICU::i18n"},
    {"unicode/reldatefmt.h", "ICU::i18n"},
    {"unicode/smpdtfmt.h", "ICU::i18n"},
    {"unicode/timezone.h", "ICU::i18n"},
    {"unicode/", "ICU::uc"},
    {"openssl/", "corvane_openssl_headers"},
    {"sqlite3.h", "SQLite::SQLite3"},
    {"libsecret/", "PkgConfig::LIBSECRET"},
    {"qrencode.h", "PkgConfig::QRENCODE"},
    {"jpeglib.h", "PkgConfig::LIBJPEG"},
    {"avahi-", "PkgConfig::AVAHI_CLIENT"},
    {"gst/", "corvane_gstreamer_headers"},
    {"pulse/", "corvane_pulse_headers"},
    {"gio/", "PkgConfig::GIO"},
    {"glib.h", "PkgConfig::GIO"},
    {"xcb/res.h", "PkgConfig::X11_RESOURCES"},
    {"xcb/", "PkgConfig::X11_DESKTOP"},
    {"xkbcommon/", "PkgConfig::X11_DESKTOP"},
    {"X11/", "PkgConfig::X11_SHARED_MEMORY"},
    {"wayland-protocols/", "corvane_wayland_protocols"},
    {"wayland-", "PkgConfig::WAYLAND_CLIENT"},
};

struct Include {
    int line;
    std::string path;
    // False for a project header even when it is written in angle brackets, so the folder rules
    // apply to it; see readFile.
    bool angled;
};

// A class or struct a file declares under a test double's name.
struct TestDouble {
    int line;
    std::string name;
};

struct SourceFile {
    std::string path;    // relative to the root, with "/"
    std::string folder;  // "core/model", "host/server"
    bool isHeader;
    bool isInternal;  // under an internal/ folder of its folder
    std::vector<Include> includes;
    std::vector<TestDouble> testDoubles;
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "core/model" for "core/model/Config.h"; empty for a path outside core/ and host/.
std::string folderOf(std::string_view path) {
    // Both prefixes are five characters long, which is why the search below starts at 5 and finds
    // the slash after the second name. "host/views/a/b.h" gives "host/views"; a file directly in
    // the top folder, such as "core/a.h", has no second slash and gives "core".
    if (!startsWith(path, "core/") && !startsWith(path, "host/")) return {};
    const auto second = path.find('/', 5);
    if (second == std::string_view::npos) return std::string(path.substr(0, 4));
    return std::string(path.substr(0, second));
}

bool isInternalPath(std::string_view path, std::string_view folder) {
    // The internal folder must stand directly below the folder: "core/model/internal/a.h" leaves
    // "/internal/a.h" and counts, "core/model/x/internal/a.h" does not. The minimum keeps substr
    // from throwing when the path is shorter than the folder.
    return startsWith(path.substr(std::min(folder.size(), path.size())), "/internal/");
}

// Gives "model" for "core/model". Without a slash, find returns npos, npos + 1 wraps to 0, and the
// whole text comes back.
std::string layerName(std::string_view folder) { return std::string(folder.substr(folder.find('/') + 1)); }

// The position in coreLayers(), 1 for "core/codec". There is none for a host folder, for files
// directly in core/ or for a core folder that is not listed.
std::optional<std::size_t> layerIndex(std::string_view folder) {
    if (!startsWith(folder, "core/")) return std::nullopt;
    const auto& layers = coreLayers();
    auto found = std::ranges::find(layers, layerName(folder));
    if (found == layers.end()) return std::nullopt;
    return static_cast<std::size_t>(found - layers.begin());
}

bool isProjectPath(std::string_view path) {
    return startsWith(path, "core/") || startsWith(path, "host/") || startsWith(path, "tests/");
}

// What the core may not include: it starts no threads and waits for none. A lock is allowed
// only in the files of lockedCoreFiles.
constexpr std::string_view threadHeaders[] = {"thread",  "future",     "condition_variable", "semaphore", "latch",
                                              "barrier", "stop_token", "shared_mutex",       "pthread.h", "threads.h"};
// The core's caches shared between threads, behind a mutex.
constexpr std::string_view lockedCoreFiles[] = {"core/model/IconValidationCache.h",
                                                "core/deckedit/DeckTextBuffers.cpp"};

// Reached for angled includes of core files. Header names are compared whole, not by prefix, and
// the exemption for <mutex> goes by the file's full path, so moving or renaming such a file means
// changing lockedCoreFiles too.
std::optional<std::string> coreThreadingRule(const SourceFile& file, std::string_view header) {
    if (std::ranges::find(threadHeaders, header) != std::end(threadHeaders))
        return "core/ starts and waits for no threads (<" + std::string(header) + ">)";
    if (header == "mutex" && std::ranges::find(lockedCoreFiles, file.path) == std::end(lockedCoreFiles))
        return "core/ takes no locks (<mutex>) outside its shared caches";
    return std::nullopt;
}

bool isQtHeader(std::string_view path) {
    if (startsWith(path, "Qt") || startsWith(path, "qt")) return true;
    // Class headers such as QString have a capital after the Q; asking for it keeps other names
    // that merely begin with Q from counting as Qt.
    return path.size() > 1 && path[0] == 'Q' && path[1] >= 'A' && path[1] <= 'Z';
}

// The includes of a file, and the test doubles it declares (types named Simulated…).
void readFile(const fs::path& path, SourceFile& file) {
    // Lines are matched as text, with no preprocessing, so an include counts in whichever #if
    // branch it stands. The expressions are static because compiling them for each file would be
    // slow.
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    // The name must follow the keyword directly. A forward declaration matches as well as a
    // definition.
    static const std::regex testDouble(R"(^\s*(?:class|struct)\s+(Simulated\w*))");
    std::ifstream in(path);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch match;
        if (std::regex_search(text, match, directive)) {
            std::string included = match[2].str();
            // A project header is one whatever its brackets: <host/…> is checked as "host/…" is.
            const bool angled = match[1].str() == "<" && !isProjectPath(included);
            // `angled` is worked out above because `included` is moved from here.
            file.includes.push_back({line, std::move(included), angled});
        } else if (std::regex_search(text, match, testDouble)) {
            file.testDoubles.push_back({line, match[1].str()});
        }
    }
}

std::vector<SourceFile> readSources(const fs::path& root) {
    std::vector<SourceFile> files;
    for (const char* top : {"core", "host"}) {
        // A missing top folder is skipped, so a tree with just core/ or just host/ can be checked.
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            SourceFile file;
            // The generic form uses "/" on every platform, as the includes do. The folder is
            // derived from this path and isInternal from both, so the three are set in this order.
            file.path = fs::relative(entry.path(), root).generic_string();
            file.folder = folderOf(file.path);
            file.isHeader = extension == ".h";
            file.isInternal = isInternalPath(file.path, file.folder);
            readFile(entry.path(), file);
            files.push_back(std::move(file));
        }
    }
    // Directory iteration has no fixed order; sorting makes the violations come out in the same
    // order on each run.
    std::ranges::sort(files, {}, &SourceFile::path);
    return files;
}

// For each host folder, the headers its interfaces file lists, as paths from the root.
std::map<std::string, std::set<std::string>> readInterfaces(const fs::path& root, std::vector<Violation>& violations) {
    std::map<std::string, std::set<std::string>> interfaces;
    if (!fs::is_directory(root / "host")) return interfaces;
    for (const auto& entry : fs::directory_iterator(root / "host")) {
        if (!entry.is_directory()) continue;
        const std::string folder = "host/" + entry.path().filename().string();
        // A folder without this file gets no entry in the map, so brokenRule treats it as offering
        // no headers to other host folders.
        std::ifstream in(entry.path() / interfacesFile);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Drops a comment from "#" to the end of the line, then blanks and the carriage return
            // of a Windows line ending on both sides. A line of blanks becomes empty in the first
            // trim, where find_first_not_of returns npos and everything is erased.
            line.erase(std::ranges::find(line, '#'), line.end());
            line.erase(0, line.find_first_not_of(" \t\r"));
            line.erase(line.find_last_not_of(" \t\r") + 1);
            if (line.empty()) continue;
            const std::string header = folder + "/" + line;
            if (!fs::is_regular_file(root / header)) {
                violations.push_back({folder + "/" + std::string(interfacesFile), number,
                                      "lists " + line + ", which is not a file of " + folder});
            }
            // Entered even when the file does not exist, so a wrong entry is reported once, here,
            // and not again at the includes that name it.
            interfaces[folder].insert(header);
        }
    }
    return interfaces;
}

// The rule an include of one folder's file breaks, or nothing.
std::optional<std::string> brokenRule(const SourceFile& file, const Include& include,
                                      const std::map<std::string, std::set<std::string>>& interfaces) {
    const bool inCore = startsWith(file.folder, "core");
    // Angled includes are system and library headers by now. Host files may use them freely; core
    // files may not use Qt or the threading headers.
    if (include.angled) {
        if (!inCore) return std::nullopt;
        if (isQtHeader(include.path)) return "core/ never includes Qt (<" + include.path + ">)";
        return coreThreadingRule(file, include.path);
    }
    // Must come before folderOf, which returns an empty folder for tests/ and would lead to the
    // less exact message below.
    if (startsWith(include.path, "tests/")) return "the product never includes test support (" + include.path + ")";
    const std::string target = folderOf(include.path);
    if (target.empty()) return "includes " + include.path + ", outside core/ and host/; write includes from the root";
    // Comes before the same-folder test and the host exemptions, so that neither can bypass it.
    // Internal headers stay within their own folder, the composition root included, and even there
    // a public header may not include one, since it would pass it on to other folders.
    if (isInternalPath(include.path, target)) {
        if (target != file.folder) return include.path + " is internal to " + target;
        if (file.isHeader && !file.isInternal) return "a public header includes the internal " + include.path;
        return std::nullopt;
    }
    if (target == file.folder) return std::nullopt;
    if (inCore) {
        if (startsWith(target, "host")) return "core/ never includes host/ (" + include.path + ")";
        const auto from = layerIndex(file.folder);
        const auto to = layerIndex(target);
        if (!from) return file.folder + " is not in the order of core layers";
        if (!to) return target + " is not in the order of core layers";
        // With codec at 1 and model at 2, model may include codec but codec may not include model.
        // Equal positions do not get this far, because the same folder has already returned.
        if (*to > *from) {
            return layerName(file.folder) + " may not use " + layerName(target) +
                   " (each core folder uses only those before it)";
        }
        return std::nullopt;
    }
    // What remains is a host file including another folder. The core, the platform folder's public
    // headers and whatever the composition root includes need no listing; the exemption for the
    // root covers its own includes, not those of others that include it.
    if (startsWith(target, "core/") || target == platformFolder || file.folder == compositionRoot) return std::nullopt;
    auto declared = interfaces.find(target);
    if (declared != interfaces.end() && declared->second.contains(include.path)) return std::nullopt;
    return include.path + " is not among the interfaces that " + target + "/" + std::string(interfacesFile) + " lists";
}

void checkIncludes(const std::vector<SourceFile>& files, const std::map<std::string, std::set<std::string>>& interfaces,
                   std::vector<Violation>& violations) {
    for (const SourceFile& file : files) {
        for (const Include& include : file.includes) {
            // brokenRule stops at the first rule that fails, so an include yields at most one
            // violation here.
            if (auto rule = brokenRule(file, include, interfaces))
                violations.push_back({file.path, include.line, *rule});
        }
    }
}

// The product holds no test double: the simulated stand-ins of the host's interfaces live with
// the tests (tests/host/support/simulated/), which the product's folders never include.
void checkTestDoubles(const std::vector<SourceFile>& files, std::vector<Violation>& violations) {
    for (const SourceFile& file : files) {
        for (const TestDouble& testDouble : file.testDoubles) {
            violations.push_back({file.path, testDouble.line,
                                  "declares the test double " + testDouble.name + "; test doubles live in " +
                                      std::string(testDoublesFolder)});
        }
    }
}

// Headers that include each other, directly or through others.
void checkHeaderCycles(const std::vector<SourceFile>& files, std::vector<Violation>& violations) {
    // A depth-first walk over the headers. `path` holds the chain of includes from the starting
    // header to the current one, and reaching a header that is still on it closes a cycle. The map
    // points into `files`, which must stay unchanged during the walk.
    std::map<std::string, const SourceFile*> headers;
    for (const SourceFile& file : files) {
        if (file.isHeader) headers[file.path] = &file;
    }
    // `unvisited` must stay first: state[...] creates missing entries with value zero, which has
    // to mean not visited yet.
    enum class State { unvisited, onPath, done };
    std::map<std::string, State> state;
    std::vector<std::string> path;
    // A std::function, because the lambda calls itself by name.
    std::function<void(const std::string&)> visit = [&](const std::string& header) {
        state[header] = State::onPath;
        path.push_back(header);
        for (const Include& include : headers.at(header)->includes) {
            if (include.angled || !headers.contains(include.path)) continue;
            if (state[include.path] == State::onPath) {
                std::string cycle;
                // Starts at the repeated header, leaving out what led to it: with a.h, b.h, c.h on
                // the path and c.h including b.h, the text is "b.h -> c.h -> b.h". A header that
                // includes itself gives "a.h -> a.h".
                for (auto it = std::ranges::find(path, include.path); it != path.end(); ++it) cycle += *it + " -> ";
                violations.push_back({header, include.line, "include cycle: " + cycle + include.path});
            } else if (state[include.path] == State::unvisited) {
                visit(include.path);
            }
        }
        path.pop_back();
        // A finished header is not entered again, which keeps the walk from repeating shared
        // branches and reports a cycle at the include that closes it rather than from each of its
        // members.
        state[header] = State::done;
    };
    // Starting from each header that is still unvisited reaches groups that no earlier header
    // leads to.
    for (const auto& [header, _] : headers) {
        if (state[header] == State::unvisited) visit(header);
    }
}

// ---- Module links ---------------------------------------------------------------------------

struct Module {
    std::string folder;
    std::string target;
    std::set<std::string> publicLinks;
    std::set<std::string> privateLinks;
};

// Empty items are dropped and duplicates merge. The result is sorted, which the set comparison in
// checkModuleLinks relies on.
std::set<std::string> splitList(const std::string& text) {
    std::set<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) items.insert(item);
    }
    return items;
}

// One module per line: folder|target|public links|private links, links separated by commas.
std::vector<Module> readModuleTable(const fs::path& table) {
    std::vector<Module> modules;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '|')) fields.push_back(field);
        // getline yields no field after a final "|", so a line ending in "||" gives three fields,
        // not four. Padding to four makes the indexing below valid and reads missing links as
        // empty lists.
        fields.resize(4);
        if (fields[0].empty()) continue;
        modules.push_back({fields[0], fields[1], splitList(fields[2]), splitList(fields[3])});
    }
    return modules;
}

// Gives nothing for headers outside the table, such as those of the standard library and Qt;
// checkModuleLinks then leaves them out of the comparison.
std::optional<std::string> libraryTarget(std::string_view header) {
    for (const Library& library : libraries) {
        if (startsWith(header, library.includePrefix)) return std::string(library.target);
    }
    return std::nullopt;
}

std::string joined(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

// Derives from the includes which targets a module should link publicly and privately, and
// compares that with the module table. Folders that are not in the table are not checked.
void checkModuleLinks(const std::vector<SourceFile>& files, const std::vector<Module>& modules,
                      std::vector<Violation>& violations) {
    std::map<std::string, std::string> targetOfFolder;
    // The targets this check can derive from includes: the modules themselves and the libraries in
    // the table above. Other links are filtered out by knownOnly, since no include could confirm
    // them.
    std::set<std::string> known;
    for (const Module& module : modules) {
        targetOfFolder[module.folder] = module.target;
        known.insert(module.target);
    }
    for (const Library& library : libraries) known.insert(std::string(library.target));

    for (const Module& module : modules) {
        std::set<std::string> usedPublicly;
        std::set<std::string> used;
        for (const SourceFile& file : files) {
            if (file.folder != module.folder) continue;
            for (const Include& include : file.includes) {
                std::optional<std::string> target;
                if (include.angled) {
                    target = libraryTarget(include.path);
                } else if (auto found = targetOfFolder.find(folderOf(include.path)); found != targetOfFolder.end()) {
                    target = found->second;
                }
                if (!target || *target == module.target) continue;
                used.insert(*target);
                // A header that other folders may include passes its own includes on to them, so
                // the target behind it must be linked publicly. Internal headers and .cpp files
                // need it just for the module itself.
                if (file.isHeader && !file.isInternal) usedPublicly.insert(*target);
            }
        }
        std::set<std::string> usedPrivately;
        // A target used both ways counts as public alone: used {A, B} with {A} public leaves {B}
        // private. set_difference needs sorted input, which std::set provides.
        std::ranges::set_difference(used, usedPublicly, std::inserter(usedPrivately, usedPrivately.end()));
        auto knownOnly = [&](const std::set<std::string>& links) {
            std::set<std::string> result;
            std::ranges::copy_if(links, std::inserter(result, result.end()),
                                 [&](const std::string& link) { return known.contains(link); });
            return result;
        };
        const std::set<std::string> linkedPublicly = knownOnly(module.publicLinks);
        const std::set<std::string> linkedPrivately = knownOnly(module.privateLinks);
        // The sets must be equal, so a link without a matching include is reported as well as an
        // include without its link, and so is one listed on the wrong side.
        if (linkedPublicly != usedPublicly || linkedPrivately != usedPrivately) {
            // The mismatch belongs to the module as a whole, so the folder stands in for the file
            // and the line is 0.
            violations.push_back({module.folder, 0,
                                  module.target + " links PUBLIC [" + joined(linkedPublicly) + "] PRIVATE [" +
                                      joined(linkedPrivately) + "] but its files include PUBLIC [" +
                                      joined(usedPublicly) + "] PRIVATE [" + joined(usedPrivately) + "]"});
        }
    }
}

}  // namespace

std::vector<Violation> check(const fs::path& root, const fs::path& moduleTable) {
    std::vector<Violation> violations;
    const std::vector<SourceFile> files = readSources(root);
    // Runs before checkIncludes, which needs the lists, and adds its own violations for entries
    // that name no file.
    const auto interfaces = readInterfaces(root, violations);
    checkIncludes(files, interfaces, violations);
    checkTestDoubles(files, violations);
    checkHeaderCycles(files, violations);
    // An empty table path skips the link check; the other passes need just the source tree.
    if (!moduleTable.empty()) checkModuleLinks(files, readModuleTable(moduleTable), violations);
    return violations;
}

}  // namespace corvane::architecture
