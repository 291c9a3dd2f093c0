#include "bidi/interface/compact_json.h"

namespace QvBidi::detail {

// nlohmann::json keeps its objects in a std::map, so the keys come out in
// byte order; the default error handler is the strict one (type_error 316).
std::string CompactJson(const nlohmann::json& value) {
  return value.dump();
}

}  // namespace QvBidi::detail
