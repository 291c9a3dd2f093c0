// The facade's JSON texts: no indentation or spaces, keys in ascending byte
// order, non-ASCII as UTF-8. A text that is not valid UTF-8 throws the JSON
// library's type_error.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace QvBidi::detail {

std::string CompactJson(const nlohmann::json& value);

}  // namespace QvBidi::detail
