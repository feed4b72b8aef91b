#pragma once

#include "core/deckedit/IndexedText.h"
#include "core/yaml/Document.h"
#include "core/yaml/Node.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A deck text that does not end with a line break (many editors save so) is edited as if it
// had one. Otherwise a text block (literal or folded scalar) written at the end would lose the
// line break its value ends with, and one that ended the text would gain a line break once
// anything followed it. So the editor works on the text with the deck's line ending added and
// takes it off again afterwards, unless a text block that now ends the text needs it.
//
// The value of a text block that ends such a text has no final line break, which its marker
// ("|", ">") would give it once a break follows. It is marked to strip its breaks ("|-") first,
// and gets its own marker back when it still ends the text after the edits.
class FinalLineBreak {
public:
    // Nothing when the text ends with a line feed or is empty. Refused (unsupportedLayout,
    // thrown) when the text block that ends the text cannot keep its value with a line break
    // after it.
    static std::optional<FinalLineBreak> missingFrom(std::string_view text, const yaml::Node& root);

    // The text with its line break, indexed; `root` (parsed from the text as it came) serves
    // unless a text block had to be marked. Throws the index's errors.
    IndexedText indexed(const yaml::Node& root) const;

    // The edited text without the added line break, and with the text block's own marker when
    // it still ends the text; the break stays where a text block that ends the text needs it.
    std::string restored(std::string edited) const;

private:
    FinalLineBreak(std::string terminated, std::string lineBreak, std::size_t tailStart, std::string_view original);

    std::string terminated_;
    std::string lineBreak_;
    // Where the original text's last line, or the header line of the text block that ends it,
    // starts: the part that is given back when the edits left it at the end.
    std::size_t tailStart_;
    std::string originalTail_;
    // The terminated text's own tree, when it differs from the original beyond its line break.
    yaml::DocumentPtr document_;
};

}  // namespace corvane
