#include "pipeline/colour/lut_rgb_to_ink.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "pipeline/base/cpu_features.h"
#include "pipeline/colour/colour_handles.h"
#include "platform/byte_order.h"

namespace qvr {
namespace {

// Weight of a corner whose share of the cell is d sixteenths: floor(8192 d / 3),
// so a whole cell weighs 43690.
constexpr uint16_t tetraWeight(int d) {
  return static_cast<uint16_t>(8192 * d / 3);
}

// Slot of a corner in an entry, by the axes it steps along (R = 4, G = 2, B = 1).
constexpr int cornerSlot(int mask) {
  constexpr int kSlot[8] = {1, 3, 2, 4, 5, 7, 6, 8};
  return kSlot[mask];
}

// Builds one entry by the tetrahedral rule: sort the three fractions, the
// origin takes w(16 - s1), then one step along the largest axis w(s1 - s2),
// one more along the second w(s2 - s3), and the far corner w(s3).
constexpr SanTaiEntry makeEntry(int fr, int fg, int fb) {
  int s[3] = {fr, fg, fb};
  int axis[3] = {4, 2, 1};
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      if (s[b] > s[a]) {
        int t = s[a];
        s[a] = s[b];
        s[b] = t;
        t = axis[a];
        axis[a] = axis[b];
        axis[b] = t;
      }
    }
  }
  SanTaiEntry e{};
  e[cornerSlot(0)] += tetraWeight(16 - s[0]);
  e[cornerSlot(axis[0])] += tetraWeight(s[0] - s[1]);
  e[cornerSlot(axis[0] | axis[1])] += tetraWeight(s[1] - s[2]);
  e[cornerSlot(7)] += tetraWeight(s[2]);
  unsigned sum = 0;
  for (int c = 1; c < 9; ++c) sum += e[c];
  e[0] = static_cast<uint16_t>(sum);
  return e;
}

using SanTaiAll = std::array<SanTaiTable, 17>;

constexpr SanTaiAll makeAll() {
  SanTaiAll all{};
  for (int fb = 0; fb < 17; ++fb)
    for (int fg = 0; fg < 17; ++fg)
      for (int fr = 0; fr < 17; ++fr) all[fb][fg][fr] = makeEntry(fr, fg, fb);
  return all;
}

constexpr SanTaiAll kSanTai = makeAll();

static_assert(kSanTai[0][0][0][0] == 43690 && kSanTai[0][0][0][1] == 43690);
static_assert(kSanTai[0][0][1][1] == 40960 && kSanTai[0][0][1][5] == 2730);
static_assert(kSanTai[4][8][12][0] == 43688 && kSanTai[4][8][12][5] == 10922 && kSanTai[4][8][12][6] == 10922 &&
              kSanTai[4][8][12][8] == 10922);
static_assert(kSanTai[16][16][16][8] == 43690);

// Node offsets of the corners from the cell's base node, by the axes a
// corner steps along (R = 4, G = 2, B = 1).
constexpr uint16_t kStepOffset[8] = {0, 1, 17, 18, 289, 290, 306, 307};

// The hot-path form of an entry: a tetrahedron always touches the origin, one
// corner along its largest axis, one further along its second axis and the far
// corner (R,G,B); only the middle two vary. A corner of weight 0 still adds 0,
// so reading all four gives the entry's sum exactly, without a branch, and each
// step stays inside the grid (a cell index is at most 15).
// The reciprocal divides exactly: with m = ceil(2^44 / d), d < 2^16 and every
// sum below 2^28 (43690 x 4080), (acc * m) >> 44 equals acc / d, because the
// error term acc (m d - 2^44) / 2^44 stays below 1.
struct Tetra {
  uint16_t step1;   // corner along the largest axis
  uint16_t step12;  // corner along the two largest axes
  uint16_t weight[4];
  uint32_t reciprocal;
};
static_assert(sizeof(Tetra) == 16);

constexpr int kReciprocalShift = 44;
constexpr uint32_t exactReciprocal(uint16_t d) {
  return static_cast<uint32_t>(((uint64_t{1} << kReciprocalShift) + d - 1) / d);
}

