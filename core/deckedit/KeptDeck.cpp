#include "core/deckedit/KeptDeck.h"

#include "core/codec/Coding.h"
#include "core/deckedit/TextIndexing.h"

#include <type_traits>
#include <unordered_set>
#include <utility>

namespace corvane {

namespace {

struct NotFollowable {};

// Follows each text from the index of the one before it, and keeps the pages of the deck that
// the text decodes to in step: only the pages or buttons the index read again are decoded.
class FollowingIndexing final : public TextIndexing {
public:
    // `lastText` is told the text of the last edit and gives back the text to follow.
    FollowingIndexing(ConfigPages pages, std::function<DeckText(DeckText)> lastText)
        : pages_(std::move(pages)), lastText_(std::move(lastText)) {}

    void reindex(IndexedText& indexed, DeckText text) override { follow(indexed, std::move(text)); }

    void reindexLast(IndexedText& indexed, DeckText text) override {
        follow(indexed, lastText_ ? lastText_(std::move(text)) : std::move(text));
    }

    void follow(IndexedText& indexed, DeckText text) {
        auto splice = indexed.index.splice(std::move(text));
        if (!splice) throw NotFollowable{};
        if (const auto* buttons = std::get_if<SplicedButtons>(&*splice)) {
            replaceButtons(*buttons);
        } else {
            replacePages(std::get<SplicedPages>(*splice));
        }
    }

    const ConfigPages& pages() const { return pages_; }

private:
    template <class Value>
    static Value decoded(const yaml::Node& node) {
        auto value = codec::decodeYAML<Value>(node);
        if (!value) throw NotFollowable{};
        return std::move(*value);
    }

    // `list` with the re-read values in place of those they replace.
    template <class List, class Value>
    static List withReplaced(const List& list, const SplicedButtons& splice) {
        const std::size_t first = splice.replaced.begin;
        const std::size_t end = splice.replaced.end;
        if (end > list.size()) throw NotFollowable{};
        List next;
        next.reserve(list.size() - (end - first) + splice.buttons.size());
        const auto keep = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if constexpr (std::is_same_v<List, PageEntries>) {
                    next.insertShared(next.end(), list, i);
                } else {
                    next.push_back(list[i]);
                }
            }
        };
        keep(0, first);
        for (const yaml::Node* node : splice.buttons) next.push_back(decoded<Value>(*node));
        keep(end, list.size());
        return next;
    }

    // The page with the re-read buttons in place of those they replace: its other entries and
    // every other page stay the ones the deck shares.
    void replaceButtons(const SplicedButtons& splice) {
        const std::size_t at = splice.page;
        // Read through const access only: a write would give these lists copies of shared values.
        const ConfigPages& pages = pages_;
        if (at >= pages.size()) throw NotFollowable{};
        const ConfigPage& kept = pages[at];

        ConfigPage page = kept;
        if (!splice.section) {
            page.buttons = withReplaced<PageEntries, ButtonItem>(kept.buttons, splice);
        } else {
            const std::size_t entry = *splice.section;
            if (entry >= kept.buttons.size() || !kept.buttons[entry].group()) throw NotFollowable{};
            ButtonGroup group = *kept.buttons[entry].group();
            group.buttons = withReplaced<std::vector<ButtonConfig>, ButtonConfig>(group.buttons, splice);
            PageEntries entries;
            entries.reserve(kept.buttons.size());
            for (std::size_t i = 0; i < kept.buttons.size(); ++i) {
                if (i == entry) {
                    entries.push_back(ButtonItem(std::move(group)));
                } else {
                    entries.insertShared(entries.end(), kept.buttons, i);
                }
            }
            page.buttons = std::move(entries);
        }
        if (page == kept) return;

        ConfigPages next;
        next.reserve(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i == at) {
                next.push_back(std::move(page));
            } else {
                next.insertShared(next.end(), pages_, i);
            }
        }
        pages_ = std::move(next);
    }

    // The re-read pages in place of those they replace; a page read again as it was stays the
    // one the deck shares.
    void replacePages(const SplicedPages& splice) {
        const std::size_t first = splice.replaced.begin;
        const std::size_t replaced = splice.replaced.size();
        // Read through const access only: a write would give this list copies of shared pages.
        const ConfigPages& pages = pages_;

        ConfigPages next;
        next.reserve(pages_.size() - replaced + splice.pages.size());
        for (std::size_t i = 0; i < first; ++i) next.insertShared(next.end(), pages_, i);
        for (std::size_t i = 0; i < splice.pages.size(); ++i) {
            ConfigPage page = decoded<ConfigPage>(*splice.pages[i]);
            if (i < replaced && page == pages[first + i]) {
                next.insertShared(next.end(), pages_, first + i);
            } else {
                next.push_back(std::move(page));
            }
        }
        for (std::size_t i = first + replaced; i < pages_.size(); ++i) next.insertShared(next.end(), pages_, i);
        pages_ = std::move(next);
    }

    ConfigPages pages_;
    std::function<DeckText(DeckText)> lastText_;
};

}  // namespace

