/*
 * Builds the JSON text of an edit result without encoding its page headers again. The result is
 * encoded with its page list moved out, then written member by member with two nested splices: the
 * outer one stops at the manifest, the inner one at its page list, where the ready header texts
 * are joined into an array. A value that cannot be written makes the whole call give nothing.
 */
#include "core/protocol/ApplyEditsResultText.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"

#include <string_view>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view manifestKey = "manifest";
constexpr std::string_view pagesKey = "pages";

// `object` as toJSONText writes it, with the member named `spliced` written by `writeSpliced`.
template <class Splice>
bool appendObjectSplicing(const JSONObject& object, std::string_view spliced, Splice&& writeSpliced, std::string& out) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : object) {
        if (!std::exchange(first, false)) out.push_back(',');
        appendJSONString(key, out);
        out.push_back(':');
        if (key == spliced) {
            if (!writeSpliced(value)) return false;
        } else if (!appendJSONText(value, out)) {
            return false;
        }
    }
    out.push_back('}');
    return true;
}

}  // namespace

std::optional<std::string> applyEditsResultText(ApplyEditsResult& result, const PageHeaderTexts::Texts& headers) {
    // Checked before anything is moved, so a mismatch leaves the result as it was. Only the counts
    // are compared; the order is the caller's to keep.
    if (headers.size() != result.manifest.pages.size()) return std::nullopt;
    std::vector<PageManifest> lent = std::exchange(result.manifest.pages, {});
    const JSONValue encoded = codec::encodeJSON(result);
    result.manifest.pages = std::move(lent);

    std::size_t headerBytes = 0;
    // The extra byte per header covers its comma: headers of 200 and 300 bytes add up to 502, so
    // 4598 are reserved.
    for (const auto& header : headers) headerBytes += header->size() + 1;
    std::string out;
    out.reserve(headerBytes + 4096);
    const auto writeHeaders = [&](const JSONValue&) {
        out.push_back('[');
        for (std::size_t index = 0; index < headers.size(); ++index) {
            if (index > 0) out.push_back(',');
            out += *headers[index];
        }
        out.push_back(']');
        return true;
    };
    const auto writeManifest = [&](const JSONValue& manifest) {
        return manifest.isObject() && appendObjectSplicing(manifest.asObject(), pagesKey, writeHeaders, out);
    };
    if (!encoded.isObject() || !appendObjectSplicing(encoded.asObject(), manifestKey, writeManifest, out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace corvane
