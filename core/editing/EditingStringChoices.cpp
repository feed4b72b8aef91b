/*
 * Supplies fixed lists of value and label pairs for settings stored as plain text. Where such a
 * list backs an `enumeration` or `choiceSet` kind, FieldUpdate compares an edit with the values
 * alone, so a label can be reworded freely, while a changed value makes texts accepted before be
 * refused.
 */
#include "core/editing/EditingStringChoices.h"

#include <string>

namespace corvane {

namespace {

EditingChoice choice(std::string value, std::string label) {
    return EditingChoice{
        .value = std::move(value),
        .label = std::move(label),
    };
}

}  // namespace

const std::vector<EditingChoice>& EditingStringChoices::httpMethod() {
    static const std::vector<EditingChoice> choices = {
        choice("GET", "GET"),     choice("POST", "POST"),     choice("PUT", "PUT"),
        choice("PATCH", "PATCH"), choice("DELETE", "DELETE"),
    };
    return choices;
}

const std::vector<EditingChoice>& EditingStringChoices::sortOrder() {
    // The value and the label differ here: an edit has to carry "natural", and the text "Manual"
    // would match no choice.
    static const std::vector<EditingChoice> choices = {
        choice("natural", "Manual"), choice("alpha", "A\u2013Z"),  // en dash
    };
    return choices;
}

const std::vector<EditingChoice>& EditingStringChoices::triggerMatch() {
    static const std::vector<EditingChoice> choices = {
        choice("any", "Any"),
        choice("all", "All"),
    };
    return choices;
}

const std::vector<EditingChoice>& EditingStringChoices::aiContext() {
    static const std::vector<EditingChoice> choices = {
        choice("app", "App"),           choice("screen", "Screen"),   choice("selection", "Selection"),
        choice("terminal", "Terminal"), choice("network", "Network"),
    };
    return choices;
}

}  // namespace corvane
