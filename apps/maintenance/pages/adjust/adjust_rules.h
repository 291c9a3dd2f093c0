// The rules the adjustment page sets share, as data and pure functions: which
// head rows a task offers and when it is complete, which row the head choice
// preselects, how a pop-up item becomes a correction value, what a head serial
// number looks like and how far a held position may move.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::mainte {

// The five tasks whose progress the sheet keeps as a done mask.
enum class DoneTask { kVRate, kColor, kFire, kSame, kPos };

// Returns the mask with a bit for every head row (or head) the task offers on
// this machine: the special rows only with special ink.
std::uint32_t fullDoneMask(DoneTask task, bool machineSpecial);

// What the head-choice step shows: a done indicator per row and the row to
// preselect.
struct HeadChoice {
  std::array<bool, 6> done{};
  int selected = 0;

  bool operator==(const HeadChoice&) const = default;
};

// The row rule over `rowCount` rows (6 or 3): a row is done when its bit is
// set, or when it is a special row (bit of `specialRows`) on a machine without
// special ink; the first row not done is selected, row 0 when all are done.
HeadChoice chooseFirstRowNotDone(std::uint32_t doneMask, int rowCount, std::uint32_t specialRows, bool machineSpecial);

// The two-head rule of the colour and position tasks over heads 0 (colour)
// and 2 (special): colour while it is not done, else special while the machine
// has special ink and it is not done, else colour. Row 1 (white) is never
// offered and reads as not done.
HeadChoice chooseColourOrSpecial(std::uint32_t doneMask, bool machineSpecial);

// The special rows of the six-row matrices (4, 5) and of the three-head
// matrices (2).
inline constexpr std::uint32_t kSpecialHeadRows = 0x30;
inline constexpr std::uint32_t kSpecialHead = 0x4;

// A value pop-up: its item count, the item that stands for 0 and the direction
// in which the items count.
struct ValueRule {
  int items;
  int defaultItem;
  bool countsUp;  // value = index - default; otherwise default - index

  // Returns the signed correction of item `index`.
  constexpr int value(int index) const { return countsUp ? index - defaultItem : defaultItem - index; }
};

inline constexpr ValueRule kColorRule{9, 4, true};
inline constexpr ValueRule kFireRule{9, 4, false};
inline constexpr ValueRule kSameRule{17, 8, false};
inline constexpr ValueRule kPosXRule{13, 6, false};
inline constexpr ValueRule kPosYRule{13, 6, true};
inline constexpr ValueRule kFeedRule{21, 10, false};

// The V-rating pop-up: item i stands for 17 - i.
inline constexpr int kVRateItems = 18;
constexpr int vrateOfItem(int index) {
  return kVRateItems - 1 - index;
}
// Returns the item showing V-rating `vrate`, or -1 (no item) for a value the
// pop-up cannot show.
constexpr int itemOfVRate(long long vrate) {
  return vrate >= 0 && vrate < kVRateItems ? static_cast<int>(kVRateItems - 1 - vrate) : -1;
}

// Returns the serial number as the printer takes it: full-width forms folded
// to their ASCII forms (U+FF01-U+FF5E, and U+3000 to a space), letters in
// upper case, spaces and tabs trimmed at both ends. Bytes that are not valid
// UTF-8 pass unchanged (and then fail the format check).
std::string normaliseSerialNumber(std::string_view text);

// Returns true when the normalised `serial` is, as a whole, a head serial
// number of head row `row`: "6W" on the white rows 2 and 3, "6C" on the
// others, then one capital letter and four digits.
bool isSerialNumberOfRow(std::string_view serial, int row);

// The printer holds a horizontal position per head as a signed byte; a
// correction is accepted when the held value plus `x` stays in -64..63.
bool positionStaysInRange(std::uint8_t heldByte, int x);

}  // namespace qvr::mainte
