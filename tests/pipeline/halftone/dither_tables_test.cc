/*
 * Checks the four blue-noise threshold matrices and the white conversion table. Each matrix must
 * hold every threshold below kDitherMatrixCells exactly once, differ from the others, sit in
 * DitherMatrixTable in the order of kMatrices, and carry under one percent of the low-frequency
 * power of a shuffled permutation. The white table must start with six zeros, rise strictly
 * afterwards and end at 65535.
 */
#include "pipeline/halftone/dither_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <random>
#include <vector>

#include "pipeline/colour/white_conv_table.h"

namespace {

// Entry m here must match entry m of DitherMatrixTable, which the test compares by pointer, not by
// contents.
const uint16_t* const kMatrices[] = {K1200Dither, Y1200Dither, C1200Dither, M1200Dither};

TEST(BlueNoiseTables, EachMatrixIsAPermutationAndTheyDiffer) {
  for (int m = 0; m < 4; ++m) {
    std::vector<int> seen(kDitherMatrixCells, 0);
    for (int i = 0; i < kDitherMatrixCells; ++i) {
      ASSERT_LT(kMatrices[m][i], kDitherMatrixCells);
      ++seen[kMatrices[m][i]];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kDitherMatrixCells) << m;
    for (int o = 0; o < m; ++o) {
      EXPECT_FALSE(std::equal(kMatrices[m], kMatrices[m] + kDitherMatrixCells, kMatrices[o])) << m << " vs " << o;
    }
  }
}

TEST(BlueNoiseTables, TableEntriesInPlaneOrder) {
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(DitherMatrixTable[m].matrix, kMatrices[m]);
    EXPECT_EQ(DitherMatrixTable[m].size, 16384);
    EXPECT_EQ(DitherMatrixTable[m].width, 128);
    EXPECT_EQ(DitherMatrixTable[m].height, 128);
    EXPECT_EQ(DitherMatrixTable[m].shift, 0);
  }
}

// Power of the 2-D DFT over the low frequencies 0 < |f| <= 12 cycles per
// matrix (of 64), on the torus the matrix tiles.
double lowFrequencyPower(const uint16_t* values) {
  constexpr int n = kDitherMatrixSide, band = 12;
  constexpr double pi = 3.14159265358979323846;
  double mean = 0;
  for (int i = 0; i < n * n; ++i) mean += values[i];
  mean /= n * n;
  // Rows first, for the 2 * band + 1 lowest frequencies only.
  std::vector<std::complex<double>> rows(n * (2 * band + 1));
  for (int y = 0; y < n; ++y) {
    for (int u = -band; u <= band; ++u) {
      std::complex<double> sum;
      // Each row is projected on e^(-2 pi i u x / n) for u from -12 to 12 only, so the second pass
      // needs 25 stored sums per row instead of a full transform.
      for (int x = 0; x < n; ++x) sum += (values[y * n + x] - mean) * std::polar(1.0, -2 * pi * u * x / n);
      rows[y * (2 * band + 1) + u + band] = sum;
    }
  }
  double power = 0;
  for (int u = -band; u <= band; ++u) {
    for (int v = -band; v <= band; ++v) {
      // The disk u^2 + v^2 <= 144 without the zero frequency, which the mean subtraction already
      // empties.
      if ((u == 0 && v == 0) || u * u + v * v > band * band) continue;
      std::complex<double> sum;
      for (int y = 0; y < n; ++y) sum += rows[y * (2 * band + 1) + u + band] * std::polar(1.0, -2 * pi * v * y / n);
      power += std::norm(sum);
    }
  }
  return power;
}

TEST(BlueNoiseTables, FarLessLowFrequencyPowerThanWhiteNoise) {
  std::vector<uint16_t> white(kDitherMatrixCells);
  std::iota(white.begin(), white.end(), 0);
  std::mt19937 rng(20240611);
  // Shuffling 0 .. cells - 1 gives white noise over the same values, so both powers come from
  // equal variance and the ratio compares only how it spreads over frequency.
  std::shuffle(white.begin(), white.end(), rng);
  const double whitePower = lowFrequencyPower(white.data());
  for (int m = 0; m < 4; ++m) {
    const double ratio = lowFrequencyPower(kMatrices[m]) / whitePower;
    EXPECT_LT(ratio, 0.01) << m;
  }
}

TEST(WhiteConvTable, PinnedValuesRangeAndMonotony) {
  for (int m = 0; m <= 5; ++m) EXPECT_EQ(wConvTable[m], 0) << m;
  EXPECT_EQ(wConvTable[6], 100);
  EXPECT_EQ(wConvTable[64], 1948);
  EXPECT_EQ(wConvTable[128], 10942);
  EXPECT_EQ(wConvTable[250], 62576);
  EXPECT_EQ(wConvTable[255], 65535);
  for (int m = 6; m < 256; ++m) EXPECT_GT(wConvTable[m], wConvTable[m - 1]) << m;
}

}  // namespace
