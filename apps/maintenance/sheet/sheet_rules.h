// Rules of the sheet's printer operations: head rows, clock-time forms and
// the test-print job files. Pure functions, checked by tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvr::mainte {

// Head rows of the operations on one head of a pair.
inline constexpr int kRowColor1 = 0;
inline constexpr int kRowColor2 = 1;
inline constexpr int kRowWhite1 = 2;
inline constexpr int kRowWhite2 = 3;
inline constexpr int kRowSpecial1 = 4;
inline constexpr int kRowSpecial2 = 5;
inline constexpr int kRowCount = 6;

// The head group (0 colour, 1 white, 2 special) and index (0 or 1) of a row.
struct HeadSlot {
  int head;
  int index;
};
// The slot of a row 0 to 5; none for any other row.
std::optional<HeadSlot> headSlotOfRow(int row);

// Every adjustment is made at this resolution.
inline constexpr int kAdjustResolution = 1;

// Page form (hour * 100 + minute) to printer form (hour * 256 + minute) and
// back; 0xFFFF (no time) passes unchanged both ways.
uint32_t hhmmToPrinter(uint32_t hhmm);
uint32_t printerToHhmm(uint32_t time);

// Names of the test-print job files (resource names without extension).
std::string_view colorCheckName(int head);                     // 0 colour, 1 white, 2 special
std::optional<std::string_view> fireCheckName(int row);        // rows 0 to 5
std::string_view positionCheckName(int head, int background);  // head 0 colour, else special
std::string_view sameHeadCheckName(int head);                  // 0 colour, 1 white, else special
inline constexpr std::string_view kFeedCheck1 = "PlatenFeeding1";
inline constexpr std::string_view kFeedCheck2 = "PlatenFeeding2";

}  // namespace qvr::mainte
