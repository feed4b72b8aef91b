/*
 * Holds the setting tables of the chrome rows and the path logic that finds a setting inside a
 * settings block. fields() picks the table for a row kind; each table is built on first use and
 * then kept. A row's key may be a dotted path, which pathKeys() splits into segments, and value()
 * and hasContainer() walk those segments down through nested mappings. Neither changes the block:
 * the first returns what is there, the second tells whether the last segment has a mapping to sit
 * in.
 */
#include "core/editing/ChromeRowFieldDescriptors.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace corvane {

namespace {

// Every chrome-row setting is optional, essential, authored, editable in the app, offered on
// all platforms and unbounded.
FieldDescriptor setting(std::string key, std::string label, FieldValueKind kind, FieldDefault defaultValue,
                        std::string help) {
    return FieldDescriptor{
        .key = std::move(key),
        .label = std::move(label),
        .kind = std::move(kind),
        .defaultValue = std::move(defaultValue),
        .help = std::move(help),
    };
}

// The two settings of one browser's section inside the tabs block.
std::vector<FieldDescriptor> browser(const std::string& key, const std::string& name) {
    // The dot joined on here has to match pathSeparator: "safari" becomes "safari.title" and
    // "safari.fullTitles", which pathKeys() later splits again.
    return {
        setting(key + ".title", name + " Title", FieldValueKind::bool_(), FieldDefault::bool_(false),
                "Show a " + name + " heading with its tab count above " + name + "'s tabs. " +
                    "Hidden while compact mode is on."),
        setting(key + ".fullTitles", name + " Full Titles", FieldValueKind::bool_(), FieldDefault::bool_(false),
                "Show each " + name + " tab's whole title instead of cutting it off after 30 characters."),
    };
}

}  // namespace

const std::vector<FieldDescriptor>& ChromeRowFieldDescriptors::dock() {
    static const std::vector<FieldDescriptor> table = {
        setting("showLabels", "Labels", FieldValueKind::bool_(), FieldDefault::bool_(true),
                "Show each app's name under its icon."),
    };
    return table;
}

const std::vector<FieldDescriptor>& ChromeRowFieldDescriptors::tabs() {
    static const std::vector<FieldDescriptor> table = [] {
        std::vector<FieldDescriptor> rows = browser("safari", "Safari");
        std::ranges::move(browser("chrome", "Chrome"), std::back_inserter(rows));
        return rows;
    }();
    return table;
}

const std::vector<FieldDescriptor>& ChromeRowFieldDescriptors::vscode() {
    static const std::vector<FieldDescriptor> table = {
        setting("showFullPaths", "Full Paths", FieldValueKind::bool_(), FieldDefault::bool_(false),
                "Show each window's whole name instead of cutting it off after 30 characters."),
    };
    return table;
}

const std::vector<FieldDescriptor>& ChromeRowFieldDescriptors::spaces() {
    static const std::vector<FieldDescriptor> table = {
        setting("labels", "Labels", FieldValueKind::map(), FieldDefault::none(),
                "Names for your computer's desktops, by desktop number (1, 2, 3, and so on). "
                "A desktop without a name shows its number."),
    };
    return table;
}

const std::vector<FieldDescriptor>& ChromeRowFieldDescriptors::fields(SectionType kind) {
    // Gives `buttons`, and a value outside the enum, a lasting empty list to refer to.
    static const std::vector<FieldDescriptor> none;
    switch (kind) {
        case SectionType::dock: return dock();
        case SectionType::tabs: return tabs();
        case SectionType::vscode: return vscode();
        case SectionType::spaces: return spaces();
        case SectionType::buttons: return none;
    }
    return none;
}

const std::set<std::string>& ChromeRowFieldDescriptors::excludedDockKeys() {
    static const std::set<std::string> keys = {"position"};
    return keys;
}

std::vector<std::string> ChromeRowFieldDescriptors::pathKeys(std::string_view key) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    // For "safari.title" the first pass finds the dot at 6, adds "safari" and sets start to 7; the
    // second finds none and adds "title". After a trailing dot, start equals the key's length,
    // which substr accepts and turns into an empty segment. The result therefore has at least one
    // segment.
    while (true) {
        std::size_t end = key.find(pathSeparator, start);
        if (end == std::string_view::npos) {
            segments.emplace_back(key.substr(start));
            return segments;
        }
        segments.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
}

const JSONValue* ChromeRowFieldDescriptors::value(std::string_view key, const JSONObject& block) {
    const std::vector<std::string> segments = pathKeys(key);
    const JSONObject* container = &block;
    const JSONValue* current = nullptr;
    for (const std::string& segment : segments) {
        // The container is null when the previous segment led to something other than a mapping.
        // Testing it at the top of the loop lets the last segment be a plain value: "safari.title"
        // may end at a bool, but "safari.title.x" then gives nullptr.
        if (container == nullptr) return nullptr;
        current = container->find(segment);
        if (current == nullptr) return nullptr;
        container = current->objectValue();
    }
    return current;
}

bool ChromeRowFieldDescriptors::hasContainer(std::string_view key, const JSONObject& block) {
    const std::vector<std::string> segments = pathKeys(key);
    const JSONObject* container = &block;
    // Stops before the last segment, so for "safari.title" only "safari" is checked. A key such as
    // "showLabels" skips the loop and gives true even for an empty block.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const JSONValue* entry = container->find(segments[i]);
        if (entry == nullptr || !entry->isObject()) return false;
        container = entry->objectValue();
    }
    return true;
}

}  // namespace corvane
