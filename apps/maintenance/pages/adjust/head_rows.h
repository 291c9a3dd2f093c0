// The outlets of the six-row head matrices, shared by the V-rating and
// firing sets: radio cells and done indicators by head row, and the texts of
// the cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qvr::mainte {

inline constexpr std::array<std::string_view, 6> kHeadRowKeys{"IDS_HEAD_COLOR_1",   "IDS_HEAD_COLOR_2",
                                                              "IDS_HEAD_WHITE_1",   "IDS_HEAD_WHITE_2",
                                                              "IDS_HEAD_SPECIAL_1", "IDS_HEAD_SPECIAL_2"};
inline constexpr std::array<std::string_view, 6> kRadio1Cells{"radio1Color1", "radio1Color2",   "radio1White1",
                                                              "radio1White2", "radio1Special1", "radio1Special2"};
inline constexpr std::array<std::string_view, 6> kLabel1Indicators{"label1Color1", "label1Color2",   "label1White1",
                                                                   "label1White2", "label1Special1", "label1Special2"};
inline constexpr std::array<std::string_view, 3> kHeadKeys{"IDS_HEAD_COLOR", "IDS_HEAD_WHITE", "IDS_HEAD_SPECIAL"};

// The rows a six-row matrix offers: the special rows only with special ink.
constexpr std::uint32_t offeredHeadRows(bool machineSpecial) {
  return machineSpecial ? 0x3F : 0x0F;
}

}  // namespace qvr::mainte
