#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/DeckIds.h"
#include "core/deckedit/IndexedText.h"
#include "core/model/Config.h"
#include "core/yaml/Node.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// The deck that a checked write keeps between edits: the deck file's text, its index, the
// deck decoded from it and the ids of its items. Edits are carried into the text as the
// structural editor always does, but what follows them costs what they change: the index
// follows each changed text in place (ConfigYAMLIndex::splice), only the buttons around a change
// inside one buttons list (else the pages around it) are read and decoded again, and ids are
// counted again for the pages that changed only.
//
// Where that cannot follow the edits exactly (a text that holds aliases or does not end with a
// line break, a change outside the pages list, a layout the index refuses, pages that do not
// decode) it says so, and the caller edits and verifies the whole text instead; whatever it
// does give is what the whole text gives.
class KeptDeck {
public:
    // `root` is the node tree parsed from `text` and `deck` the deck decoded from it. Fails
    // with the index's refusal.
    static std::expected<KeptDeck, ConfigYAMLEditError> make(std::shared_ptr<const std::string> text,
                                                             const yaml::Node& root, Config deck);

    const std::string& text() const { return indexed_.text(); }
    const std::shared_ptr<const std::string>& sharedText() const { return indexed_.index.sharedText(); }
    const IndexedText& indexed() const { return indexed_; }
    // The deck the text decodes to, as of the last commit.
    const Config& deck() const { return deck_; }
    const DeckIds& ids() const { return ids_; }
    // The page of the kept deck that holds the only button with that id, as the index places
    // it; none where the deck holds no such button or more than one. While an edit is under way
    // the index is the edited text's, which may have moved it: a guess to check.
    std::optional<std::size_t> pageOfOnlyButton(std::string_view id) const;

    // Edits followed to their end: the deck the edited text decodes to, which shares every
    // page the edits left alone with the kept deck.
    struct Edit {
        Config deck;
    };
    // The edits left the text as it was.
    struct Unchanged {};
    // The edits reach where only the whole text can tell what they do.
    struct Unfollowed {};
    using Outcome = std::variant<Edit, Unchanged, ConfigYAMLEditor::Failure, Unfollowed>;

    // Told the text the last of the edits made as soon as it is made, before it is indexed
    // and decoded (which may still find that it cannot be followed).
    using EditedText = std::function<void(const std::shared_ptr<const std::string>& text)>;

    // Carries the edits into the kept text, in order. After an Edit the kept text and index are
    // the edited ones until commit() or restore(); after anything else they are as they were.
    Outcome edit(const std::vector<ConfigDocumentEdit>& edits, const EditedText& onEditedText = {});

    // Follows a text that someone else wrote in place of the kept one (an outside save) as the
    // edits' texts are followed: an Edit holds the deck the text decodes to, sharing every
    // page it left alone, and the kept text and index are the new ones until commit() or
    // restore(). Unchanged for the kept text itself; Unfollowed where only the whole text can
    // tell what it holds (a change outside the pages list, pages that do not decode, ...).
    Outcome follow(std::shared_ptr<const std::string> text);

    // Whether the edit's deck, with the groups injected, passes the id rules of validation
    // (DeckIds::passesIdRules).
    bool passesIdRules(const Edit& edit, const DeckIds::InjectedGroups& injected);

    // The text before the edit under way (the kept text when there is none).
    const std::shared_ptr<const std::string>& textBefore() const { return before_ ? before_ : sharedText(); }

    // Keeps the edit from now on.
    void commit(Edit edit);
    // Back to the text and index before the edit that was neither committed nor restored.
    void restore();
    // Whether the kept text could not be indexed again on a restore (it was before: this
    // does not happen); the deck must then be made anew.
    bool isLost() const { return lost_; }

private:
    KeptDeck(IndexedText indexed, Config deck);

    // Counts the ids of the edit's new pages in place of those it replaced, or back again.
    void countChangedPages(const Config& deck, bool forward);

    IndexedText indexed_;
    Config deck_;
    DeckIds ids_;
    // The text before the edit under way.
    std::shared_ptr<const std::string> before_;
    bool lost_ = false;
};

}  // namespace corvane
