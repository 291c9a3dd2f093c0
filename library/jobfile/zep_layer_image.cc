// Layer images of the job-file reader: raster commands accumulated into
// ink-density planes at picture resolution (one row per 8 raster lines, one
// column per raster byte), layers of lower resolution brought up to it, the
// white adjustments of the job's settings, the total layer, and the RGB
// picture of a layer.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "library/jobfile/zep_file.h"
#include "library/jobfile/zep_load_param.h"
#include "platform/byte_order.h"

namespace {

namespace rd = qvr::reader;
using rd::fail;

// Cap of a density value after white adjustment and layer summing. It equals 8 raster lines of
// full bytes (8 × 2048), and renderLayer's (v + 128) >> 8 maps it to 64, the top of the white
// scale.
constexpr uint16_t kFullCoverage = 16384;

// Density of a 1-bit raster byte: 256 per set bit.
constexpr std::array<uint16_t, 256> kDot2Table = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int bits = 0;
    // Counts the set bits of b: 0x0F has 4 and gives 1024, and 0xFF gives the table maximum of
    // 2048.
    for (int i = 0; i < 8; ++i) bits += (b >> i) & 1;
    t[b] = static_cast<uint16_t>(256 * bits);
  }
  return t;
}();

// Density of a 2-bit raster byte: 512 / 3 per dot level, four dots a byte.
constexpr std::array<uint16_t, 256> kDot4Table = [] {
  std::array<uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    // Sum of the four 2-bit dot levels, 0..12. 0x1B holds levels 3, 2, 1 and 0, so the sum is 6
    // and the density is 512 × 6 / 3 = 1024; 0xFF gives 2048, the same maximum as the 1-bit table.
    const int sum = (b & 3) + ((b >> 2) & 3) + ((b >> 4) & 3) + ((b >> 6) & 3);
    t[b] = static_cast<uint16_t>(512 * sum / 3);
  }
  return t;
}();

// White factor by white pass step 0..13; a step the table does not know
// leaves white as it is.
double whitePassFactor(int step) {
  static constexpr double kFactors[14] = {1.0, 1.0, 1.25, 1.375, 1.5, 1.125, 1.0,
                                          1.5, 2.0, 0.25, 0.75,  0.5, 1.25,  1.75};
  // Steps below 0 or above 13 give 1.0 instead of reading past the table.
  return step >= 0 && step < 14 ? kFactors[step] : 1.0;
}

// Repeated line numbers must not wrap a density round to nothing.
inline uint16_t addSaturated(uint16_t a, uint16_t b) {
  const uint32_t s = uint32_t{a} + b;
  // Sums above 0xFFFF stick at 0xFFFF, so 65000 + 1000 gives 65535 rather than wrapping to 464.
  return static_cast<uint16_t>(s > 0xFFFF ? 0xFFFF : s);
}

// Plane of a raster command in the reader's layout, with the name and the
// code offset its failures carry.
struct RasterPlane {
  int plane;  // colour plane 0..7, white channel 0..3, 255 for both white channels
  bool white;
  const char* name;
  // Subtracted from the failure code a raster command reports, so each plane gets its own codes;
  // the name is appended to the message.
  int offset;
};

// Maps a raster command code to its plane. Codes 0x93/0xAD and 0x94/0xAE share planes 6 and 7, and
// planes 4..7 carry no name or offset. Every code not listed, 0x64 included, is read as the
// reversed four-channel white.
RasterPlane rasterPlane(uint16_t code) {
  switch (code) {
    case 0x59:
      return {0, false, "C", 1000};
    case 0x5A:
      return {1, false, "M", 1100};
    case 0x58:
      return {2, false, "Y", 1200};
    case 0x57:
      return {3, false, "K", 1300};
    case 0xAB:
      return {4, false, "", 0};
    case 0xAC:
      return {5, false, "", 0};
    case 0x93:
    case 0xAD:
      return {6, false, "", 0};
    case 0x94:
    case 0xAE:
      return {7, false, "", 0};
    case 0x5B:
      return {3, true, "W1", 1400};
    case 0x5C:
      return {2, true, "W4", 1700};
    case 0x5D:
      return {0, true, "W3", 1600};
    case 0x5E:
      return {1, true, "W2", 1500};
    case 0x5F:
      return {3, true, "W5", 1800};
    case 0x60:
      return {2, true, "W8", 2100};
    case 0x61:
      return {0, true, "W7", 2000};
    case 0x62:
      return {1, true, "W6", 1900};
    case 0x63:
      return {255, true, "W4ch Normal", 2200};
    default:
      return {255, true, "W4ch Reverse", 2300};  // 0x64
  }
}