constexpr std::array<Tetra, kLutNodes> makeTetra() {
  std::array<Tetra, kLutNodes> out{};
  for (int fb = 0; fb < 17; ++fb)
    for (int fg = 0; fg < 17; ++fg)
      for (int fr = 0; fr < 17; ++fr) {
        int s[3] = {fr, fg, fb};
        int axis[3] = {4, 2, 1};
        for (int a = 0; a < 3; ++a) {
          for (int b = a + 1; b < 3; ++b) {
            if (s[b] > s[a]) {
              int t = s[a];
              s[a] = s[b];
              s[b] = t;
              t = axis[a];
              axis[a] = axis[b];
              axis[b] = t;
            }
          }
        }
        const SanTaiEntry& e = kSanTai[fb][fg][fr];
        Tetra t{};
        t.step1 = kStepOffset[axis[0]];
        t.step12 = kStepOffset[axis[0] | axis[1]];
        t.weight[0] = e[cornerSlot(0)];
        t.weight[1] = e[cornerSlot(axis[0])];
        t.weight[2] = e[cornerSlot(axis[0] | axis[1])];
        t.weight[3] = e[cornerSlot(7)];
        t.reciprocal = exactReciprocal(e[0]);
        out[(fb * 17 + fg) * 17 + fr] = t;
      }
  return out;
}

constexpr std::array<Tetra, kLutNodes> kTetra = makeTetra();

// The four weights must be the entry's only non-zero weights and sum to its
// divisor, or the fixed corners would not reproduce the table.
constexpr bool tetraMatchesTable() {
  for (int fb = 0; fb < 17; ++fb)
    for (int fg = 0; fg < 17; ++fg)
      for (int fr = 0; fr < 17; ++fr) {
        const Tetra& t = kTetra[(fb * 17 + fg) * 17 + fr];
        const SanTaiEntry& e = kSanTai[fb][fg][fr];
        unsigned sum = 0, all = 0;
        for (uint16_t w : t.weight) sum += w;
        for (int c = 1; c < 9; ++c) all += e[c];
        if (sum != e[0] || all != e[0]) return false;
      }
  return true;
}
static_assert(tetraMatchesTable());

// Largest value a node may hold; larger file values are cut so that every
// later table lookup (calibration) stays inside its 4081 entries.
constexpr uint16_t kMaxInk = 4080;

// Per channel value, its share of a pixel's two indices: the weight entry
// (fractions fr + 17 fg + 289 fb, where 255 has fraction 16 so that it lands
// on node 16) in the low half and the base node (cells 289 iR + 17 iG + iB)
// in the high half. Both sums stay below 2^16, so one addition adds both.
struct ChannelIndex {
  uint32_t r[256], g[256], b[256];
};

constexpr ChannelIndex makeChannelIndex() {
  ChannelIndex t{};
  for (uint32_t v = 0; v < 256; ++v) {
    const uint32_t fraction = v == 255 ? 16 : (v & 15), cell = v >> 4;
    t.r[v] = (cell * 289) << 16 | fraction;
    t.g[v] = (cell * 17) << 16 | fraction * 17;
    t.b[v] = cell << 16 | fraction * 289;
  }
  return t;
}

constexpr ChannelIndex kChannelIndex = makeChannelIndex();

// Evaluates the grid at one colour; Count values (or count when Count is 0)
// go to out[k * stride]. A fixed Count unrolls the inks.
template <int Count>
inline void lookupN(const uint8_t* rgb, uint16_t* out, size_t stride, const uint16_t* nodes, int count) {
  const int n = Count > 0 ? Count : count;
  const uint32_t both = kChannelIndex.r[rgb[0]] + kChannelIndex.g[rgb[1]] + kChannelIndex.b[rgb[2]];
  const Tetra& t = kTetra[both & 0xFFFF];
  const size_t base = both >> 16;
  const uint16_t* n0 = nodes + base * n;
  const uint16_t* n1 = nodes + (base + t.step1) * n;
  const uint16_t* n2 = nodes + (base + t.step12) * n;
  const uint16_t* n3 = nodes + (base + 307) * n;
  const uint32_t w0 = t.weight[0], w1 = t.weight[1], w2 = t.weight[2], w3 = t.weight[3];
  const uint64_t m = t.reciprocal;
  for (int k = 0; k < n; ++k) {
    const uint32_t acc = w0 * n0[k] + w1 * n1[k] + w2 * n2[k] + w3 * n3[k];
    out[k * stride] = static_cast<uint16_t>((acc * m) >> kReciprocalShift);
  }
}

