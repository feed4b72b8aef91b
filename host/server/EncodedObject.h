#pragma once

#include "core/codec/Coding.h"
#include "core/codec/JSONValue.h"

#include <utility>

namespace corvane {

// A record's JSON encoding as the object a message carries.
template <class Record>
JSONObject encodeObject(const Record& record) {
    return std::move(codec::encodeJSON(record).asObject());
}

}  // namespace corvane
