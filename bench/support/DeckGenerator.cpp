/*
 * Turns a deck shape into YAML text, written line by line into one string and given its final line
 * endings last. A single seeded random stream decides labels, colours, actions and optional
 * fields, so the order of the draws is part of the result: one draw added or removed changes what
 * follows it. The page count is not drawn from, so with the same seed and buttons per page a
 * longer deck begins with the same pages as a shorter one.
 */
#include "bench/support/DeckGenerator.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace corvane::bench {

namespace {

// splitmix64: small, fast and the same on every platform (unlike the standard
// distributions), so a seed always gives the same deck.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // The state moves on by a fixed step and the shifts and multiplications scramble a copy of it.
    // Unsigned overflow wraps by definition, which the arithmetic relies on.
    std::uint64_t next() {
        std::uint64_t value = (state_ += 0x9e3779b97f4a7c15ULL);
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    }

    // A number in [0, bound).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

    // below(100) yields 0 to 99, so chance(30) holds for the thirty values 0 to 29; 0 never holds
    // and 100 always does.
    bool chance(unsigned percent) { return below(100) < percent; }

    // Uses up exactly one draw, whatever the table's size.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& values) {
        return values[below(N)];
    }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 16> plainLabels{
    "Undo",      "Redo",      "Save All", "Deploy", "Run Tests", "Open Terminal", "Screenshot", "Mute",
    "Translate", "Summarise", "Next Tab", "Build",  "Lock",      "Sync Notes",    "Review PR",  "Daily Log"};
// The quotes are part of the YAML text. Without them ": " would start a mapping, " #" a comment,
// and a leading "@" is reserved.
constexpr std::array<std::string_view, 6> quotedLabels{"'Deploy: staging'", "\"Run #3\"", "'yes'",
                                                       "\"Tag: v1.2\"",     "'50% off'",  "\"@mentions\""};
constexpr std::array<std::string_view, 6> emojiLabels{"🚀 Launch", "✅ Done",  "🔥 Hotfix",
                                                      "📝 Notes",  "🎧 Focus", "☕ Break"};
constexpr std::array<std::string_view, 10> icons{
    "arrow.uturn.backward", "terminal", "doc.text", "bolt.fill", "camera",
    "speaker.slash",        "globe",    "hammer",   "lock",      "sparkles"};
// Quoted because a bare "#" at the start of a value would begin a comment.
constexpr std::array<std::string_view, 8> colors{"\"#FF3B30\"", "\"#34C759\"", "\"#007AFF\"", "\"#FF9500\"",
                                                 "\"#AF52DE\"", "\"#5AC8FA\"", "\"#FFCC00\"", "\"#8E8E93\""};
constexpr std::array<std::string_view, 6> keystrokes{"cmd+z",      "cmd+shift+z", "cmd+shift+4",
                                                     "ctrl+alt+t", "cmd+k",       "cmd+option+i"};
// These lines also go inside double quotes in writeInject, so they must hold no double quote or
// backslash.
constexpr std::array<std::string_view, 6> promptLines{
    "Review the selected code and list any bugs you find.", "Keep the answer short and use plain English.",
    "Explain what this function does, step by step:",       "Write a commit message for the staged changes.",
    "Translate the selection into German; keep the tone.",  "Summarise the meeting notes as three bullet points."};
constexpr std::array<std::string_view, 5> pageNames{"Work", "Code", "Media", "Writing", "System"};
constexpr std::array<std::string_view, 4> groupNames{"Tools", "Quick Actions", "Git", "Recent"};

// The views may point at temporaries such as std::to_string results, which live until the calling
// expression ends; the returned string owns its copy.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) joined += part;
    return joined;
}

// Page 12, number 3 gives "p12-b3". Chain steps rebuild ids here, so both sides must keep using
// this function.
std::string buttonId(int page, int number) { return join({"p", std::to_string(page), "-b", std::to_string(number)}); }

// Builds the text line by line with "\n"; other line endings are applied at the end.
class DeckWriter {
public:
    explicit DeckWriter(const DeckShape& shape) : shape_(shape), random_(shape.seed) {}

    // Moves the text out at the end, so a writer serves one call.
    std::string write() {
        writeHeader();
        for (int page = 1; page <= shape_.pages; ++page) writePage(page);
        return withLineEnding(std::move(text_));
    }

private:
    void line(int indent, std::string_view content) {
        text_.append(static_cast<std::size_t>(indent), ' ');
        text_ += content;
        text_ += '\n';
    }

