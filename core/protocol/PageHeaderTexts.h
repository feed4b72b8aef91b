#pragma once

#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct Config;

// The JSON texts of a deck's page headers, kept from one manifest to the next. A deck made
// from the one before shares every page it left alone, and a header is made of its page
// alone, so a shared page's header is the text it was: an answer that carries the whole
// manifest writes only the headers of the pages that changed. The pages are held while their
// texts are kept, so an address names the same page for as long.
class PageHeaderTexts {
public:
    using Texts = std::vector<std::shared_ptr<const std::string>>;

    // The texts of `manifest`'s page headers, in order, where `manifest` is `deck`'s manifest;
    // none when a header cannot be written as JSON (a number that is not finite).
    std::optional<Texts> of(const Config& deck, const ConfigManifest& manifest);

private:
    ConfigPages pages_;
    Texts texts_;
};

}  // namespace corvane
