/*
 * Creates the deck file when there is none, from a downloaded starter or the text embedded here.
 * ensureConfigFile begins with the embedded text, lets acceptedStarter replace it when the
 * download passes its checks, and hands the result to create, the only step that can give an
 * error. The coroutine waits once, at the HTTP request, and the code after it has to allow for a
 * file that has appeared meanwhile or for this object being gone.
 */
#include "host/config/StarterDeck.h"

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/ConfigLogging.h"
#include "host/platform/http/HttpClient.h"

#include <QtCore/QByteArrayView>

namespace corvane {

namespace {

// The raw string ends at the first closing parenthesis followed by a double quote, so that pair
// must not occur in the text. Colours stand in quotes because YAML reads a # after a space as the
// start of a comment. Only downloads are decoded and validated here, so a mistake made in this
// text is written to the file as it stands.
constexpr std::string_view builtInTemplate = R"(# Corvane Configuration
# Edit this file to customize your buttons. Changes are applied automatically.

version: 1

barcodeScanCooldown: 750  # milliseconds between duplicate scans

grid:
  columns: 3

injection:
  mode: clipboard       # "clipboard" (recommended) or "keystrokes"
  plainText: true       # Paste as plain text (no formatting)
  appendNewline: false  # Press Enter after pasting
  cooldownMs: 250       # Minimum time between button presses (prevents double-tap)

# PAGES: Organize buttons into swipeable pages (swipe left/right to navigate)
# Each page can contain buttons and groups
pages:
  - id: code-review
    label: "Code Review"  # Optional page label
    buttons:
      - id: review
        label: Review
        icon: eye
        color: "#3B82F6"
        prompt: |
          Review this code for bugs, security issues, and improvements.
          Be thorough and suggest specific fixes.

      - id: tests
        label: Tests
        icon: checkmark.circle
        color: "#10B981"
        prompt: |
          Write comprehensive tests for this code.
          Include edge cases and error conditions.

      - id: explain
        label: Explain
        icon: questionmark.circle
        color: "#8B5CF6"
        prompt: |
          Explain what this code does in detail.
          Walk through the logic step by step.

  - id: development
    label: "Development"  # Optional page label
    buttons:
      - id: refactor
        label: Refactor
        icon: arrow.triangle.2.circlepath
        color: "#F59E0B"
        prompt: |
          Refactor this for readability and maintainability.
          Explain your changes.

      - id: docs
        label: Docs
        icon: doc.text
        color: "#6366F1"
        prompt: |
          Add comprehensive documentation comments to this code.
          Include parameter descriptions and return values.

      - id: debug
        label: Debug
        icon: ant
        color: "#EF4444"
        prompt: |
          Help me debug this. What could be causing the issue?
          Suggest diagnostic steps.

# BACKWARD COMPATIBILITY: You can still use the old format with 'buttons:'
# - Using only 'buttons:' creates a single page
# - Using only 'pages:' creates multiple pages
# - Using BOTH: 'buttons:' becomes page 1, 'pages:' become pages 2, 3, etc.
#
# Example single-page format:
# buttons:
#   - id: review
#     label: Review
#     icon: eye
#     ...)";

void logFetchFailure(const std::string& description) {
    qCCritical(lcConfigService, "Starter fetch failed, using embedded default: %s", description.c_str());
}

}  // namespace

std::string_view StarterDeck::templateText() { return builtInTemplate; }

StarterDeck::StarterDeck(const ConfigLoadValidator& validator, HttpClient& http, QUrl endpoint)
    : validator_(validator), http_(http), endpoint_(std::move(endpoint)) {}

QCoro::Task<std::expected<void, FileError>> StarterDeck::ensureConfigFile(DeckFile::Change& change) {
    if (change.exists()) co_return std::expected<void, FileError>{};
    std::string text(templateText());
    if (!endpoint_.isEmpty()) {
        // Taken before the wait and kept in the coroutine's own frame: afterwards this object may
        // be gone, and then no member can be read. The early return reports success although no
        // file was made.
        const std::weak_ptr<const bool> alive = lifetime_;
        HttpRequest request;
        request.url = endpoint_;
        request.timeout = downloadTimeout;
        const HttpResult answer = co_await http_.send(std::move(request));
        if (alive.expired()) co_return std::expected<void, FileError>{};
        if (std::optional<std::string> downloaded = acceptedStarter(answer)) text = std::move(*downloaded);
    }
    co_return create(change, text);
}

std::optional<std::string> StarterDeck::acceptedStarter(const HttpResult& answer) const {
    if (!answer) {
        logFetchFailure(answer.error().description);
        return std::nullopt;
    }
    // These two refusals are not logged, unlike a failed request or a deck that does not validate.
    // UTF-8 is checked on the raw bytes, before the decoder sees the text.
    if (answer->status != 200 || !QByteArrayView(answer->body).isValidUtf8()) return std::nullopt;
    std::string text = answer->body.toStdString();
    const auto decoded = validator_.decode(text);
    // A decoding error is passed on as the validation result, so one test below covers both.
    const auto checked = decoded ? validator_.validate(*decoded) : std::unexpected(decoded.error());
    if (!checked) {
        logFetchFailure(checked.error().errorDescription());
        return std::nullopt;
    }
    qCInfo(lcConfigService, "Fetched starter config from GitHub");
    return text;
}

std::expected<void, FileError> StarterDeck::create(const DeckFile::Change& change, const std::string& text) const {
    // The exists() test in ensureConfigFile may be outdated after a download, so the file is
    // created only if it is still absent.
    auto written = change.createIfAbsent(text);
    if (written) {
        qCInfo(lcConfigService, "Created config file: %s", qUtf8Printable(change.documentPath()));
        return {};
    }
    // Coming second still leaves a deck file in place, which is all the caller asked for.
    if (written.error().alreadyExists()) {
        qCDebug(lcConfigService, "Config file created by another process, using existing");
        return {};
    }
    return written;
}

}  // namespace corvane
