// printf-style texts of the printer link, sized to exactly what they format.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace QvBidi {

// The arguments formatted by the printf rules. The length is measured first,
// then the text written into a string of that length.
template <typename... Args>
std::string string_printf(const std::string& format, Args... args) {
  static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args>)&&...),
                "string_printf takes numbers and C strings");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  const int length = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (length < 0) throw std::runtime_error("string_printf: bad format");
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format.c_str(), args...);
#pragma GCC diagnostic pop
  return text;
}

}  // namespace QvBidi
