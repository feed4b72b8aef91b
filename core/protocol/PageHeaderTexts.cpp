/*
 * Writes a manifest's page headers as JSON texts, reusing the kept text wherever the new deck
 * shares the page at the same index.
 */
#include "core/protocol/PageHeaderTexts.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"

#include <utility>

namespace corvane {

std::optional<PageHeaderTexts::Texts> PageHeaderTexts::of(const Config& deck, const ConfigManifest& manifest) {
    const ConfigPages& pages = deck.pages;
    if (manifest.pages.size() != pages.size()) return std::nullopt;
    Texts texts;
    texts.reserve(pages.size());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index < pages_.size() && pages.sharesElement(index, pages_)) {
            texts.push_back(texts_[index]);
            continue;
        }
        auto text = toJSONText(codec::encodeJSON(manifest.pages[index]));
        if (!text) return std::nullopt;
        texts.push_back(std::make_shared<const std::string>(std::move(*text)));
    }
    // Reached only once every header has its text; an early return leaves the previous pages and
    // texts still matching index by index.
    pages_ = deck.pages;
    texts_ = texts;
    return texts;
}

}  // namespace corvane