// Row operations on a plane of rows x rowValues values.
struct PlaneRows {
  uint16_t* data;
  // Values per row: the row width times the values interleaved per pixel.
  std::size_t rowValues;

  uint16_t* row(int r) const { return data + static_cast<std::size_t>(r) * rowValues; }
  void copy(int dst, int src) const {
    // A row copied onto itself is skipped; distinct rows never overlap, since each is a whole
    // block of rowValues values.
    if (dst != src) std::memmove(row(dst), row(src), rowValues * sizeof(uint16_t));
  }
};

// Brings a layer printed at h x v dpi up to the picture resolution, in place:
// every row is written only after it was read. valuesPerPixel is the number
// of planes interleaved per pixel; colour layers also stretch 300-dpi lines.
void stretchPlane(uint16_t* data, int rows, int rowWidth, int valuesPerPixel, int h, int v, bool colour) {
  if (data == nullptr || rows <= 0 || rowWidth <= 0) return;
  const PlaneRows p{data, static_cast<std::size_t>(rowWidth) * valuesPerPixel};
  // The layer's rows sit in the upper half of the plane; source k is row rows - rows/2 + k and
  // fills rows o + 2k and o + 2k + 1. With 8 rows, rows 4..7 go to 0-1, 2-3, 4-5 and 6-7. No
  // target lies past its own source, so sources still to come stay untouched; with an odd count,
  // row 0 keeps its contents.
  if (h == 1200 && v == 600) {
    const int o = rows % 2;
    for (int k = 0; k < rows / 2; ++k) {
      const int src = rows - rows / 2 + k;
      p.copy(o + 2 * k, src);
      p.copy(o + 2 * k + 1, src);
    }
  } else if (h == 1200 && v == 900) {
    // Three of every four rows hold lines. With 8 rows, sources 2..7 fill pairs starting at 0, 1,
    // 2, 4, 5 and 6, each pair overwriting the second row of the one before. Every source is read
    // before a later pair reaches it.
    const int sources = 3 * rows / 4;
    const int f = sources * 4 - 4;
    for (int k = 0; k < sources; ++k) {
      const int d = rows - 2 - (f - 4 * k) / 3;
      const int src = rows - sources + k;
      // Pairs that would fall outside the plane are dropped.
      if (d < 0 || d + 1 >= rows) continue;
      p.copy(d, src);
      p.copy(d + 1, src);
    }
  } else if (h == 600 && v == 600) {
    const int o = rows % 2;
    for (int k = 0; k < rows / 2; ++k) {
      const int src = rows - rows / 2 + k;
      uint16_t* s = p.row(src);
      uint16_t* t0 = p.row(o + 2 * k);
      uint16_t* t1 = p.row(o + 2 * k + 1);
      // Columns run downward because, for the last k, the source row is also the second target
      // row. Each source value is therefore read before the doubled row overwrites it; column c
      // spreads to columns 2c and 2c + 1.
      for (int c = rowWidth / 2 - 1; c >= 0; --c) {
        for (int q = 0; q < valuesPerPixel; ++q) {
          const uint16_t value = s[c * valuesPerPixel + q];
          t0[2 * c * valuesPerPixel + q] = value;
          t0[(2 * c + 1) * valuesPerPixel + q] = value;
          t1[2 * c * valuesPerPixel + q] = value;
          t1[(2 * c + 1) * valuesPerPixel + q] = value;
        }
      }
    }
  } else if (colour && h == 1200 && v == 300) {
    // Each source row fills four rows: with 8 rows, rows 6 and 7 fill 0-3 and 4-7, and the first
    // rows % 4 rows keep their contents.
    const int o = rows % 4;
    for (int k = 0; k < rows / 4; ++k) {
      const int src = rows - rows / 4 + k;
      for (int i = 0; i < 4; ++i) p.copy(o + 4 * k + i, src);
    }
  }
}

}  // namespace

