/*
 * Refuses edits that set values owned by the host or that give a page or button conflicting
 * references. The host-derived check descends from an item through page and section to single
 * buttons and passes the first refusal back up. The beacon checks work in two stages:
 * `isScannableBeaconID` judges the form of an ID, and `scannedBeaconID` brings it to one spelling
 * so that triggers can be compared. The functions only read their arguments and keep no state
 * between calls.
 */
#include "core/editing/IdentityRules.h"

#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <map>
#include <ranges>

namespace corvane::IdentityRules {
namespace {

// Full Unicode case mapping of the root locale.
std::string lowercased(std::string_view text) {
    // The root locale keeps the result independent of the machine's language; Turkish rules, for
    // example, would turn "I" into a dotless letter.
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    return unicode.toUTF8String(out);
}

std::string uppercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    return unicode.toUTF8String(out);
}

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// An empty text passes, so callers have to test the length themselves.
bool isHexRun(std::string_view text) { return std::ranges::all_of(text, isHexDigit); }

// The pieces are views into `text` and must not outlive it. Neighbouring hyphens give an empty
// piece ("a--b" gives three), and an empty text gives no piece at all.
std::vector<std::string_view> splitAtHyphens(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (auto piece : std::views::split(text, '-')) pieces.emplace_back(piece.begin(), piece.end());
    return pieces;
}

Check refuse(EditRejection rejection) { return std::unexpected(std::move(rejection)); }

// Keeps the `invalidValue` code but carries a message of its own, for refusals where naming the
// field's label would not tell the user which trigger or step is meant.
EditRejection invalidValueWithText(std::string message, const std::string& targetId) {
    return EditRejection{EditRejection::Code::invalidValue, std::move(message), targetId};
}

// The first host-derived button field that counts, by key.
std::optional<std::string_view> firstHostDerivedKey(const ButtonConfig& button) {
    // The order of the tests decides which field is named: a button with both a `groupId` and
    // host-derived metadata is refused for `groupId`.
    if (button.appIconData) return "appIconData";
    if (button.groupId) return "groupId";
    if (button.groupColor) return "groupColor";
    if (button.hasChildren) return "hasChildren";
    if (button.providerActions) return "providerActions";
    if (button.detailFields) return "detailFields";
    // Metadata may also hold the user's own names, so it counts only when at least one of its keys
    // is reserved for the host.
    if (button.metadata && std::ranges::any_of(*button.metadata, [](const auto& entry) {
            return ButtonFieldDescriptors::isHostDerivedMetadataKey(entry.first);
        })) {
        return "metadata";
    }
    return std::nullopt;
}

std::optional<std::string_view> firstHostDerivedKey(const ButtonGroup& section) {
    if (section.provider) return "provider";
    if (section.hasMore) return "hasMore";
    if (section.totalCount) return "totalCount";
    return std::nullopt;
}

// A page without a label is named by its id, so the message still points at a page.
std::string quotedPageName(const ConfigPage& page) { return "\u201C" + page.label.value_or(page.id) + "\u201D"; }

}  // namespace

// Falls back to the key itself, so a refusal can name the field even when the table doesn't list
// it.
std::string label(std::string_view key, const std::vector<FieldDescriptor>& descriptors) {
    auto found = std::ranges::find(descriptors, key, &FieldDescriptor::key);
    return found == descriptors.end() ? std::string(key) : found->label;
}

Check refuseHostDerivedValues(const ButtonConfig& button) {
    auto key = firstHostDerivedKey(button);
    if (!key) return {};
    // The field table depends on the button's action, so the label is looked up in the table for
    // the action this button resolves to.
    const auto& descriptors = ButtonFieldDescriptors::fields(button.resolvedAction());
    return refuse(EditRejection::readOnlyField(label(*key, descriptors), button.id));
}

Check refuseHostDerivedValues(const ButtonGroup& section) {
    if (auto key = firstHostDerivedKey(section)) {
        return refuse(EditRejection::readOnlyField(label(*key, SectionFieldDescriptors::fields()), section.id));
    }
    // The section's own fields were tested first. A refusal found here carries the button's id,
    // not the section's, so it points at the item that has to change.
    for (const ButtonConfig& button : section.buttons) {
        if (auto check = refuseHostDerivedValues(button); !check) return check;
    }
    return {};
}

Check refuseHostDerivedValues(const ConfigPage& page) {
    if (page.transcriptions) {
        return refuse(EditRejection::readOnlyField(label("transcriptions", PageFieldDescriptors::fields()), page.id));
    }
    for (const ButtonItem& entry : page.buttons) {
        // An entry without a group is taken to be a button and dereferenced unchecked, so an entry
        // must hold one of the two.
        auto check = entry.group() ? refuseHostDerivedValues(*entry.group()) : refuseHostDerivedValues(*entry.button());
        if (!check) return check;
    }
    return {};
}

Check refuseHostDerivedValues(const EditItem& item) {
    // Overload resolution picks the check for the record held, so a new alternative in `EditItem`
    // needs its own overload to compile.
    return std::visit([](const auto& record) { return refuseHostDerivedValues(record); }, item.value);
}

Check refuseReservedMetadataNames(const EditFieldValue& value, const FieldDescriptor& descriptor,
                                  const std::string& targetId) {
    // Other fields pass, and so does a metadata value that isn't a map, since it holds no names to
    // test.
    const EditFieldValue::StringMap* names = value.asMap();
    if (descriptor.key != "metadata" || names == nullptr) return {};
    // The map holds its names in ascending order already.
    for (const auto& [name, _] : *names) {
        if (ButtonFieldDescriptors::isHostDerivedMetadataKey(name)) {
            return refuse(EditRejection::reservedMetadataName(name, targetId));
        }
    }
    return {};
}

