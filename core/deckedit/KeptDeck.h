#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/DeckIds.h"
#include "core/deckedit/DeckText.h"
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
//
// The text is kept in pieces (DeckText): an edit's text shares every line it left alone with
// the text before, so neither the edit nor its write copies them (deckText(), and the
// callback of edit() that takes a DeckText). After many edits the pieces are joined again off
// the edit's road (textToJoin(), adoptJoined()). The text in one string (text(), sharedText(),
// textBefore(), the callback that takes a string) is the costly way: a text in pieces is copied
// whole for it.
class KeptDeck {
public:
    // `root` is the node tree parsed from `text` and `deck` the deck decoded from it. Fails
    // with the index's refusal.
    static std::expected<KeptDeck, ConfigYAMLEditError> make(std::shared_ptr<const std::string> text,
                                                             const yaml::Node& root, Config deck);
    // The same from the text's index, built on its own (ConfigYAMLIndex::build(text, root)):
    // the index reads only the node tree and the text, so one thread can build it while another
    // decodes the deck from the same tree.
    static KeptDeck make(ConfigYAMLIndex index, Config deck);

    // The kept text, in pieces: what a writer writes (DeckText::pieces) and compares a file with.
    const DeckText& deckText() const { return indexed_.text(); }
    // The text before the edit under way (the kept text when there is none), in pieces.
    const DeckText& deckTextBefore() const { return before_ ? *before_ : deckText(); }

    // The kept text and the one before the edit under way in one string each. The costly way:
    // a text in pieces is copied whole on the first call (and that string kept while the text
    // is kept); a text that is one buffer whole (as loaded, or joined) is that buffer.
    const std::string& text() const { return *sharedText(); }
    const std::shared_ptr<const std::string>& sharedText() const { return strings_.of(deckText()); }
    const std::shared_ptr<const std::string>& textBefore() const { return strings_.of(deckTextBefore()); }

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
    // and decoded (which may still find that it cannot be followed): in pieces, which share
    // what the edits left alone with the kept text.
    using EditedDeckText = std::function<void(const DeckText& text)>;
    // The same in one string, the costly way: the edited text is joined whole (and then kept
    // joined, in one buffer, which that string is).
    using EditedText = std::function<void(const std::shared_ptr<const std::string>& text)>;

    // Carries the edits into the kept text, in order. After an Edit the kept text and index are
    // the edited ones until commit() or restore(); after anything else they are as they were.
    Outcome edit(const std::vector<ConfigDocumentEdit>& edits);
    Outcome edit(const std::vector<ConfigDocumentEdit>& edits, const EditedDeckText& onEditedText);
    Outcome edit(const std::vector<ConfigDocumentEdit>& edits, const EditedText& onEditedText);

    // Follows a text that someone else wrote in place of the kept one (an outside save) as the
    // edits' texts are followed: an Edit holds the deck the text decodes to, sharing every
    // page it left alone, and the kept text and index are the new ones until commit() or
    // restore(). Unchanged for the kept text itself; Unfollowed where only the whole text can
    // tell what it holds (a change outside the pages list, pages that do not decode, ...).
    Outcome follow(DeckText text);
    Outcome follow(std::shared_ptr<const std::string> text);

    // Whether the edit's deck, with the groups injected, passes the id rules of validation
    // (DeckIds::passesIdRules).
    bool passesIdRules(const Edit& edit, const DeckIds::InjectedGroups& injected);

    // Keeps the edit from now on.
    void commit(Edit edit);
    // Back to the text and index before the edit that was neither committed nor restored.
    void restore();
    // Whether the kept text could not be indexed again on a restore (it was before: this
    // does not happen); the deck must then be made anew.
    bool isLost() const { return lost_; }

    // Edits leave the kept text in more pieces each. Once they are DeckText::joinFrom or more,
    // and no edit is under way, this is the kept text, to join on any thread
    // (DeckText::joining) and hand to adoptJoined(); none otherwise.
    std::optional<DeckText> textToJoin() const;
    // Keeps the joined text in place of the kept text, the same bytes in one piece, where the
    // kept text is still the one it was joined from and no edit is under way. False, and
    // nothing changes, otherwise.
    bool adoptJoined(const DeckText::Joined& joined);

private:
    // The kept text and the text before the edit under way in one string each, made when asked
    // for (text(), textBefore()) and kept while their texts are.
    class OneStrings {
    public:
        const std::shared_ptr<const std::string>& of(const DeckText& text) const;
        // Lets go of the strings of texts other than these.
        void keepOnly(const DeckText& text, const DeckText& before);

    private:
        struct Made {
            DeckText text;
            std::shared_ptr<const std::string> string;
        };
        // Each where it was made: a caller may hold a reference to one while asking for another.
        mutable std::vector<std::unique_ptr<const Made>> made_;
    };

    KeptDeck(IndexedText indexed, Config deck);

    // Carries the edits into the kept text; the text of the last edit is followed as
    // `lastText` gives it back.
    Outcome editing(const std::vector<ConfigDocumentEdit>& edits, const std::function<DeckText(DeckText)>& lastText);

    // Counts the ids of the edit's new pages in place of those it replaced, or back again.
    void countChangedPages(const Config& deck, bool forward);

    IndexedText indexed_;
    Config deck_;
    DeckIds ids_;
    // The text before the edit under way.
    std::optional<DeckText> before_;
    OneStrings strings_;
    bool lost_ = false;
};

}  // namespace corvane