void* CZepFile::allocate(std::size_t bytes) {
  // A request over the per-allocation limit or the remaining budget gives null. bytes is checked
  // against the budget before mMemoryBudget - bytes is formed, so the subtraction cannot wrap.
  if (bytes > rd::kMaxAllocation || bytes > mMemoryBudget || mAllocated > mMemoryBudget - bytes) return nullptr;
  // calloc zero-fills, which the planes need because raster densities are added onto them. A zero
  // request asks for one byte so that a pointer can still come back, while the budget is charged
  // nothing.
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p != nullptr) mAllocated += bytes;
  return p;
}

int CZepFile::MakeRasterBuffer(_ZEP_LOAD_PARAM& load, uint8_t whiteKind, char* message) {
  if (!load.lineBuffer) {
    // Line buffer bytes: the platen width × 1200, truncated to int, then a quarter of that.
    const int32_t size = static_cast<int32_t>(static_cast<double>(mPlatenWidth) * 1200.0) / 4;
    load.lineBuffer.reset(static_cast<uint8_t*>(allocate(static_cast<std::size_t>(size))));
    if (!load.lineBuffer) return fail(message, rd::kColourPlaneMemory, "alloc DIB memory");
    load.lineBufferSize = size;
  }
  if (mPicture == nullptr) {
    // Every plane is sized for the widest row any dot depth can give, so a
    // later layer of another depth stays inside its planes.
    const int32_t rowWidth = (load.lineBufferSize + 3) / 4 * 4;
    const int32_t rows = static_cast<int32_t>(static_cast<double>(mPlatenHeight) * 1200.0) / 8;
    const std::size_t values = static_cast<std::size_t>(rowWidth) * static_cast<std::size_t>(rows);
    // One byte per plane value: the buffer that MakeRGBBmp renders into.
    mPicture = static_cast<uint8_t*>(allocate(values * static_cast<std::size_t>(mPlanesPerPixel)));
    if (mPicture == nullptr) return fail(message, rd::kColourPlaneMemory, "alloc DIB memory");
    mRowWidth = rowWidth;
    mRows = rows;
    mPlaneValues = values;
  }
  if (mLayers > rd::kMaxLayers) return fail(message, rd::kColourPlaneMemory, "too many layers");
  // The planes of the layer in progress go to slot mLayers; endLayer advances it.
  const std::size_t slot = static_cast<std::size_t>(mLayers);
  if (mColourPlanes.size() <= slot) mColourPlanes.resize(slot + 1);
  if (mWhitePlanes.size() <= slot) mWhitePlanes.resize(slot + 1);
  // A slot that already holds planes keeps them; only an empty slot is allocated.
  if (!mColourPlanes[slot]) {
    mColourPlanes[slot].reset(
        static_cast<uint16_t*>(allocate(mPlaneValues * static_cast<std::size_t>(mPlanesPerPixel) * sizeof(uint16_t))));
    if (!mColourPlanes[slot]) return fail(message, rd::kColourPlaneMemory, "alloc DIB memory");
  }
  // White is allocated only when whiteKind is non-zero; MakeRaster ignores white rasters for a
  // slot without one.
  if (!mWhitePlanes[slot] && whiteKind != 0) {
    mWhitePlanes[slot].reset(static_cast<uint16_t*>(allocate(mPlaneValues * sizeof(uint16_t))));
    if (!mWhitePlanes[slot]) return fail(message, rd::kWhitePlaneMemory, "alloc DIB memory");
  }
  return 0;
}