    // The value is written verbatim: callers add any quotes and may append a comment. The key may
    // carry the list dash, so line(2, "- id", "page-1") gives "  - id: page-1", and the item's
    // other keys align at indent 4.
    void line(int indent, std::string_view key, std::string_view value) {
        text_.append(static_cast<std::size_t>(indent), ' ');
        text_ += key;
        text_ += ": ";
        text_ += value;
        text_ += '\n';
    }

    void writeHeader() {
        line(0, "# Corvane deck");
        line(0, join({"# Generated for benchmarks: ", std::to_string(shape_.pages), " pages of ",
                      std::to_string(shape_.buttonsPerPage), " buttons, seed ", std::to_string(shape_.seed), "."}));
        line(0, "");
        line(0, "version", "1");
        line(0, "server:");
        line(2, "port", join({std::to_string(shape_.port), "  # phones connect here"}));
        line(0, "grid:");
        line(2, "columns", "4");
        line(2, "buttonShape", "rounded");
        line(0, "dock:");
        line(2, "position", "top");
        line(2, "showLabels", "true");
        line(0, "");
        line(0, "# Pages, in the order the phone shows them");
        line(0, "pages:");
    }

    void writePage(int page) {
        const std::string pageId = join({"page-", std::to_string(page)});
        if (page > 1) line(0, "");
        line(2, join({"# ", random_.pick(pageNames), " page ", std::to_string(page)}));
        line(2, "- id", pageId);
        line(4, "label", label());
        if (random_.chance(20)) line(4, "type", "list");
        line(4, "buttons:");

        // Every third page with at least six buttons moves four of them into a group, keeping the
        // page's total. With 20 buttons, 16 stay at the top level and the group is written after
        // the eighth; with six, two stay and it follows the first.
        const bool withGroup = page % 3 == 0 && shape_.buttonsPerPage >= 6;
        const int groupSize = withGroup ? 4 : 0;
        const int topLevel = shape_.buttonsPerPage - groupSize;
        const int groupAt = topLevel / 2;
        for (int index = 0; index < topLevel; ++index) {
            if (withGroup && index == groupAt) writeGroup(page, groupSize);
            writeButton(6, page, index + 1);
        }
    }

    void writeGroup(int page, int members) {
        const std::string groupId = join({"page-", std::to_string(page), "-group"});
        line(6, "- group:");
        // Indent 10, not 8: "group" itself sits at column 8 after the dash, and its fields must be
        // nested deeper than it.
        line(10, "id", groupId);
        line(10, "label", random_.pick(groupNames));
        line(10, "color", random_.pick(colors));
        if (random_.chance(50)) line(10, "collapsed", "false");
        line(10, "buttons:");
        // Members are numbered 101 to 104, clear of the top-level ids as long as a page has at
        // most 100 top-level buttons.
        for (int member = 1; member <= members; ++member) writeButton(12, page, 100 + member);
    }

    std::string label() {
        // Six in ten labels are plain, two quoted and two emoji.
        const std::size_t kind = random_.below(10);
        if (kind < 6) return std::string(random_.pick(plainLabels));
        if (kind < 8) return std::string(random_.pick(quotedLabels));
        return std::string(random_.pick(emojiLabels));
    }

    void writeButton(int indent, int page, int number) {
        const std::string id = buttonId(page, number);
        const int inner = indent + 2;
        line(indent, "- id", id);
        line(inner, "label", label());
        line(inner, "icon", random_.pick(icons));
        if (random_.chance(30)) line(inner, "color", random_.pick(colors));

        // Nine equally likely kinds; the draw of 8 falls to the default. Each case writes its own
        // fields at `inner`, the column of the keys after the dash.
        switch (random_.below(9)) {
            case 0: writeInject(inner, true); break;
            case 1: writeInject(inner, false); break;
            case 2:
                line(inner, "action", "keystroke");
                line(inner, "keystroke", join({random_.pick(keystrokes), "  # sent to the front app"}));
                break;
            case 3:
                line(inner, "action", "launchApp");
                // Drawn from the same numbered ids that BenchApplications installs, so the button
                // names an application that exists there.
                line(inner, "bundleId", benchApplicationId(static_cast<int>(random_.below(benchApplications))));
                break;
            case 4: writeRest(inner, id); break;
            case 5:
                line(inner, "action", "toggle");
                line(inner, "checked", random_.chance(50) ? "true" : "false");
                line(inner, "metadata:");
                // A draw of 1234 gives "0400000001234", 13 digits in every case. The quotes keep
                // it a string, so the leading zero cannot be lost to a number.
                line(inner + 2, "barcode",
                     join({"\"0", std::to_string(400000000000ULL + random_.below(99999999)), "\""}));
                break;
            case 6: writeCycle(inner); break;
            case 7: writeChain(inner, page, number); break;
            default: writeAi(inner); break;
        }
        if (random_.chance(10)) line(inner, "confirm", "true");
        if (random_.chance(5)) line(inner, "visible", "false");
    }

