#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/IndexedText.h"
#include "core/editing/EditRejection.h"
#include "core/yaml/Node.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class TextIndexing;

// Carries document edits into the deck text by changing only the lines they concern: new items
// and keys are spliced in as emitted lines, removed ones taken out with the comments they own,
// changed keys rewritten. Every other line, its comments, blank lines, quoting, layout and line
// ending included, stays byte for byte; lines the editor writes get the deck's line ending.
// A layout that such line surgery cannot change exactly is refused with a sentence naming its
// line, never approximated. A text without a final line break is edited as if it had one
// (FinalLineBreak).
class ConfigYAMLEditor {
public:
    // Why the edits could not be carried into the text.
    struct Failure {
        // An edit that does not fit the deck (a missing target, a destination of the wrong
        // kind, a field the item's table lacks or does not let the editor write), or text work
        // refused by the editor, the deck text index or the block emitter.
        std::variant<EditRejection, ConfigYAMLEditError> reason;

        bool operator==(const Failure&) const = default;

        const EditRejection* rejection() const { return std::get_if<EditRejection>(&reason); }
        const ConfigYAMLEditError* editError() const { return std::get_if<ConfigYAMLEditError>(&reason); }
        // The rejection's message, or the text error's description.
        std::string describe() const;
        // What a checked write answers: an edit rejection as it is; refused text work as
        // "check_failed" whose message ends with " Reason: " and the description.
        EditRejection asRejection() const;
    };

    // The text with the edits applied in order, each to the text the ones before it left.
    // `root` is the node tree parsed from `text`, so the first edit needs no parse; the texts
    // that later edits (and a move, without its item) work on are indexed by following the
    // index of the text before them (SplicingIndexing). No edits give the text back unchanged,
    // without reading it. The first failure ends the run and no part of the result is returned.
    std::expected<std::string, Failure> applying(const std::vector<ConfigDocumentEdit>& edits, std::string_view text,
                                                 const yaml::Node& root) const;
    // The same with those texts indexed by `indexing` (FullIndexing parses each anew: the
    // reference the followed indexes are checked against).
    std::expected<std::string, Failure> applying(const std::vector<ConfigDocumentEdit>& edits, std::string_view text,
                                                 const yaml::Node& root, TextIndexing& indexing) const;

    // The same in place, on a text that ends with a line break and is indexed already: each
    // changed text is indexed by `indexing` into `text`, which ends as the edited text with
    // its index. True when the edits changed the text. On a failure `text` holds whatever
    // text the edits had made by then; whatever `indexing` throws besides ConfigYAMLEditError
    // passes on.
    std::expected<bool, Failure> applying(const std::vector<ConfigDocumentEdit>& edits, IndexedText& text,
                                          TextIndexing& indexing) const;
};

}  // namespace corvane
