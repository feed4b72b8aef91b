#pragma once

#include "core/codec/EnumCoding.h"
#include "core/model/SectionType.h"

#include <initializer_list>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

// Which live rows (Dock, tabs, VS Code, Spaces) a page shows: one switch for all rows the
// deck enables, or a list of row kinds. Written in the deck as a boolean or a list of texts.
class PageChrome {
public:
    using Rows = std::vector<SectionType>;

    // `flag`: true shows every live row the deck enables, false none.
    PageChrome(bool flag = false) : value_(flag) {}  // NOLINT(google-explicit-constructor)
    // `rows`: exactly the listed live rows; `buttons` is not a row and is refused.
    PageChrome(std::initializer_list<SectionType> rows);  // NOLINT(google-explicit-constructor)
    static PageChrome fromRows(Rows rows);

    bool isFlag() const { return std::holds_alternative<bool>(value_); }
    // The flag's value; only for a flag.
    bool flag() const { return std::get<bool>(value_); }
    // The listed rows in stored order; only for a list.
    const Rows& listedRows() const { return std::get<Rows>(value_); }

    // A flag's value; for a list, whether it names any row.
    bool showsAnyRow() const;
    // Whether the chrome shows that row; `buttons` never is a chrome row.
    bool shows(SectionType section) const;
    // The kinds of `order` that are enabled and shown, in the order's order (a kind listed
    // twice there comes out twice); never `buttons`.
    std::vector<SectionType> rows(const std::vector<SectionType>& order, const std::set<SectionType>& enabled) const;

    bool operator==(const PageChrome&) const = default;

    // The description of the failure when a chrome list names something else than a live row.
    static std::string invalidRowDescription(std::string_view found);

private:
    explicit PageChrome(Rows rows) : value_(std::move(rows)) {}

    std::variant<bool, Rows> value_;
};

template <>
struct codec::ValueCoder<PageChrome> {
    template <class Source>
    static PageChrome decode(const Source& source, DecodeContext& context) {
        if (!source.isSequence()) return PageChrome(decodeFlag(source, context));
        auto texts = ValueCoder<std::vector<std::string>>::decode(source, context);
        PageChrome::Rows rows;
        rows.reserve(texts.size());
        for (const std::string& text : texts) {
            auto section = liveRow(text);
            if (!section) context.dataCorrupted(PageChrome::invalidRowDescription(text));
            rows.push_back(*section);
        }
        return PageChrome::fromRows(std::move(rows));
    }

    static JSONValue encode(const PageChrome& chrome) {
        if (chrome.isFlag()) return JSONValue(chrome.flag());
        return ValueCoder<PageChrome::Rows>::encode(chrome.listedRows());
    }

private:
    // A value that is neither a list nor a flag fails as a list would: the flag's own failure
    // is not the interesting one.
    template <class Source>
    static bool decodeFlag(const Source& source, DecodeContext& context) {
        try {
            return source.readBool(context);
        } catch (const DecodeFailure&) {
            source.requireSequence(context);
            throw;
        }
    }

    static std::optional<SectionType> liveRow(std::string_view text) {
        auto section = enumFromRawText<SectionType>(text);
        if (section == SectionType::buttons) return std::nullopt;
        return section;
    }
};

}  // namespace corvane