KeptDeck::KeptDeck(IndexedText indexed, Config deck)
    : indexed_(std::move(indexed)), deck_(std::move(deck)), ids_(deck_.pages) {}

std::expected<KeptDeck, ConfigYAMLEditError> KeptDeck::make(std::shared_ptr<const std::string> text,
                                                            const yaml::Node& root, Config deck) {
    auto index = ConfigYAMLIndex::build(std::move(text), root);
    if (!index) return std::unexpected(std::move(index.error()));
    return make(std::move(*index), std::move(deck));
}

KeptDeck KeptDeck::make(ConfigYAMLIndex index, Config deck) {
    return KeptDeck(IndexedText(std::move(index)), std::move(deck));
}

KeptDeck::Outcome KeptDeck::edit(const std::vector<ConfigDocumentEdit>& edits) { return editing(edits, {}); }

KeptDeck::Outcome KeptDeck::edit(const std::vector<ConfigDocumentEdit>& edits, const EditedDeckText& onEditedText) {
    return editing(edits, [&](DeckText text) {
        if (onEditedText) onEditedText(text);
        return text;
    });
}

KeptDeck::Outcome KeptDeck::edit(const std::vector<ConfigDocumentEdit>& edits, const EditedText& onEditedText) {
    return editing(edits, [&](DeckText text) {
        if (!onEditedText) return text;
        // Followed joined: the kept text is then the one buffer that the string told is.
        DeckText joined = text.joined();
        onEditedText(strings_.of(joined));
        return joined;
    });
}

KeptDeck::Outcome KeptDeck::editing(const std::vector<ConfigDocumentEdit>& edits,
                                    const std::function<DeckText(DeckText)>& lastText) {
    // A text without a final line break is edited with one added (FinalLineBreak), which only
    // the whole text can do.
    if (deckText().empty() || deckText().back() != '\n') return Unfollowed{};
    before_ = deckText();
    strings_.keepOnly(deckText(), deckText());
    FollowingIndexing indexing(deck_.pages, lastText);
    Outcome outcome = Unfollowed{};
    try {
        auto edited = ConfigYAMLEditor().applying(edits, indexed_, indexing);
        if (!edited) {
            outcome = std::move(edited.error());
        } else if (!*edited) {
            outcome = Unchanged{};
        } else {
            Config deck = deck_;
            deck.pages = indexing.pages();
            return Edit{std::move(deck)};
        }
    } catch (const NotFollowable&) {
        outcome = Unfollowed{};
    }
    restore();
    return outcome;
}

KeptDeck::Outcome KeptDeck::follow(std::shared_ptr<const std::string> text) {
    if (text->size() > DeckText::maxSize) return Unfollowed{};
    return follow(DeckText(std::move(text)));
}

KeptDeck::Outcome KeptDeck::follow(DeckText text) {
    if (text == deckText()) return Unchanged{};
    // As for edits, only texts that end with a line break are followed.
    if (deckText().empty() || deckText().back() != '\n' || text.empty() || text.back() != '\n') {
        return Unfollowed{};
    }
    before_ = deckText();
    FollowingIndexing indexing(deck_.pages, {});
    try {
        indexing.follow(indexed_, std::move(text));
        Config deck = deck_;
        deck.pages = indexing.pages();
        return Edit{std::move(deck)};
    } catch (const NotFollowable&) {
    }
    restore();
    return Unfollowed{};
}

