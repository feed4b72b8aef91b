/*
 * Tells whether ufw is on and whether it lets a TCP listener be reached, by parsing ufw's text
 * files rather than running a command. The files are read anew on each call, so root_ is the only
 * state kept. Text is cut into views of lines and fields; settings come from KEY=value lines,
 * while rule lines pass through ruleDecision in file order until one decides. applicationAccess
 * does not consult status, so its answer describes the rules even while ufw is disabled.
 */
#include "host/platform/firewall/UfwFirewall.h"

#include <QtCore/QFile>

#include <charconv>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view tupleMark = "### tuple ###";

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Empty pieces are dropped: "80,,443" gives 80 and 443, and doubled spaces in a rule do not shift
// its fields. The parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        if (at != 0 && !text.empty()) parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> lines(const QByteArray& text) { return split(std::string_view(text), '\n'); }

// The value of a KEY=value line in a shell-style settings file, without quotes.
std::optional<std::string> settingOf(const QByteArray& text, std::string_view key) {
    std::optional<std::string> found;
    for (std::string_view line : lines(text)) {
        // The '=' must follow the key directly, so ENABLED does not match "ENABLED_X=yes"; the
        // size test comes first to keep the index inside the line.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string_view value = line.substr(key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
        // Quotes are looked for after the trimming, since a trailing carriage return would hide
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The scan goes on, so a later assignment replaces an earlier one, as it would in a shell.
        found = std::string(value);
    }
    return found;
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "80x" parses to 80 but stops at the x, and so is no number.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Whether a ufw port field ("any", "8765", "80,443", "8000:9000") holds the port.
bool portsHold(std::string_view ports, int port) {
    if (ports == "any") return true;
    for (std::string_view entry : split(ports, ',')) {
        const std::size_t colon = entry.find(':');
        const auto first = number(entry.substr(0, colon));
        // A single port is a range of one. "8000:9000" gives 8000 and 9000, which holds 8765; an
        // entry with an unparsable end holds nothing, and the next is tried.
        const auto last = colon == std::string_view::npos ? first : number(entry.substr(colon + 1));
        if (first && last && *first <= port && port <= *last) return true;
    }
    return false;
}

}  // namespace

UfwFirewall::UfwFirewall(QString root) : root_(std::move(root)) {
    if (!root_.endsWith(QLatin1Char('/'))) root_ += QLatin1Char('/');
}

ApplicationFirewall::Status UfwFirewall::status() const {
    const QString path = root_ + QStringLiteral("etc/ufw/ufw.conf");
    // A missing settings file counts as ufw being off, while one that exists but cannot be read
    // leaves the state unknown.
    if (!QFile::exists(path)) return Status::disabled;
    const auto text = readFile(path);
    if (!text) return Status::unknown;
    const auto enabled = settingOf(*text, "ENABLED");
    if (!enabled) return Status::unknown;
    return *enabled == "yes" ? Status::enabled : Status::disabled;
}

// ufw has no switch that drops everything whatever the rules say.
ApplicationFirewall::BlockAllStatus UfwFirewall::blockAllStatus() const { return BlockAllStatus::notBlockingAll; }

std::optional<ApplicationFirewall::ApplicationAccess> UfwFirewall::ruleDecision(std::string_view tuple,
                                                                                const Listener& listener) {
    if (!tuple.starts_with(tupleMark)) return std::nullopt;
    const std::vector<std::string_view> fields = split(tuple.substr(tupleMark.size()), ' ');
    // action, protocol, destination port, destination, source port, source, [applications,] direction
    if (fields.size() < 7) return std::nullopt;
    // The action may carry a suffix: "allow_log" is cut at the underscore to "allow".
    const std::string_view action = fields[0].substr(0, fields[0].find('_'));
    const std::string_view protocol = fields[1];
    // Taken from the end because the optional applications field before it changes its index.
    std::string_view direction = fields.back();
    while (!direction.empty() && direction.back() == '\r') direction.remove_suffix(1);
    if (protocol != "tcp" && protocol != "any") return std::nullopt;
    // "in" covers all interfaces; "in_eth0" concerns only a listener whose interfaceName is eth0.
    if (direction != "in" && (!direction.starts_with("in_") || direction.substr(3) != listener.interfaceName))
        return std::nullopt;
    if (!portsHold(fields[2], listener.port)) return std::nullopt;
    if (action == "allow" || action == "limit") return ApplicationAccess::permitted;
    if (action == "deny" || action == "reject") return ApplicationAccess::blocked;
    return std::nullopt;
}

ApplicationFirewall::ApplicationAccess UfwFirewall::applicationAccess(const Listener& listener) const {
    bool readAll = true;
    for (const char* file : {"etc/ufw/user.rules", "etc/ufw/user6.rules"}) {
        const auto rules = readFile(root_ + QLatin1String(file));
        if (!rules) {
            // Remembered rather than returned, because the other file may still hold a rule that
            // decides.
            readAll = false;
            continue;
        }
        for (std::string_view line : lines(*rules)) {
            if (const auto decision = ruleDecision(line, listener)) return *decision;
        }
    }
    const auto defaults = readFile(root_ + QStringLiteral("etc/default/ufw"));
    const auto policy = defaults ? settingOf(*defaults, "DEFAULT_INPUT_POLICY") : std::nullopt;
    if (policy == "ACCEPT") return ApplicationAccess::permitted;
    if (!policy || !readAll) return ApplicationAccess::unknown;
    return ApplicationAccess::blocked;
}

}  // namespace corvane