    void writePrompt(int indent) {
        line(indent, "prompt: |");
        // Two to five lines, with repeats possible. In a literal block the colons and semicolons
        // of the prompt lines need no escaping.
        const std::size_t lines = 2 + random_.below(4);
        for (std::size_t i = 0; i < lines; ++i) line(indent + 2, random_.pick(promptLines));
    }

    void writeInject(int indent, bool multiLine) {
        // About half of these buttons carry a prompt with no action key, so both spellings appear
        // in the deck.
        if (random_.chance(50)) line(indent, "action", "inject");
        if (multiLine) {
            writePrompt(indent);
        } else {
            line(indent, "prompt", join({"\"", random_.pick(promptLines), " {{selection}}\""}));
        }
    }

    void writeRest(int indent, const std::string& id) {
        line(indent, "action", "restApi");
        line(indent, "httpMethod", random_.chance(50) ? "POST" : "GET");
        line(indent, "httpURL", join({"https://api.example.com/v1/buttons/", id, "?source=deck"}));
        line(indent, "httpHeaders:");
        line(indent + 2, "Content-Type", "application/json");
        line(indent + 2, "Authorization", "\"Bearer $secret{api_token}\"");
        // Single quotes in YAML let the JSON's double quotes stand unescaped.
        line(indent, "httpBody", join({"'{\"button\": \"", id, "\", \"pressed\": true}'"}));
        // Gives 5 to 30 seconds.
        line(indent, "timeoutSeconds", std::to_string(5 + random_.below(26)));
    }

    void writeCycle(int indent) {
        line(indent, "action", "cycle");
        line(indent, "cycleIndex", "0");
        line(indent, "states:");
        // Two to four states, so the cycleIndex of 0 written above always points at one.
        const std::size_t states = 2 + random_.below(3);
        for (std::size_t i = 0; i < states; ++i) {
            line(indent + 2, "- label", join({"State ", std::to_string(i + 1)}));
            line(indent + 4, "color", random_.pick(colors));
            line(indent + 4, "icon", random_.pick(icons));
        }
    }

    void writeChain(int indent, int page, int number) {
        line(indent, "action", "chain");
        line(indent, "onError", random_.chance(50) ? "stop" : "skip");
        line(indent, "steps:");
        const int steps = 2 + static_cast<int>(random_.below(3));
        for (int step = 1; step <= steps; ++step) {
            // Steps run one of the first five buttons of the same page.
            const int target = 1 + (number + step) % 5;
            line(indent + 2, "- buttonId", buttonId(page, target));
            // When present, the delay grows with the step, from 100 to at most 400.
            if (random_.chance(50)) line(indent + 4, "delay", std::to_string(100 * step));
        }
    }

    void writeAi(int indent) {
        line(indent, "action", "ai");
        writePrompt(indent);
        line(indent, "output", random_.chance(50) ? "both" : "speak");
        line(indent, "context", "[screen, selection]");
    }

    // Runs after all draws, so decks of one seed differ only in their line endings.
    std::string withLineEnding(std::string text) const {
        if (shape_.lineEnding == "\n") return text;
        std::string converted;
        // A sixteenth more is room for one extra character per line when lines average 16
        // characters or more: 1600 characters reserve 1700, enough for 100 lines. Beyond that the
        // string just grows.
        converted.reserve(text.size() + text.size() / 16);
        for (char c : text) {
            if (c == '\n') {
                converted += shape_.lineEnding;
            } else {
                converted += c;
            }
        }
        return converted;
    }

    // A reference, so the shape must outlive the writer.
    const DeckShape& shape_;
    Random random_;
    std::string text_;
};

}  // namespace

// The temporary writer and the caller's shape both last until write() has returned.
std::string generateDeck(const DeckShape& shape) { return DeckWriter(shape).write(); }

// This id serves as the deck's bundleId and as the name of the installed desktop entry and icon,
// so a change here reaches both.
std::string benchApplicationId(int number) { return "corvane-bench-app-" + std::to_string(number); }

}  // namespace corvane::bench
