// Times of day as the schedule pages show them: HHMM numbers (hour * 100 +
// minute, 0xFFFF for none) and their "HH:MM" texts, typed or pasted by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::mainte {

inline constexpr uint32_t kNoTime = 0xFFFF;
// The page sets' own codes for times.
inline constexpr int kCodeNotATime = -1;
inline constexpr int kCodeTimeOutOfRange = -222;

// Returns the HHMM number of `text`, -1 when it is no time at all (anything
// but digits, or digits and colons) and -222 when it is out of range. Digits
// only: the last four digits are HHMM, so "930" is 09:30 and "12345" 23:45.
// Digits and colons: hour and minute are the first two parts, an empty part
// counts 0; a part of any size reads as out of range, never wrapped.
int getTimeFromString(std::string_view text);

// Returns "HH:MM" of an HHMM number.
std::string getStringFromTime(uint32_t hhmm);

// Rewrites a field's text in place: an empty text stays and gives 0; a valid
// time becomes "HH:MM" and gives 0; anything else is cleared and gives the
// parse result (-1 or -222).
int normalizeTimeString(std::string& text);

// Returns whether typing has just made `text` a candidate for normalising at
// once: exactly 4 characters (UTF-8) and no colon.
bool isCompleteTyping(std::string_view text);

}  // namespace qvr::mainte
