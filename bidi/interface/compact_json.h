// The facade's JSON texts: no indentation or spaces, keys in ascending byte
// order, non-ASCII as UTF-8. In a text that is not valid UTF-8 each byte that
// starts no valid sequence is written as U+FFFD, and a character cut by the
// end of a text that fills its fixed-width field is left out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace QvBidi::detail {

std::string CompactJson(const nlohmann::json& value);

}  // namespace QvBidi::detail
