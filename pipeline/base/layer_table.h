// The built-in table of print-layer plans the image-process open chooses from.
#pragma once

#include <cstdint>

namespace qvr {

inline constexpr int kLayerTblRecords = 120;  // records before the terminator
inline constexpr int kLayerTblFields = 19;

// Field positions of a LayerTbl record.
enum LayerTblField : int {
  kLtWhiteKey = 0,    // 1 with white, 0 without; -1 ends the table
  kLtVertical = 1,    // vertical resolution code 0, 4 or 3
  kLtFlags = 2,       // byte 0 divided white, byte 1 pause before colour
  kLtMaximum = 3,     // largest whiteness the record serves
  kLtPassMode = 4,    // 2, 3 or 4
  kLtWhiteLevel = 5,  // white level for the white amount stage
  kLtLayerCount = 6,  // 1 to 3
  kLtFirstLayer = 7,  // then 3 x (first white, second white, repeat, white step)
};
inline constexpr int kLtLayerFields = 4;

// 120 records and a terminator whose first value is -1.
extern const int32_t LayerTbl[kLayerTblRecords + 1][kLayerTblFields];

}  // namespace qvr