inline void lookup(const uint8_t* rgb, uint16_t* out, const uint16_t* nodes, int count) {
  lookupN<0>(rgb, out, 1, nodes, count);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr char kLutMagic[16] = "Zentar LUT File";

// Fills a run of pixels equal to the previous one, from strip pixel i on,
// with the previous pixel's values (which may lie at the end of the previous
// strip). Returns the index after the run. Kept out of line: photos have few
// runs, and the pixel loop keeps its registers.
[[gnu::noinline]] int fillRun(uint16_t* stage, int stride, int n, const uint8_t* strip, int i, int length) {
  const int j = i > 0 ? i - 1 : stride - 1;
  const uint8_t* p = strip + 3 * i;
  int end = i + 1;
  while (end < length && std::memcmp(strip + 3 * end, p, 3) == 0) ++end;
  for (int k = 0; k < n; ++k) std::fill(stage + k * stride + i, stage + k * stride + end, stage[k * stride + j]);
  return end;
}

// Converts a row through the grid with Count inks (0: any count); with
// keyWhite the white-only key colour (254, 254, 254) gives no colour and full
// white instead of a lookup. A run of equal pixels costs one lookup. The
// planes of a line are separate blocks; each row is staged pixel by pixel in
// a small ink-major block (one row of kStage per ink) and copied out in
// strips, so the pixel loop needs one pointer instead of one per plane.
template <int Count>
void convertRowN(const uint16_t* nodes, int count, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0,
                 bool keyWhite) {
  constexpr int kStage = 256;
  const int n = Count > 0 ? Count : count;
  uint16_t stage[kLutMaxInks * kStage];
  uint32_t last = ~0u;  // packed colour of the previous pixel; none at first
  for (int32_t start = 0; start < width; start += kStage) {
    const int length = width - start < kStage ? width - start : kStage;
    const uint8_t* strip = rgb + 3 * static_cast<size_t>(start);
    for (int i = 0; i < length; ++i) {
      const uint8_t* p = strip + 3 * i;
      const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      if (colour == last) {
        i = fillRun(stage, kStage, n, strip, i, length) - 1;
        continue;
      }
      last = colour;
      if (keyWhite && colour == 0xFEFEFE) {
        for (int k = 0; k < n - 1; ++k) stage[k * kStage + i] = 0;
        stage[(n - 1) * kStage + i] = 4080;
      } else {
        lookupN<Count>(p, stage + i, kStage, nodes, n);
      }
    }
    for (int k = 0; k < n; ++k)
      std::memcpy(planes[k] + x0 + start, stage + k * kStage, sizeof(uint16_t) * static_cast<size_t>(length));
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define QVR_HAVE_AVX2_LUT 1
#define QVR_LUT_AVX2 __attribute__((target("avx2")))

// The grid in AVX2 vectors: a pixel's inks side by side in eight 32-bit
// lanes, each corner one 16-byte load of its node (the lanes past the ink
// count read the next node's first values and are never stored), the exact
// reciprocal division done in 64-bit halves. The stage is pixel-major, eight
// values a pixel. A 16-byte load stays inside the grid for every corner but
// the far one of the last cell (node 4912, base 4605), which the plain lookup
// takes.
constexpr size_t kLastFarBase = kLutNodes - 1 - 307;

// A corner's eight values widened to 32 bits, times the corner's weight.
QVR_LUT_AVX2 inline __m256i weightedCorner(const uint16_t* node, uint32_t weight) {
  const __m256i values = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(node)));
  return _mm256_mullo_epi32(values, _mm256_set1_epi32(static_cast<int>(weight)));
}

QVR_LUT_AVX2 inline void lookupAvx2(const uint8_t* rgb, uint16_t* out, const uint16_t* nodes, int n) {
  const uint32_t both = kChannelIndex.r[rgb[0]] + kChannelIndex.g[rgb[1]] + kChannelIndex.b[rgb[2]];
  const Tetra& t = kTetra[both & 0xFFFF];
  const size_t base = both >> 16;
  if (base == kLastFarBase) {
    lookupN<0>(rgb, out, 1, nodes, n);
    return;
  }
  __m256i acc = weightedCorner(nodes + base * n, t.weight[0]);
  acc = _mm256_add_epi32(acc, weightedCorner(nodes + (base + t.step1) * n, t.weight[1]));
  acc = _mm256_add_epi32(acc, weightedCorner(nodes + (base + t.step12) * n, t.weight[2]));
  acc = _mm256_add_epi32(acc, weightedCorner(nodes + (base + 307) * n, t.weight[3]));
  const __m256i m = _mm256_set1_epi32(static_cast<int>(t.reciprocal));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(acc, m), kReciprocalShift);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(acc, 32), m), kReciprocalShift);
  const __m256i quotients = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
  // Quotients are at most 4080: packing keeps them; the two halves meet in
  // the low 128 bits.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(quotients, quotients), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// convertRowN on the AVX2 lookup: the same runs, key colour and strips.
