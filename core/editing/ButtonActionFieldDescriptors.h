#pragma once

#include "core/editing/FieldDescriptor.h"
#include "core/model/ButtonEnums.h"

#include <vector>

namespace corvane {

// The rows of a button's field table that depend on its action: the keys that configure what
// the button does. ButtonFieldDescriptors puts them behind the common rows.
struct ButtonActionFieldDescriptors {
    ButtonActionFieldDescriptors() = delete;

    // The action's rows in table order; `editableInApp` becomes every row's isEditableInApp
    // (the host always passes true). "forgetPin" and "scanBarcode" have none. Built per call.
    static std::vector<FieldDescriptor> fields(ButtonAction action, bool editableInApp);
};

}  // namespace corvane
