// RGB to ink lookup table: a 17 x 17 x 17 grid of 12-bit ink values read from
// a ".zel" file, evaluated by tetrahedral interpolation with integer weights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Lookup-table handle. The grid is read-only during rows and shared by the
// conversion threads; the picture adjustments rewrite it right after open.
struct ZE_LUT_PARAM {
  std::vector<uint16_t> nodes;                  // 4913 nodes x inkCount, node-major
  uint8_t whiteOnly = 0;                        // selects the extra saturation pass
  int32_t inkCount = 0;                         // values per node, 4 to 7
  std::array<uint16_t, 256> contrastCurve{};    // 10-bit; all 0 until contrast runs
  std::array<uint16_t, 256> brightnessCurve{};  // 10-bit; all 0 until brightness runs
};

namespace qvr {

inline constexpr int kLutGrid = 17;
inline constexpr int kLutNodes = kLutGrid * kLutGrid * kLutGrid;  // 4913
inline constexpr int kLutHeaderBytes = 116;
inline constexpr int kLutMaxInks = 7;

// One entry of a tetrahedral weight table: the divisor, then the weights of
// the corners (0,0,0), (0,G,0), (0,0,B), (0,G,B), (R,0,0), (R,G,0), (R,0,B), (R,G,B).
using SanTaiEntry = std::array<uint16_t, 9>;
using SanTaiTable = std::array<std::array<SanTaiEntry, 17>, 17>;  // [green fraction][red fraction]

// Returns the weight table for blue fraction fb (0 to 16), built from the
// tetrahedral rule at compile time. The tables are static; the caller owns nothing.
const SanTaiTable& sanTaiTable(int fb);

// The row conversions: the portable one, and one that evaluates a pixel's
// inks side by side in AVX2 vectors, for processors that have AVX2. Both give
// the same values; Auto (the default) takes the AVX2 one where it runs.
enum class LutKernel { Scalar, Avx2, Auto };
// Returns false (and changes nothing) when the processor lacks the kernel;
// else every later row in the process uses it. Meant for tests and
// benchmarks that compare the kernels.
bool useLutKernel(LutKernel kernel);
LutKernel lutKernel();

// Returns true when the curve of a table handle counts as present (entry 255 set).
inline bool curvePresent(const std::array<uint16_t, 256>& curve) {
  return curve[255] != 0;
}

}  // namespace qvr

// The seventeen weight tables under their own names, one per blue fraction.
extern const qvr::SanTaiTable& SanTaiTbl_B00;
extern const qvr::SanTaiTable& SanTaiTbl_B01;
extern const qvr::SanTaiTable& SanTaiTbl_B02;
extern const qvr::SanTaiTable& SanTaiTbl_B03;
extern const qvr::SanTaiTable& SanTaiTbl_B04;
extern const qvr::SanTaiTable& SanTaiTbl_B05;
extern const qvr::SanTaiTable& SanTaiTbl_B06;
extern const qvr::SanTaiTable& SanTaiTbl_B07;
extern const qvr::SanTaiTable& SanTaiTbl_B08;
extern const qvr::SanTaiTable& SanTaiTbl_B09;
extern const qvr::SanTaiTable& SanTaiTbl_B10;
extern const qvr::SanTaiTable& SanTaiTbl_B11;
extern const qvr::SanTaiTable& SanTaiTbl_B12;
extern const qvr::SanTaiTable& SanTaiTbl_B13;
extern const qvr::SanTaiTable& SanTaiTbl_B14;
extern const qvr::SanTaiTable& SanTaiTbl_B15;
extern const qvr::SanTaiTable& SanTaiTbl_B16;

extern "C" {

// Returns the table handle, or the all-ones pointer with *err set (-701, -703, -704).
// The caller owns the handle and releases it with CloseZELutParam.
ZE_LUT_PARAM* OpenZELutParam_OutCMYKW(const char* path, int8_t special, int8_t white, int8_t whiteOnly,
                                      int32_t inkCount, int32_t* err);

// Returns 0, or -605 for an invalid handle. The handle is freed.
int32_t CloseZELutParam(ZE_LUT_PARAM* handle);

// Returns 0 after writing count 12-bit values for one RGB colour into out.
// The caller owns rgb (3 bytes), out (count values) and nodes (4913 x count).
int32_t RGB8ToCMYK16_Sankaku(const uint8_t* rgb, uint16_t* out, const uint16_t* nodes, int32_t count);

// Return 0, or -719 for an invalid handle, after converting width pixels of
// rgb into columns x0 .. x0 + width - 1 of the planes. The caller owns both.
int32_t ZELutRGB8toCMYK16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0);
int32_t ZELutRGB8toCMYKW16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0);
int32_t ZELutRGB8toK16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0);

}  // extern "C"

namespace qvr {

// Returns the resampled grid: node n takes the table's value at the colour
// that colourOf(i, j, k) gives for its coordinates. The caller owns the result.
template <typename ColourOf>
std::vector<uint16_t> resampleLut(const ZE_LUT_PARAM& lut, ColourOf colourOf) {
  std::vector<uint16_t> fresh(lut.nodes.size());
  const int count = lut.inkCount;
  for (int i = 0; i < kLutGrid; ++i) {
    for (int j = 0; j < kLutGrid; ++j) {
      for (int k = 0; k < kLutGrid; ++k) {
        const std::array<uint8_t, 3> rgb = colourOf(i, j, k);
        const int n = (i * kLutGrid + j) * kLutGrid + k;
        RGB8ToCMYK16_Sankaku(rgb.data(), fresh.data() + static_cast<std::size_t>(n) * count, lut.nodes.data(), count);
      }
    }
  }
  return fresh;
}

// Returns the input value a grid coordinate stands for: 16n, and 255 for 16.
inline int nodeValue(int n) {
  return n < 16 ? 16 * n : 255;
}

}  // namespace qvr
