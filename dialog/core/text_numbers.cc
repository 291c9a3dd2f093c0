// C-locale number texts of the panels.
#include "dialog/core/text_numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qvr::dialog {
namespace {

// The bound leadingNumber holds its result to, the same 1e9 as the integer bound of
// boundedInteger.
constexpr double kNumberBound = 1e9;

// Skips the blanks strtod and strtoll skip (the C locale's isspace).
std::string_view skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return text.substr(i);
}

}  // namespace

std::string formatInteger(long long value) {
  // 32 bytes hold any long long: the longest, -9223372036854775808, is 20 characters, so to_chars
  // cannot run out of room.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatGeneral(double value) {
  // to_chars with a precision is defined as printf in the C locale.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int precision, int width) {
  if (!std::isfinite(value)) return formatGeneral(value);
  // A finite double in fixed form can run past 300 digits; when the text with its precision does
  // not fit, to_chars fails and the %g form is used instead.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : formatGeneral(value);
  // Width only pads on the left and never cuts: formatFixed(3.14159, 2, 6) makes "3.14", then "
  // 3.14".
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

long long leadingInteger(std::string_view text) {
  text = skipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  unsigned long long magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr long long kMax = std::numeric_limits<long long>::max();
  // No digits after the blanks and sign, as in "abc" or "-", reads as 0.
  if (result.ec == std::errc::invalid_argument) return 0;
  // Saturates either way: "-9223372036854775808" has a magnitude of 2^63, above kMax, and so
  // returns the minimum.
  if (result.ec == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(kMax)) {
    return negative ? std::numeric_limits<long long>::min() : kMax;
  }
  const long long value = static_cast<long long>(magnitude);
  return negative ? -value : value;
}

long long boundedInteger(std::string_view text) {
  constexpr long long kBound = 1000000000;
  return std::clamp(leadingInteger(text), -kBound, kBound);
}

double leadingNumber(std::string_view text) {
  // strtod in the C locale, as the filter reads the same text: hexadecimal
  // and exponent forms included, whatever the process locale says.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text.substr(0, text.find('\0')));
  const double value = cLocale ? strtod_l(copy.c_str(), nullptr, cLocale) : 0.0;
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kNumberBound, kNumberBound);
}

uint8_t clampToByte(long long value) {
  return static_cast<uint8_t>(std::clamp<long long>(value, 0, 255));
}

uint8_t clampToByte(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

}  // namespace qvr::dialog