int CZepFile::MakeRaster(_ZEP_LOAD_PARAM& load, uint16_t code, uint32_t length, char* message) {
  const RasterPlane rp = rasterPlane(code);
  // Failure codes shift by the plane's offset and the message gets the plane's name: for cyan, -32
  // becomes -1032 with "incomplete start command C".
  auto rasterFail = [&](int failure, const char* text) {
    std::snprintf(message, rd::kMessageBytes, "%s%s", text, rp.name);
    return failure - rp.offset;
  };
  uint8_t margins[4];
  // The command's first 4 bytes are the big-endian left and right margins.
  if (length < 4 || load.take(margins, 4) != 4) return rasterFail(-32, "incomplete start command ");
  const int flag = rp.white ? mWhiteDots2Bit : mColourDots2Bit;
  // Margins in dots become bytes at 8 dots a byte, so 800 gives 100. A 2-bit depth doubles that to
  // 200, since its bytes hold four dots.
  int64_t xs = qvr::load_be16(margins) >> 3;
  int64_t xe = qvr::load_be16(margins + 2) >> 3;
  if (flag == 1) {
    xs *= 2;
    xe *= 2;
  }
  load.xStart = static_cast<int32_t>(xs);
  load.xEnd = static_cast<int32_t>(xe);

  // Decode the line between the margins.
  const uint32_t n = length - 4;
  const int64_t size = load.lineBufferSize;
  uint8_t* line = load.lineBuffer.get();
  int64_t end = xs;
  if (load.compressionMode == 0) {
    // Raw data must fit in the line buffer together with both margins.
    if (xs + n + xe > size) return rasterFail(-79, "overflow raw raster. ");
    if (n > 0 && load.take(line + xs, n) != n) return rasterFail(-80, "incomplete raw raster. ");
    end = xs + n;
  } else if (load.compressionMode == 1) {
    uint32_t left = n;
    // Run coding with a signed control byte. A negative c repeats the next byte 1 - c times (-3
    // gives 4 copies); otherwise c + 1 literal bytes follow (5 gives 6). left counts the command
    // bytes still unread, so decoding never reads into the next command.
    while (left > 0) {
      const int c = load.takeByte();
      if (c < 0) return rasterFail(-81, "incomplete compress raster. ");
      --left;
      const int control = static_cast<int8_t>(c);
      if (control < 0) {
        if (left == 0) break;  // a trailing control byte ends the line
        const int value = load.takeByte();
        if (value < 0) return rasterFail(-82, "incomplete compress repeat raster. ");
        --left;
        const int count = 1 - control;
        // A run past the buffer fails rather than writing beyond it.
        if (end + count > size) return rasterFail(-83, "overflow compress repeat raster. ");
        std::memset(line + end, value, static_cast<std::size_t>(count));
        end += count;
      } else {
        const uint32_t count = static_cast<uint32_t>(control) + 1;
        if (end + count > size) return rasterFail(-84, "overflow compress raw raster. ");
        // A literal run past the command would eat the next command.
        if (count > left || load.take(line + end, count) != count) {
          return rasterFail(-85, "incomplete compress raw raster. ");
        }
        left -= count;
        end += count;
      }
    }
  } else {
    // zlib lines are not decoded for the picture.
    if (!load.skip(n)) return rasterFail(-80, "incomplete raw raster. ");
    return 0;
  }

  // Accumulate into the layer's planes.
  if (mSkipLayer || mRows <= 0) return 0;
  int64_t row = load.currentLine / 8;
  if (load.rasterDirection == 0) row = mRows - 1 - row;
  // Lines outside the plane are dropped without error.
  if (row < 0 || row >= mRows) return 0;
  const std::size_t slot = static_cast<std::size_t>(mLayers);
  // Bytes past the row width are not accumulated.
  const int64_t last = std::min<int64_t>(end, mRowWidth);
  const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(mRowWidth);
  if (!rp.white) {
    if (rp.plane >= mPlanesPerPixel || slot >= mColourPlanes.size() || !mColourPlanes[slot]) return 0;
    uint16_t* values = mColourPlanes[slot].get();
    // Up to 8 lines of at most 2048 each add into one value, reaching 16384. Only repeated line
    // numbers go beyond that, and there addSaturated stops at 65535.
    const std::array<uint16_t, 256>& table = mColourDots2Bit != 0 ? kDot4Table : kDot2Table;
    const std::size_t ppp = static_cast<std::size_t>(mPlanesPerPixel);
    for (int64_t x = xs; x < last; ++x) {
      // Colour values interleave the planes per pixel: with 4 planes, x 10 of row 0 in plane 2 is
      // value 42.
      uint16_t& v = values[(rowStart + static_cast<std::size_t>(x)) * ppp + static_cast<std::size_t>(rp.plane)];
      v = addSaturated(v, table[line[x]]);
    }
    return 0;
  }
  // Only the selected white channel and the both-channel codes (plane 255) count.
  if (rp.plane != 255 && rp.plane != mSelectedWhiteChannel) return 0;
  // A layer announced without white has no plane to add to.
  if (slot >= mWhitePlanes.size() || !mWhitePlanes[slot]) return 0;
  uint16_t* values = mWhitePlanes[slot].get();
  const std::array<uint16_t, 256>& table = mWhiteDots2Bit != 0 ? kDot4Table : kDot2Table;
  for (int64_t x = xs; x < last; ++x) {
    uint16_t& v = values[rowStart + static_cast<std::size_t>(x)];
    v = addSaturated(v, table[line[x]]);
  }
  return 0;
}