QVR_LUT_AVX2 void convertRowAvx2(const uint16_t* nodes, int n, const uint8_t* rgb, uint16_t** planes, int32_t width,
                                 int32_t x0, bool keyWhite) {
  constexpr int kStage = 256, kLanes = 8;
  alignas(32) uint16_t stage[kLanes * kStage];
  alignas(16) uint16_t key[kLanes] = {};
  key[n - 1] = 4080;
  uint32_t last = ~0u;  // packed colour of the previous pixel; none at first
  for (int32_t start = 0; start < width; start += kStage) {
    const int length = width - start < kStage ? width - start : kStage;
    const uint8_t* strip = rgb + 3 * static_cast<size_t>(start);
    for (int i = 0; i < length; ++i) {
      const uint8_t* p = strip + 3 * i;
      const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      uint16_t* out = stage + kLanes * i;
      if (colour == last) {
        // The previous pixel may be the last of the previous strip.
        const uint16_t* previous = i > 0 ? out - kLanes : stage + kLanes * (kStage - 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous)));
        continue;
      }
      last = colour;
      if (keyWhite && colour == 0xFEFEFE) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_load_si128(reinterpret_cast<const __m128i*>(key)));
      } else {
        lookupAvx2(p, out, nodes, n);
      }
    }
    for (int k = 0; k < n; ++k) {
      uint16_t* plane = planes[k] + x0 + start;
      for (int i = 0; i < length; ++i) plane[i] = stage[kLanes * i + k];
    }
  }
}
#endif

bool avx2Supported() {
#ifdef QVR_HAVE_AVX2_LUT
  return cpuHasAvx2();
#else
  return false;
#endif
}

std::atomic<LutKernel> chosenKernel{LutKernel::Auto};

int32_t convertRow(ZE_LUT_PARAM* h, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0, bool keyWhite) {
  if (!liveHandle(h)) return -719;
  const uint16_t* nodes = h->nodes.data();
  const int count = h->inkCount;
#ifdef QVR_HAVE_AVX2_LUT
  if (chosenKernel.load(std::memory_order_relaxed) != LutKernel::Scalar && avx2Supported()) {
    convertRowAvx2(nodes, count, rgb, planes, width, x0, keyWhite);
    return 0;
  }
#endif
  switch (count) {
    case 4:
      convertRowN<4>(nodes, count, rgb, planes, width, x0, keyWhite);
      break;
    case 5:
      convertRowN<5>(nodes, count, rgb, planes, width, x0, keyWhite);
      break;
    case 6:
      convertRowN<6>(nodes, count, rgb, planes, width, x0, keyWhite);
      break;
    case 7:
      convertRowN<7>(nodes, count, rgb, planes, width, x0, keyWhite);
      break;
    default:
      convertRowN<0>(nodes, count, rgb, planes, width, x0, keyWhite);
      break;
  }
  return 0;
}

}  // namespace

const SanTaiTable& sanTaiTable(int fb) {
  return kSanTai[fb];
}

bool useLutKernel(LutKernel kernel) {
  if (kernel == LutKernel::Avx2 && !avx2Supported()) return false;
  chosenKernel.store(kernel, std::memory_order_relaxed);
  return true;
}

LutKernel lutKernel() {
  return chosenKernel.load(std::memory_order_relaxed);
}

}  // namespace qvr

