#include "host/external/JSONRequestBody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

bool holdsOnlyFiniteNumbers(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!holdsOnlyFiniteNumbers(element)) return false;
        }
    }
    return true;
}

// The JSON writer escapes a text one character at a time, which for the base64 of a
// screenshot costs more than sending it. Long texts that need no escaping are therefore set
// aside, a marker is written in their place, and the texts are put back into the written
// bytes, which come out exactly as the writer would have written them.
constexpr std::size_t setAsideLength = 4096;

struct SetAside {
    nlohmann::ordered_json* node;
    std::string text;
};

// Printable ASCII other than the quote and the backslash is written as it is.
constexpr std::array<bool, 256> writtenAsIs = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7E; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
}();

bool needsNoEscaping(const std::string& text) {
    bool asIs = true;
    // No early exit: the loop is cheaper whole than with a branch per character.
    for (const char c : text) asIs &= writtenAsIs[static_cast<unsigned char>(c)];
    return asIs;
}

std::string marker(std::size_t index) {
    return "\x01"
           "corvane-set-aside-" +
           std::to_string(index);
}
// The marker as the writer writes it, quotes included.
std::string writtenMarker(std::size_t index) { return "\"\\u0001corvane-set-aside-" + std::to_string(index) + "\""; }

void setAsideLongTexts(nlohmann::ordered_json& value, std::vector<SetAside>& texts) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (text.size() < setAsideLength || !needsNoEscaping(text)) return;
        texts.push_back({&value, std::move(text)});
        value = marker(texts.size() - 1);
    } else if (value.is_structured()) {
        for (auto& element : value) setAsideLongTexts(element, texts);
    }
}

// The written bytes with every marker replaced by its text; absent when a marker is not found
// exactly once (another text of the body held one).
std::optional<QByteArray> putBack(const std::string& written, const std::vector<SetAside>& texts) {
    std::vector<std::pair<std::size_t, std::size_t>> places;  // position in `written`, text index
    std::size_t size = written.size();
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const std::string quoted = writtenMarker(index);
        const std::size_t position = written.find(quoted);
        if (position == std::string::npos || written.find(quoted, position + 1) != std::string::npos)
            return std::nullopt;
        places.emplace_back(position, index);
        size += texts[index].text.size() + 2 - quoted.size();
    }
    std::sort(places.begin(), places.end());
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
    std::size_t from = 0;
    for (const auto& [position, index] : places) {
        bytes.append(written.data() + from, static_cast<qsizetype>(position - from));
        bytes.append('"')
            .append(texts[index].text.data(), static_cast<qsizetype>(texts[index].text.size()))
            .append('"');
        from = position + writtenMarker(index).size();
    }
    bytes.append(written.data() + from, static_cast<qsizetype>(written.size() - from));
    return bytes;
}

}  // namespace

std::expected<QByteArray, std::string> JSONRequestBody::write(nlohmann::ordered_json body) {
    if (!holdsOnlyFiniteNumbers(body)) return std::unexpected("Invalid number value (not finite) in JSON write");
    try {
        std::vector<SetAside> texts;
        setAsideLongTexts(body, texts);
        const std::string written = body.dump();
        if (texts.empty()) return QByteArray::fromStdString(written);
        if (auto bytes = putBack(written, texts)) return std::move(*bytes);
        for (SetAside& aside : texts) *aside.node = std::move(aside.text);
        return QByteArray::fromStdString(body.dump());
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(error.what());
    }
}

}  // namespace corvane