int CZepFile::endLayer(_ZEP_LOAD_PARAM&, char* message) {
  // A skipped layer only clears its flag. It is neither stretched nor counted, so the next layer
  // reuses its slot.
  if (mSkipLayer) {
    mSkipLayer = 0;
    return 0;
  }
  if (mLayers >= rd::kMaxLayers) return fail(message, rd::kColourPlaneMemory, "too many layers");
  // Stretching runs first, so the white adjustment and any widening work on rows at picture
  // resolution. The layer count rises only after both, which moves MakeRaster to the next slot.
  stretchLayer(mLayers);
  adjustWhite(mLayers);
  ++mLayers;
  return 0;
}

void CZepFile::stretchLayer(int layer) {
  // The layer's planes are changed in place through the const pointers these accessors return.
  uint16_t* white = const_cast<uint16_t*>(whitePlane(layer));
  uint16_t* colour = const_cast<uint16_t*>(colourPlanes(layer));
  // White has one value per pixel and is not stretched at 1200 x 300; stretchPlane does that only
  // for colour.
  stretchPlane(white, mRows, mRowWidth, 1, mHorizontalDpi, mVerticalDpi, false);
  stretchPlane(colour, mRows, mRowWidth, mPlanesPerPixel, mHorizontalDpi, mVerticalDpi, true);
}

void CZepFile::adjustWhite(int layer) {
  uint16_t* white = const_cast<uint16_t*>(whitePlane(layer));
  if (white == nullptr || mRows <= 0 || mRowWidth <= 0) return;
  const std::size_t count = static_cast<std::size_t>(mRowWidth) * static_cast<std::size_t>(mRows);
  // Kind 3 caps white at full coverage. Kind 2 doubles it first: 5000 becomes 10000, and 9000 is
  // capped at 16384. Other kinds keep their values.
  if (mLayerWhiteKind != 0) {
    if (mLayerWhiteKind == 3) {
      for (std::size_t i = 0; i < count; ++i) white[i] = std::min(white[i], kFullCoverage);
    } else if (mLayerWhiteKind == 2) {
      for (std::size_t i = 0; i < count; ++i) {
        white[i] = static_cast<uint16_t>(std::min<uint32_t>(2u * white[i], kFullCoverage));
      }
    }
    // 2-bit colour over 1-bit white: a white byte covers twice the width.
    if (mColourDots2Bit != 0 && mWhiteDots2Bit == 0) {
      for (int r = 0; r < mRows; ++r) {
        uint16_t* row = white + static_cast<std::size_t>(r) * static_cast<std::size_t>(mRowWidth);
        // Running x downward reads row[x / 2] before it is overwritten, so [a, b, c, ...] becomes
        // [a, a, b, b, ...].
        for (int x = mRowWidth - 1; x >= 0; --x) row[x] = row[x / 2];
      }
    }
  }
  // The correction, highlight and pass factors multiply. Correction on with pass step 3 gives s =
  // 1.375 / 0.95 ≈ 1.447, so 10000 becomes 14473; results cap at 16384 and are truncated.
  double s = mWhiteCorrection ? 1.0 / 0.95 : 1.0;
  if (!rd::usesPlainWhitePlan(mWhitePlanCode)) s *= rd::highlightFactor(mHighlight);
  // A step of 0 or below leaves the pass factor out.
  if (mWhitePassStep > 0) s *= whitePassFactor(mWhitePassStep);
  for (std::size_t i = 0; i < count; ++i) {
    white[i] = static_cast<uint16_t>(std::min(static_cast<double>(kFullCoverage), white[i] * s));
  }
}

