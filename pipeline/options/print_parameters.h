// Platen geometry of the page sizes, shared by the print parameters and the
// stages that place the image on the platen.
#pragma once

#include <cstdint>

// One platen: name as the job carries it and its area in 600-dpi dots.
struct PlatenRow {
  char name[36];
  int32_t width;
  int32_t height;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(PlatenRow) == 52, "platen row: 36-byte name and four i32");

inline constexpr int kPlatenCount = 7;

// Indexed by the page size of the option record.
extern const PlatenRow PlatenTbl[kPlatenCount];