void KeptDeck::restore() {
    if (!before_) return;
    const DeckText before = std::move(*before_);
    before_.reset();
    strings_.keepOnly(before, before);
    if (deckText().isSameAs(before)) return;
    if (indexed_.index.splice(before)) return;
    auto made = IndexedText::make(before);
    if (made) {
        indexed_ = std::move(*made);
    } else {
        lost_ = true;
    }
}

std::optional<DeckText> KeptDeck::textToJoin() const {
    if (before_ || deckText().pieceCount() < DeckText::joinFrom) return std::nullopt;
    return deckText();
}

bool KeptDeck::adoptJoined(const DeckText::Joined& joined) {
    if (before_ || !indexed_.index.adoptJoined(joined)) return false;
    strings_.keepOnly(deckText(), deckText());
    return true;
}

const std::shared_ptr<const std::string>& KeptDeck::OneStrings::of(const DeckText& text) const {
    for (const auto& made : made_) {
        if (made->text.isSameAs(text)) return made->string;
    }
    std::shared_ptr<const std::string> string = text.wholeBuffer();
    if (!string) string = text.joined().wholeBuffer();
    made_.push_back(std::make_unique<const Made>(Made{text, std::move(string)}));
    return made_.back()->string;
}

void KeptDeck::OneStrings::keepOnly(const DeckText& text, const DeckText& before) {
    std::erase_if(made_, [&](const auto& made) { return !made->text.isSameAs(text) && !made->text.isSameAs(before); });
}

std::optional<std::size_t> KeptDeck::pageOfOnlyButton(std::string_view id) const {
    if (ids_.buttonsWithId(id) != 1) return std::nullopt;
    const ConfigYAMLIndex& index = indexed_.index;
    const ConfigYAMLIndex::Item* item = index.item(EditItemKind::button, id);
    if (item && item->parent.kind == ConfigYAMLIndex::Parent::Kind::section) {
        item = index.item(EditItemKind::section, item->parent.id);
    }
    if (!item || item->parent.kind != ConfigYAMLIndex::Parent::Kind::page) return std::nullopt;
    const ConfigYAMLIndex::Item* page = index.item(EditItemKind::page, item->parent.id);
    if (!page) return std::nullopt;
    return static_cast<std::size_t>(page->index);
}

void KeptDeck::countChangedPages(const Config& deck, bool forward) {
    const ConfigPages& kept = deck_.pages;
    const ConfigPages& edited = deck.pages;
    // An edit changes a few pages and shares the others in their order: the pages both lists
    // hold at the same places at their starts and ends are left out before the rest is matched.
    std::size_t first = 0;
    while (first < kept.size() && first < edited.size() && &kept[first] == &edited[first]) ++first;
    std::size_t last = 0;
    while (last < kept.size() - first && last < edited.size() - first &&
           &kept[kept.size() - 1 - last] == &edited[edited.size() - 1 - last]) {
        ++last;
    }
    std::unordered_set<const ConfigPage*> before;
    for (std::size_t i = first; i < kept.size() - last; ++i) before.insert(&kept[i]);
    std::unordered_set<const ConfigPage*> after;
    for (std::size_t i = first; i < edited.size() - last; ++i) after.insert(&edited[i]);
    for (std::size_t i = first; i < kept.size() - last; ++i) {
        if (after.contains(&kept[i])) continue;
        if (forward) ids_.remove(kept[i]);
        else ids_.add(kept[i]);
    }
    for (std::size_t i = first; i < edited.size() - last; ++i) {
        if (before.contains(&edited[i])) continue;
        if (forward) ids_.add(edited[i]);
        else ids_.remove(edited[i]);
    }
}

bool KeptDeck::passesIdRules(const Edit& edit, const DeckIds::InjectedGroups& injected) {
    countChangedPages(edit.deck, true);
    const bool passes = ids_.passesIdRules(edit.deck, injected);
    countChangedPages(edit.deck, false);
    return passes;
}

void KeptDeck::commit(Edit edit) {
    countChangedPages(edit.deck, true);
    deck_ = std::move(edit.deck);
    before_.reset();
    strings_.keepOnly(deckText(), deckText());
}

}  // namespace corvane