int CZepFile::MakeTotalLayer(char* message) {
  const int total = mLayers;
  const std::size_t slot = static_cast<std::size_t>(total);
  // The total goes to the slot after the last finished layer.
  if (mColourPlanes.size() <= slot) mColourPlanes.resize(slot + 1);
  if (mWhitePlanes.size() <= slot) mWhitePlanes.resize(slot + 1);
  // A layer whose graphics end never came is not part of the total.
  mColourPlanes[slot].reset();
  mWhitePlanes[slot].reset();
  // White is summed only for job white kinds 2 and 3.
  const bool withWhite = mJobWhiteKind == 2 || mJobWhiteKind == 3;
  const std::size_t ppp = static_cast<std::size_t>(mPlanesPerPixel);
  int result = 0;
  mColourPlanes[slot].reset(static_cast<uint16_t*>(allocate(mPlaneValues * ppp * sizeof(uint16_t))));
  if (withWhite) mWhitePlanes[slot].reset(static_cast<uint16_t*>(allocate(mPlaneValues * sizeof(uint16_t))));
  // On a failed allocation neither plane is kept. The entry is still recorded below and the layer
  // count still rises, and the failure code is returned.
  if (!mColourPlanes[slot] || (withWhite && !mWhitePlanes[slot])) {
    mColourPlanes[slot].reset();
    mWhitePlanes[slot].reset();
    result = fail(message, rd::kWhitePlaneMemory, "alloc DIB memory");
  } else {
    uint16_t* colourSum = mColourPlanes[slot].get();
    uint16_t* whiteSum = mWhitePlanes[slot].get();
    // Sums follow the entry list, so a layer listed twice is added twice. Entries naming the total
    // or a later layer are skipped, and every sum caps at 16384.
    for (int e = 0; e < mLayerEntries; ++e) {
      const int layer = mLayerOfEntry[static_cast<std::size_t>(e)];
      if (layer < 0 || layer >= total) continue;
      if (const uint16_t* c = colourPlanes(layer)) {
        for (std::size_t i = 0; i < mPlaneValues * ppp; ++i) {
          colourSum[i] = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{colourSum[i]} + c[i], kFullCoverage));
        }
      }
      const uint16_t* w = whitePlane(layer);
      if (whiteSum != nullptr && w != nullptr) {
        for (std::size_t i = 0; i < mPlaneValues; ++i) {
          whiteSum[i] = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{whiteSum[i]} + w[i], kFullCoverage));
        }
      }
    }
  }
  const bool whiteAndColour = (mInkFlags & 0x0F) != 0 && (mInkFlags & 0x10) != 0;
  mLayerOfEntry.push_back(total);
  // Info keeps the ink flags above bit 4, shifted to start at bit 4, plus 3 when both a low-nibble
  // bit and bit 0x10 are set, else 2: flags 0x31 give 0x13.
  mInfoOfEntry.push_back(((mInkFlags >> 5) << 4) | (whiteAndColour ? 3 : 2));
  ++mLayerEntries;
  ++mLayers;
  return result;
}

