#include "core/model/PageFlattening.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace corvane {

struct LabelCollator::Impl {
    // Null only when ICU could not build any collation; labels then compare by their bytes
    // with ASCII letters case-folded.
    std::unique_ptr<icu::Collator> collator;
};

namespace {

// The C and POSIX locales (LANG=C.UTF-8, or LC_ALL=C, as on servers and in CI) reach ICU as
// en_US_POSIX, whose collation puts every capital letter before every small one; labels are
// then sorted by the root collation, which every language's collation starts from.
icu::Locale collationLocale(const icu::Locale& locale) {
    const std::string_view language = locale.getLanguage();
    const std::string_view variant = locale.getVariant();
    if (variant == "POSIX" || language == "c" || language == "posix") return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(collationLocale(locale), status));
    if (U_FAILURE(status)) return nullptr;
    // Secondary strength: base letters and accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

icu::StringPiece piece(std::string_view text) {
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

bool asciiFoldedLess(std::string_view a, std::string_view b) {
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

LabelCollator::LabelCollator(const std::string& locale)
    : impl_(std::make_unique<Impl>(Impl{makeCollator(icu::Locale(locale.c_str()))})) {}

LabelCollator::~LabelCollator() = default;

const LabelCollator& LabelCollator::current() {
    static const LabelCollator shared(icu::Locale::getDefault().getName());
    return shared;
}

bool LabelCollator::ascending(std::string_view a, std::string_view b) const {
    if (!impl_->collator) return asciiFoldedLess(a, b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = impl_->collator->compareUTF8(piece(a), piece(b), status);
    if (U_FAILURE(status)) return asciiFoldedLess(a, b);
    return result == UCOL_LESS;
}

namespace PageFlattening {

bool sortsByLabel(const ButtonGroup& group, const std::optional<std::string>& pageSortOrder) {
    return (group.sortOrder ? group.sortOrder : pageSortOrder) == alphaSortOrder;
}

ButtonConfig stamped(const ButtonGroup& group, const ButtonConfig& member) {
    ButtonConfig copy = member;
    copy.groupId = group.id;
    copy.groupColor = group.color;
    return copy;
}

void appendStampedMembers(const ButtonGroup& group, Members members, std::vector<ButtonConfig>& out) {
    for (const ButtonConfig& member : group.buttons) {
        if (members == Members::shownOnly && !member.isVisible()) continue;
        out.push_back(stamped(group, member));
    }
}

std::vector<ButtonConfig> stampedMembers(const ButtonGroup& group, const std::optional<std::string>& pageSortOrder,
                                         Members members, const LabelCollator& collator) {
    std::vector<ButtonConfig> stamped;
    stamped.reserve(group.buttons.size());
    appendStampedMembers(group, members, stamped);
    if (sortsByLabel(group, pageSortOrder)) {
        std::ranges::stable_sort(stamped, [&](const ButtonConfig& a, const ButtonConfig& b) {
            return collator.ascending(a.label, b.label);
        });
    }
    return stamped;
}

}  // namespace PageFlattening

}  // namespace corvane
