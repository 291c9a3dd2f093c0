// Built-in threshold matrices of the matrix dithers: 128 x 128 blue-noise
// arrangements of 0..16383, one per colour plane K, Y, C, M.
#pragma once

#include <cstdint>

constexpr int kDitherMatrixSide = 128;
constexpr int kDitherMatrixCells = kDitherMatrixSide * kDitherMatrixSide;

extern const uint16_t K1200Dither[kDitherMatrixCells];
extern const uint16_t Y1200Dither[kDitherMatrixCells];
extern const uint16_t C1200Dither[kDitherMatrixCells];
extern const uint16_t M1200Dither[kDitherMatrixCells];

namespace qvr {

// One threshold matrix, stored row by row.
struct DitherMatrix {
  const uint16_t* matrix;
  int32_t size;    // thresholds in the matrix
  int32_t width;   // thresholds per row
  int32_t height;  // rows
  int32_t shift;   // columns the walk start moves back per vertical repeat
};

}  // namespace qvr

// The matrices in colour-plane order K, Y, C, M.
extern const qvr::DitherMatrix DitherMatrixTable[4];
