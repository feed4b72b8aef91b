/*
 * Turns the sharing records of the index into refusals. Each check returns quietly when its
 * optional line number is unset and otherwise builds one sentence, which refuse throws. The checks
 * change nothing and keep no state, so a caller has to run the one that fits its edit before
 * changing lines.
 */
#include "core/deckedit/internal/SharingRules.h"

#include "core/codec/EnumCoding.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/LineNumber.h"

#include <string>

namespace corvane::SharingRules {

namespace {

constexpr std::string_view changeOnTheComputer = "; change it in buttons.yaml on your computer.";

// "The button 'b' (line 4)".
std::string place(const ConfigYAMLIndex::Item& item) {
    return "The " + std::string(codec::rawText(item.kind)) + " '" + item.id + "' (line " + lineNumber(item.firstLine) +
           ")";
}

[[noreturn]] void refuse(const std::string& sentence) { throw ConfigYAMLEditError::unsupportedLayout(sentence); }

// Begins with a space and closes the sentence, so callers put only the subject in front.
std::string sharedWith(int aliasLine) {
    return " is shared with line " + lineNumber(aliasLine) + " through an anchor" + std::string(changeOnTheComputer);
}

}  // namespace

void requireKeysEditable(const ConfigYAMLIndex::Item& item) {
    if (item.sharing.keysReadAt) refuse(place(item) + sharedWith(*item.sharing.keysReadAt));
    // Merged keys have no lines of their own in the item, and removing one of its own keys could
    // uncover a merged key of the same name.
    if (item.key("<<")) {
        refuse(place(item) + " takes keys from another item through '<<'" + std::string(changeOnTheComputer));
    }
}

void requireValueEditable(const ConfigYAMLIndex::Key& key) {
    if (key.readAt)
        refuse("The '" + key.name.str() + "' value at line " + lineNumber(key.line) + sharedWith(*key.readAt));
}

void requireRemovable(const ConfigYAMLIndex::Item& item) {
    if (item.sharing.insideReadAt) {
        refuse(place(item) + " holds an anchor that line " + lineNumber(*item.sharing.insideReadAt) + " refers to" +
               std::string(changeOnTheComputer));
    }
}

void requireMovable(const ConfigYAMLIndex::Item& item) {
    // A move can carry an anchor below the alias that reads it, so the rule for deleting applies
    // here too and is reported first.
    requireRemovable(item);
    if (item.sharing.readsAt) {
        refuse(place(item) + " refers to an anchor through the alias at line " + lineNumber(*item.sharing.readsAt) +
               "; move it in buttons.yaml on your computer.");
    }
}

void requireListEditable(const ConfigYAMLIndex::Collection& list) {
    if (list.readAt) {
        refuse(ConfigYAMLIndex::listDescription(list.parent) + " (line " + lineNumber(list.keyLine) + ")" +
               sharedWith(*list.readAt));
    }
}

}  // namespace corvane::SharingRules
