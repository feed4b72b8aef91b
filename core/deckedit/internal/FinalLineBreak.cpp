#include "core/deckedit/internal/FinalLineBreak.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/yaml/Parser.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// The node written last in the text.
const yaml::Node& lastWritten(const yaml::Node& root) {
    const yaml::Node* node = &root;
    while (true) {
        if (node->isMapping() && !node->writtenPairs().empty()) {
            node = node->writtenPairs().back().value;
        } else if (node->isSequence() && !node->items().empty()) {
            node = node->items().back();
        } else {
            return *node;
        }
    }
}

bool isTextBlock(const yaml::Node& node) {
    return node.isScalar() &&
           (node.scalarStyle() == yaml::ScalarStyle::Literal || node.scalarStyle() == yaml::ScalarStyle::Folded);
}

// A text block whose value ends with a line break: the final line break of the text is part of
// its value when it ends the text.
bool isBrokenTextBlock(const yaml::Node& node) { return isTextBlock(node) && node.scalar().ends_with('\n'); }

// The block's header with the strip marker "-": after its "|" or ">", in place of a keep marker
// "+". None when it strips already, or when the header cannot be read.
std::optional<std::string> stripping(std::string_view text, const yaml::Node& block) {
    std::size_t at = block.start().offset;
    // Past the anchor and tag the block may start with.
    while (at < text.size() && (text[at] == '&' || text[at] == '!')) {
        at = std::min(text.find_first_of(" \t\r\n", at), text.size());
        at = std::min(text.find_first_not_of(" \t", at), text.size());
    }
    if (at >= text.size() || (text[at] != '|' && text[at] != '>')) return std::nullopt;
    const std::size_t headerEnd = std::min(text.find_first_not_of("+-0123456789", at + 1), text.size());
    const std::string_view header = text.substr(at + 1, headerEnd - at - 1);
    if (header.find('-') != std::string_view::npos) return std::nullopt;
    std::string marked(text);
    if (const std::size_t keep = header.find('+'); keep != std::string_view::npos) {
        marked[at + 1 + keep] = '-';
    } else {
        marked.insert(at + 1, 1, '-');
    }
    return marked;
}

std::size_t lineStart(std::string_view text, std::size_t offset) {
    const std::size_t lineFeed = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    return lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
}

}  // namespace

FinalLineBreak::FinalLineBreak(std::string terminated, std::string lineBreak, std::size_t tailStart,
                               std::string_view original)
    : terminated_(std::move(terminated)),
      lineBreak_(std::move(lineBreak)),
      tailStart_(tailStart),
      originalTail_(original.substr(tailStart)) {}

std::optional<FinalLineBreak> FinalLineBreak::missingFrom(std::string_view text, const yaml::Node& root) {
    if (text.empty() || text.ends_with('\n')) return std::nullopt;
    // The deck's line ending, as the first of at least two lines decides it.
    const std::size_t firstLineFeed = text.find('\n');
    const bool isCRLF = firstLineFeed != std::string_view::npos && firstLineFeed > 0 && text[firstLineFeed - 1] == '\r';
    std::string lineBreak = isCRLF && !text.ends_with('\r') ? "\r\n" : "\n";

    const yaml::Node& last = lastWritten(root);
    if (!isTextBlock(last)) {
        std::string terminated = std::string(text) + lineBreak;
        return FinalLineBreak(std::move(terminated), std::move(lineBreak), lineStart(text, text.size()), text);
    }

    // A text block ends the text: its value must read the same with the break after it. One
    // whose value has no final line break runs to the end of the text.
    const std::size_t headerStart = lineStart(text, last.start().offset);
    const bool runsToTheEnd = !last.scalar().empty() && !last.scalar().ends_with('\n');
    std::string terminated =
        (runsToTheEnd ? stripping(text, last).value_or(std::string(text)) : std::string(text)) + lineBreak;
    auto document = yaml::parse(terminated);
    if (!document || !isTextBlock(lastWritten((*document)->root())) ||
        lastWritten((*document)->root()).scalar() != last.scalar()) {
        const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(headerStart), '\n');
        throw ConfigYAMLEditError::unsupportedLayout("The text block at line " + std::to_string(line + 1) +
                                                     " ends buttons.yaml without a line break; end the file with "
                                                     "a line break on your computer to edit the deck.");
    }
    FinalLineBreak missing(std::move(terminated), std::move(lineBreak), headerStart, text);
    missing.document_ = std::move(*document);
    return missing;
}

IndexedText FinalLineBreak::indexed(const yaml::Node& root) const {
    auto indexed = IndexedText::make(terminated_, document_ ? document_->root() : root);
    if (!indexed) throw std::move(indexed.error());
    return std::move(*indexed);
}

std::string FinalLineBreak::restored(std::string edited) const {
    if (!edited.ends_with(lineBreak_)) return edited;
    // Without a text block the break only ends the last line; the tail is that line.
    if (edited.find_first_of("|>") == std::string::npos) {
        edited.resize(edited.size() - lineBreak_.size());
        return edited;
    }
    const auto document = yaml::parse(edited);
    if (!document) return edited;  // kept as it is: the checked write reports it
    const yaml::Node& last = lastWritten((*document)->root());
    // The text block that ended the text ends it still: its own marker back, its break off. The
    // same bytes at the end are not enough: the lines of another text block can end with them.
    const std::string_view terminatedTail = std::string_view(terminated_).substr(tailStart_);
    if (document_ && edited.ends_with(terminatedTail) && isTextBlock(last)) {
        const std::size_t tailAt = edited.size() - terminatedTail.size();
        if ((tailAt == 0 || edited[tailAt - 1] == '\n') && last.start().offset >= tailAt) {
            edited.replace(tailAt, terminatedTail.size(), originalTail_);
            return edited;
        }
    }
    // A text block that ends the text now keeps the break its value ends with.
    if (isBrokenTextBlock(last)) return edited;
    edited.resize(edited.size() - lineBreak_.size());
    return edited;
}

}  // namespace corvane