bool CZepFile::ReShow(int entry, int8_t whiteView, int8_t special, int8_t finishingOnly, uint32_t background,
                      const qvr::PreviewColourSet& colours) {
  // Entries map to layers through mLayerOfEntry; rendering needs the picture buffer and that
  // layer's colour planes.
  if (entry < 0 || entry >= mLayerEntries) return false;
  const int layer = mLayerOfEntry[static_cast<std::size_t>(entry)];
  if (mPicture == nullptr || colourPlanes(layer) == nullptr) return false;
  // Black is passed as on unless the material turns it off; the result is true only when rendering
  // returns 0.
  return MakeRGBBmp(layer, whiteView, special, finishingOnly, background, mMaterialBlackOff == 0 ? 1 : 0, colours) == 0;
}

bool CZepFile::RenderEntry(uint8_t* out, std::size_t outBytes, int entry, int8_t whiteView, int8_t special,
                           int8_t finishingOnly, uint32_t background, const qvr::PreviewColourSet& colours,
                           int threads) const {
  // Renders into the caller's buffer instead of the picture, so it works on a const object; that
  // buffer must hold renderBytes.
  if (entry < 0 || entry >= mLayerEntries || out == nullptr || outBytes < renderBytes(colours)) return false;
  const int layer = mLayerOfEntry[static_cast<std::size_t>(entry)];
  if (mPicture == nullptr || colourPlanes(layer) == nullptr) return false;
  return renderLayer(out, layer, whiteView, special, finishingOnly, background, mMaterialBlackOff == 0 ? 1 : 0, colours,
                     threads) == 0;
}

std::size_t CZepFile::renderBytes(const qvr::PreviewColourSet& colours) const {
  if (mRowWidth <= 0 || mRows <= 0) return 0;
  // 3 bytes a pixel for opaque sets, else 4, which is never less than renderLayer writes: 4804 ×
  // 1000 pixels at 4 bytes need 19,216,000.
  return static_cast<std::size_t>(mRowWidth) * static_cast<std::size_t>(mRows) * (colours.opaque ? 3 : 4);
}

int CZepFile::MakeRGBBmp(int layer, int8_t whiteView, int8_t special, int8_t finishingOnly, uint32_t background,
                         int8_t withBlack, const qvr::PreviewColourSet& colours) {
  // The picture holds planes-per-pixel (at least 4) bytes per pixel.
  return renderLayer(mPicture, layer, whiteView, special, finishingOnly, background, withBlack, colours, 1);
}