// Accepts "host" in any letter case, a run of 4 or 8 hex digits, or a hyphenated UUID. "180F"
// passes as a single piece of 4 digits; "180" fails on length, and so do 32 digits without
// hyphens.
bool isScannableBeaconID(std::string_view id) {
    if (lowercased(id) == "host") return true;
    auto pieces = splitAtHyphens(id);
    if (pieces.size() == 1) return (id.size() == 4 || id.size() == 8) && isHexRun(id);
    static constexpr std::array<std::size_t, 5> uuidGroups = {8, 4, 4, 4, 12};
    // Equal counts also keep the index into `uuidGroups` within bounds in the loop below. An empty
    // id has no pieces and ends here.
    if (pieces.size() != uuidGroups.size()) return false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].size() != uuidGroups[i] || !isHexRun(pieces[i])) return false;
    }
    return true;
}

// Gives the key by which beacons are compared: "180f" and "180F" both become "180F". "host" in any
// case becomes the host's service UUID, which equals a trigger that spells out that UUID only if
// the constant is written in upper case. The form of the ID isn't tested here.
std::optional<std::string> scannedBeaconID(const Trigger& trigger) {
    if (trigger.type != "beacon" || !trigger.match) return std::nullopt;
    if (lowercased(*trigger.match) == "host") return std::string(hostBeaconServiceUUID);
    return uppercased(*trigger.match);
}

Check refuseUnscannableBeacon(const std::optional<std::vector<Trigger>>& triggers, const std::string& targetId) {
    if (!triggers) return {};
    for (std::size_t index = 0; index < triggers->size(); ++index) {
        const Trigger& trigger = (*triggers)[index];
        // Triggers of other types pass, and so does a beacon trigger that has no ID yet.
        if (trigger.type != "beacon" || !trigger.match || isScannableBeaconID(*trigger.match)) continue;
        // The message counts triggers from 1, so index 0 is "Trigger 1".
        return refuse(invalidValueWithText(
            "Trigger " + std::to_string(index + 1) + " has a beacon ID that can't be scanned for." +
                std::string(EditRejection::nothingChanged) +
                "Enter host, a 4- or 8-digit hex ID, or a UUID such as E2C56DB5-DFFB-48D2-B060-D0F5A71096E0.",
            targetId));
    }
    return {};
}

// `otherPages` must not contain the page being checked, or its stored triggers would clash with
// the same triggers passed in `triggers`. The refusal is for the first trigger, in order, that
// repeats a beacon.
Check refuseRepeatedBeacon(const std::optional<std::vector<Trigger>>& triggers, const ConfigPages& otherPages,
                           const std::string& targetId) {
    if (!triggers) return {};
    // Beacon key → the first other page that names it.
    std::map<std::string, const ConfigPage*> claims;
    // Collected once up front, so each trigger below needs a lookup rather than another walk over
    // the pages. `try_emplace` keeps the first page when several name the same beacon.
    for (const ConfigPage& page : otherPages) {
        if (!page.triggers) continue;
        for (const Trigger& trigger : *page.triggers) {
            if (auto key = scannedBeaconID(trigger)) claims.try_emplace(std::move(*key), &page);
        }
    }
    // Beacon key → the number of the first trigger of this page that names it.
    std::map<std::string, std::size_t> named;
    for (std::size_t index = 0; index < triggers->size(); ++index) {
        auto key = scannedBeaconID((*triggers)[index]);
        if (!key) continue;
        std::string number = std::to_string(index + 1);
        // A repeat within the page is reported before a clash with another page. If triggers 1 and
        // 3 hold "180f" and "180F", the loop stops at index 2 and says that trigger 3 repeats
        // trigger 1.
        if (auto earlier = named.find(*key); earlier != named.end()) {
            return refuse(invalidValueWithText("Trigger " + number + " scans for the same beacon as trigger " +
                                                   std::to_string(earlier->second) +
                                                   ". Nothing was changed. Use a different beacon ID, or remove one "
                                                   "of the two triggers.",
                                               targetId));
        }
        if (auto claim = claims.find(*key); claim != claims.end()) {
            std::string pageName = quotedPageName(*claim->second);
            return refuse(invalidValueWithText("Trigger " + number +
                                                   " scans for the same beacon as a trigger on page " + pageName +
                                                   ". Nothing was changed. Use a different beacon ID, or remove the "
                                                   "beacon trigger on page " +
                                                   pageName + " first.",
                                               targetId));
        }
        // Recorded only after both lookups, since a trigger entered earlier would find itself. The
        // stored number already counts from 1, as the message needs.
        named.emplace(std::move(*key), index + 1);
    }
    return {};
}

// Compares the button's own steps with its id and names the first match. It looks one level deep:
// steps of the buttons it runs are not followed.
Check refuseSelfReferencingStep(const ButtonConfig& button) {
    if (!button.steps) return {};
    for (std::size_t index = 0; index < button.steps->size(); ++index) {
        if ((*button.steps)[index].buttonId != button.id) continue;
        return refuse(
            invalidValueWithText("Step " + std::to_string(index + 1) +
                                     " runs this chain itself. Nothing was changed. Choose a different button.",
                                 button.id));
    }
    return {};
}

}  // namespace corvane::IdentityRules
