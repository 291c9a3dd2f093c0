/*
 * Maps head rows to head slots and converts clock times between the page's HHMM form and the
 * printer's hour * 256 + minute form. It also picks the test-print job name for each check from
 * the head, row or background.
 */
#include "apps/maintenance/sheet/sheet_rules.h"

#include <array>

#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::mainte {

std::optional<HeadSlot> headSlotOfRow(int row) {
  if (row < 0 || row >= kRowCount) return std::nullopt;
  // Rows pair up by head: row 3 gives head 1, index 1, and row 4 gives head 2, index 0.
  return HeadSlot{row / 2, row % 2};
}

uint32_t hhmmToPrinter(uint32_t hhmm) {
  if (hhmm == wizard::kNoTime) return hhmm;
  // Example: 1830 becomes 18 * 256 + 30 = 4638. The hour is taken mod 100 first.
  return ((hhmm / 100) % 100) * 256 + hhmm % 100;
}

uint32_t printerToHhmm(uint32_t time) {
  if (time == wizard::kNoTime) return time;
  // Example: 4638 gives 4638 >> 8 = 18 and 4638 & 0xFF = 30, which is 1830.
  return (time >> 8) * 100 + (time & 0xFF);
}

std::string_view colorCheckName(int head) {
  switch (head) {
    case 0:
      return "ColorAdjustColor";
    case 1:
      return "ColorAdjustWhite";
    default:
      return "ColorAdjustSpecial";
  }
}

std::optional<std::string_view> fireCheckName(int row) {
  static constexpr std::array<std::string_view, kRowCount> kNames = {"FireColor1", "FireColor2",   "FireWhite1",
                                                                     "FireWhite2", "FireSpecial1", "FireSpecial2"};
  if (row < 0 || row >= kRowCount) return std::nullopt;
  // The range check matches headSlotOfRow's, so any row that has a slot also has a name.
  return kNames[static_cast<std::size_t>(row)];
}

std::string_view positionCheckName(int head, int background) {
  static constexpr std::array<std::string_view, 4> kNames = {"SetPosColor1", "SetPosColor2", "SetPosSpecial1",
                                                             "SetPosSpecial2"};
  // Head 0 picks the colour pair and any other head picks the special pair; a nonzero background
  // picks the second name, so head 2 with background 1 gives "SetPosSpecial2".
  return kNames[(head != 0 ? 2 : 0) + (background != 0 ? 1 : 0)];
}

std::string_view sameHeadCheckName(int head) {
  switch (head) {
    case 0:
      return "SameColor";
    case 1:
      return "SameWhite";
    default:
      return "SameSpecial";
  }
}

}  // namespace qvr::mainte