int CZepFile::renderLayer(uint8_t* out, int layer, int8_t whiteView, int8_t special, int8_t finishingOnly,
                          uint32_t background, int8_t withBlack, const qvr::PreviewColourSet& colours,
                          int threads) const {
  const uint16_t* planes = colourPlanes(layer);
  // Nothing to render counts as success.
  if (planes == nullptr || out == nullptr || mRowWidth <= 0 || mRows <= 0) return 0;
  const std::size_t width = static_cast<std::size_t>(mRowWidth);
  const std::size_t ppp = static_cast<std::size_t>(mPlanesPerPixel);
  const bool withWhite = mJobWhiteKind == 2 || mJobWhiteKind == 3;
  // Bit 0 is finishing-only and bit 1 is special; mixInks adds the 6/7 ink pair for bit 0 and the
  // 4/5 pair for bit 1.
  const int flags = (finishingOnly ? 1 : 0) + (special ? 2 : 0);
  const bool standard = mResolutionIndex == 0;

  // A layer without white shows over the white of the last layers.
  const uint16_t* whiteSource = nullptr;
  if (withWhite) {
    whiteSource = whitePlane(layer);
    // White is tried in this order: the layer's own, then the layer numbered by the entry count
    // (less one once there are two or more entries), then the last layer.
    if (whiteSource == nullptr) whiteSource = whitePlane(mLayerEntries < 2 ? mLayerEntries : mLayerEntries - 1);
    if (whiteSource == nullptr) whiteSource = whitePlane(mLayers - 1);
  }
  // Resolution index 0 picks the standard members, any other the high-resolution ones; with white
  // and black, the grey LUT setting chooses between two further member sets.
  MatColorFunc member = standard ? colours.advancedCM : colours.advancedCMHr;
  // Without white, the garment is taken as white 0xFFFFFF and the white view stays off.
  uint32_t under = 0xFFFFFF;
  int8_t view = 0;
  if (withWhite) {
    under = background;
    view = whiteView;
    if (withBlack) {
      member = standard ? (mGreyLut ? colours.advancedCMNoBks : colours.advancedCMWcmy)
                        : (mGreyLut ? colours.wcmyHr : colours.advancedCMWcmyHr);
    }
  }
  // Bytes each member writes per pixel: 3 in the white view over a white
  // plane or for opaque sets, else 4.
  const std::size_t outPixel = colours.opaque || (view && withWhite) ? 3 : 4;

  // Every worker converts a block of rows at a time into its own scratch, so
  // memory follows the block, not the page.
  constexpr std::size_t kBlockRows = 16;
  const std::size_t rows = static_cast<std::size_t>(mRows);
  // Workers: the requested count, at least 1 and no more than the row blocks. 1000 rows make 63
  // blocks, so 8 threads give 8 workers, while 20 rows allow only 2.
  const std::size_t workers =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, (rows + kBlockRows - 1) / kBlockRows);
  struct Scratch {
    std::vector<uint8_t> colour;
    std::vector<uint8_t> white;
  };
  std::vector<Scratch> scratch(workers);
  try {
    for (Scratch& sc : scratch) {
      sc.colour.resize(kBlockRows * width * ppp);
      if (withWhite) sc.white.resize(kBlockRows * width);
    }
  } catch (const std::bad_alloc&) {
    // A failed scratch allocation returns the colour-plane memory code before any row is rendered.
    return rd::kColourPlaneMemory;
  }
  auto renderRows = [&](std::size_t first, std::size_t last, Scratch& sc) {
    for (std::size_t r = first; r < last; r += kBlockRows) {
      // A final short block converts only its own rows: for 1000 rows from 0, the block at 992 has
      // 8.
      const std::size_t n = std::min(kBlockRows, last - r) * width;
      const std::size_t p0 = r * width;
      const uint16_t* src = planes + p0 * ppp;
      // 16-bit densities round to 8 bits through (v + 128) >> 8, so 16384 gives 64 and 300 gives
      // 1; colour caps at 255.
      for (std::size_t i = 0; i < n * ppp; ++i) sc.colour[i] = static_cast<uint8_t>(std::min((src[i] + 128) >> 8, 255));
      const uint8_t* white = nullptr;
      if (withWhite) {
        if (whiteSource != nullptr) {
          for (std::size_t i = 0; i < n; ++i) {
            // White caps at 64, the top index that whiteAt and the opacity tables use.
            sc.white[i] = static_cast<uint8_t>(std::min((whiteSource[p0 + i] + 128) >> 8, 64));
          }
        } else {
          // With no white plane found, the member gets zero white.
          std::fill(sc.white.begin(), sc.white.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
        }
        white = sc.white.data();
      }
      // The member writes n pixels at outPixel bytes each, starting at the block's first pixel.
      member(out + p0 * outPixel, sc.colour.data(), static_cast<int>(ppp), flags, white, static_cast<int>(n), view,
             under);
    }
  };
  // Contiguous row ranges; the calling thread takes the first.
  const std::size_t share = (rows + workers - 1) / workers;
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) {
    // Ranges starting past the last row are empty.
    const std::size_t first = std::min(rows, t * share);
    const std::size_t last = std::min(rows, first + share);
    try {
      pool.emplace_back(renderRows, first, last, std::ref(scratch[t]));
    } catch (const std::system_error&) {
      // If a thread cannot start, its range is rendered here before the next worker is dispatched.
      renderRows(first, last, scratch[t]);  // no thread to be had: render here
    }
  }
  renderRows(0, std::min(rows, share), scratch[0]);
  // Every started thread is joined before returning, since the threads use the scratch buffers and
  // the output buffer.
  for (std::thread& th : pool) th.join();
  return 0;
}