const qvr::SanTaiTable& SanTaiTbl_B00 = qvr::kSanTai[0];
const qvr::SanTaiTable& SanTaiTbl_B01 = qvr::kSanTai[1];
const qvr::SanTaiTable& SanTaiTbl_B02 = qvr::kSanTai[2];
const qvr::SanTaiTable& SanTaiTbl_B03 = qvr::kSanTai[3];
const qvr::SanTaiTable& SanTaiTbl_B04 = qvr::kSanTai[4];
const qvr::SanTaiTable& SanTaiTbl_B05 = qvr::kSanTai[5];
const qvr::SanTaiTable& SanTaiTbl_B06 = qvr::kSanTai[6];
const qvr::SanTaiTable& SanTaiTbl_B07 = qvr::kSanTai[7];
const qvr::SanTaiTable& SanTaiTbl_B08 = qvr::kSanTai[8];
const qvr::SanTaiTable& SanTaiTbl_B09 = qvr::kSanTai[9];
const qvr::SanTaiTable& SanTaiTbl_B10 = qvr::kSanTai[10];
const qvr::SanTaiTable& SanTaiTbl_B11 = qvr::kSanTai[11];
const qvr::SanTaiTable& SanTaiTbl_B12 = qvr::kSanTai[12];
const qvr::SanTaiTable& SanTaiTbl_B13 = qvr::kSanTai[13];
const qvr::SanTaiTable& SanTaiTbl_B14 = qvr::kSanTai[14];
const qvr::SanTaiTable& SanTaiTbl_B15 = qvr::kSanTai[15];
const qvr::SanTaiTable& SanTaiTbl_B16 = qvr::kSanTai[16];

extern "C" {

ZE_LUT_PARAM* OpenZELutParam_OutCMYKW(const char* path, int8_t special, int8_t white, int8_t whiteOnly,
                                      int32_t inkCount, int32_t* err) {
  using namespace qvr;
  int32_t code = 0;
  ZE_LUT_PARAM* handle = nullptr;
  try {
    if (inkCount < 1 || inkCount > kLutMaxInks) {
      code = -704;
    } else if (File f{path ? std::fopen(path, "rb") : nullptr}; !f) {
      code = -701;
    } else {
      uint8_t header[kLutHeaderBytes];
      const uint32_t expected = 2u + (white ? 1u : 0u) + (special ? 2u : 0u);
      if (std::fread(header, 1, sizeof header, f.get()) != sizeof header ||
          std::memcmp(header, kLutMagic, sizeof kLutMagic) != 0 || load_le32(header + 32) != expected) {
        code = -704;
      } else {
        const size_t values = static_cast<size_t>(kLutNodes) * inkCount;
        std::vector<uint8_t> raw(values * 2);
        if (std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) {
          code = -703;
        } else {
          auto lut = std::make_unique<ZE_LUT_PARAM>();
          lut->nodes.resize(values);
          for (size_t i = 0; i < values; ++i) {
            const uint16_t v = load_le16(raw.data() + 2 * i);
            lut->nodes[i] = v > kMaxInk ? kMaxInk : v;
          }
          lut->whiteOnly = (whiteOnly && white) ? 1 : 0;
          lut->inkCount = inkCount;
          handle = lut.release();
        }
      }
    }
  } catch (...) {
    code = -701;
  }
  if (err) *err = code;
  return code == 0 ? handle : failedHandle<ZE_LUT_PARAM>();
}

int32_t CloseZELutParam(ZE_LUT_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return -605;
  delete handle;
  return 0;
}

int32_t RGB8ToCMYK16_Sankaku(const uint8_t* rgb, uint16_t* out, const uint16_t* nodes, int32_t count) {
  qvr::lookup(rgb, out, nodes, count);
  return 0;
}

int32_t ZELutRGB8toCMYK16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0) {
  return qvr::convertRow(handle, rgb, planes, width, x0, false);
}

int32_t ZELutRGB8toCMYKW16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0) {
  return qvr::convertRow(handle, rgb, planes, width, x0, true);
}

int32_t ZELutRGB8toK16(ZE_LUT_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0) {
  if (!qvr::liveHandle(handle)) return -719;
  const bool contrast = qvr::curvePresent(handle->contrastCurve);
  const bool brightness = qvr::curvePresent(handle->brightnessCurve);
  for (int32_t x = 0; x < width; ++x) {
    int c[3] = {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
    for (int& v : c) {
      if (contrast && v < 255) v = handle->contrastCurve[v] >> 2;
      if (brightness && v != 255) v = handle->brightnessCurve[v] >> 2;
    }
    const int y = ((3 * c[0] + 6 * c[1] + c[2]) * 6554) >> 16;
    planes[0][x0 + x] = static_cast<uint16_t>(4080 - 16 * y);
    planes[1][x0 + x] = 0;
    planes[2][x0 + x] = 0;
    planes[3][x0 + x] = 0;
  }
  return 0;
}

}  // extern "C"
