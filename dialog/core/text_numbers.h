// Numbers as the panels store them: texts in the C locale whatever locale the
// process runs in, because the filter reads them with strtod in the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::dialog {

// Returns value as "%d" / "%ld" would write it.
std::string formatInteger(long long value);

// Returns value as "%g" would write it in the C locale.
std::string formatGeneral(double value);

// Returns value as "%<width>.<precision>f" would write it in the C locale.
std::string formatFixed(double value, int precision, int width = 0);

// Returns the leading decimal integer of text (leading blanks and one sign
// allowed), 0 when there is none, saturated to the range of a long long: the
// filter's reading of an integer option.
long long leadingInteger(std::string_view text);

// Returns leadingInteger(text) held to +-1e9, for arithmetic on stored
// values that must not overflow.
long long boundedInteger(std::string_view text);

// Returns the leading decimal number of text, 0 when there is none. Always
// finite: not-a-number reads as 0 and infinities or huge values are held to
// +-1e9, so no caller converts an out-of-range double.
double leadingNumber(std::string_view text);

// Returns value held to 0..255, for the byte fields of the option record.
uint8_t clampToByte(long long value);
uint8_t clampToByte(double value);

}  // namespace qvr::dialog
