// Random dither, four-level sampling quantiser and blue-noise matrix dither.
#include "pipeline/halftone/dither.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "pipeline/halftone/dither_tables.h"

// Entries are in plane order K, Y, C, M, and each has shift 0.
const qvr::DitherMatrix DitherMatrixTable[4] = {
    {K1200Dither, kDitherMatrixCells, kDitherMatrixSide, kDitherMatrixSide, 0},
    {Y1200Dither, kDitherMatrixCells, kDitherMatrixSide, kDitherMatrixSide, 0},
    {C1200Dither, kDitherMatrixCells, kDitherMatrixSide, kDitherMatrixSide, 0},
    {M1200Dither, kDitherMatrixCells, kDitherMatrixSide, kDitherMatrixSide, 0},
};

namespace {

// Returned when a close handle is invalid; kDitherInvalid is returned when a dither handle is
// invalid.
constexpr int kDitherClose = -160;
constexpr int kDitherInvalid = -161;

bool invalidHandle(const void* handle) {
  // The all-ones pointer is refused alongside null.
  return !handle || handle == reinterpret_cast<const void*>(~uintptr_t{0});
}

struct DitherParam {
  uint8_t hiRes;
};

struct CaseParam {
  uint32_t width;
  uint8_t hiRes;
  uint32_t inkCount;
};

// xoshiro128++ shared by every random-dither call of the process. It is never
// reseeded, so the dot pattern continues from job to job.
struct Xoshiro128 {
  uint32_t s[4];

  // k is only ever 7 or 11, so neither shift reaches 0 or 32.
  static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  uint32_t output() const { return rotl(s[0] + s[3], 7) + s[0]; }
  void step() {
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
  }
};

// The pipeline's only lock: halftoning threads of different planes and jobs
// take turns on the one generator.
std::mutex gGeneratorLock;
// A fixed starting state, so a process's first dots are the same on every run.
Xoshiro128 gGenerator = {{0x8764000Bu, 0xF542D2D3u, 0x6FA035C3u, 0x77F2DB5Bu}};

// Packs dots most significant bit first; flush() top-aligns a partial byte.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  void put(bool dot) {
    acc_ = static_cast<uint8_t>(acc_ << 1 | (dot ? 1 : 0));
    if (++bits_ == 8) {
      *out_++ = acc_;
      acc_ = 0;
      bits_ = 0;
    }
  }
  void flush() {
    // The last partial byte is top-aligned: three bits 101 are stored as 10100000. Nothing is
    // written when the dots fill whole bytes.
    if (bits_) *out_ = static_cast<uint8_t>(acc_ << (8 - bits_));
  }

 private:
  uint8_t* out_;
  uint8_t acc_ = 0;
  int bits_ = 0;
};

int positiveMod(int value, int modulus) {
  // C++ % keeps the dividend's sign, so -1 % 128 is -1, which is lifted to 127.
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

}  // namespace

void* OpenZEDitherParam(uint8_t hiRes) {
  auto* handle = new (std::nothrow) DitherParam;
  if (handle) handle->hiRes = hiRes ? 1 : 0;
  return handle;
}

int CloseZEDitherParam(void* handle) {
  if (invalidHandle(handle)) return kDitherClose;
  delete static_cast<DitherParam*>(handle);
  return 0;
}

void ResetZEDither(void*) {}

int ZEDither(void* handle, uint16_t** in, uint8_t** out, int pixels, int /*outBytes*/, int firstPlane, int lastPlane) {
  if (invalidHandle(handle)) return kDitherInvalid;
  // An empty plane range returns before the lock is taken.
  if (firstPlane > lastPlane) return 0;
  const bool hiRes = static_cast<const DitherParam*>(handle)->hiRes != 0;
  // The whole call holds the lock on a local copy, so two calls never interleave their random
  // sequences. The copy is written back at the end.
  std::lock_guard<std::mutex> hold(gGeneratorLock);
  Xoshiro128 g = gGenerator;
  for (int p = firstPlane; p <= lastPlane; ++p) {
    const uint16_t* sample = in[p];
    BitWriter dots(out[p]);
    for (int x = 0; x < pixels; ++x) {
      // For a sample of 0x2000, a dot prints when the 14-bit field is below 8192, which is half of
      // its 16384 values.
      const uint32_t r = g.output();
      // The random field is 14 bits wide: any amount from 0x4000 up always
      // prints, as the printer's ink scale expects of this method.
      dots.put((r & 0x3FFF) < sample[x]);
      // The second dot uses the top 14 bits of the same output.
      if (hiRes) dots.put((r >> 18) < sample[x]);
      // The generator advances once per pixel, in hi-res as well.
      g.step();
    }
    dots.flush();
  }
  gGenerator = g;
  return 0;
}

namespace qvr {

// It draws from the same generator as ZEDither, so its outputs and the dither's dots come from one
// continuous sequence.
uint32_t next() {
  std::lock_guard<std::mutex> hold(gGeneratorLock);
  const uint32_t r = gGenerator.output();
  gGenerator.step();
  return r;
}

void randomDitherState(uint32_t state[4]) {
  std::lock_guard<std::mutex> hold(gGeneratorLock);
  std::memcpy(state, gGenerator.s, sizeof gGenerator.s);
}

}  // namespace qvr

void* OpenCase_BH13v4(int width, uint8_t hiRes, int inkCount) {
  auto* handle = new (std::nothrow) CaseParam;
  if (handle) {
    handle->width = static_cast<uint32_t>(width);
    handle->hiRes = hiRes ? 1 : 0;
    handle->inkCount = static_cast<uint32_t>(inkCount);
  }
  return handle;
}

void CloseCase_BH13v4(void* handle) {
  if (!invalidHandle(handle)) delete static_cast<CaseParam*>(handle);
}

void ResetCase_BH13v4(void*) {}

int WriteCase_BH13v4(void* handle, uint16_t** in, uint8_t** out, int pixels, int /*outBytes*/, int firstPlane,
                     int lastPlane) {
  // A null or all-ones handle returns 0 without writing anything.
  if (invalidHandle(handle)) return 0;
  const int hiRes = static_cast<const CaseParam*>(handle)->hiRes;
  for (int p = firstPlane; p <= lastPlane; ++p) {
    const uint16_t* sample = in[p];
    uint8_t* bytes = out[p];
    int c = 0, k = 0;
    for (int x = 0; x < pixels; ++x) {
      // Without hi-res c reaches 4 at pixels 3, 7, …; with hi-res at pixels 1, 3, …, so each byte
      // is taken from the last pixel of its group.
      c += 1 + hiRes;
      if (c >= 4) {
        // This gives the top four bits of the sample: 0xFF00 gives 15.
        const int q = sample[x] >> 12;
        bytes[k++] = static_cast<uint8_t>(hiRes ? (q << 2) | q : q);
        c = 0;
      }
    }
  }
  return 0;
}

void* OpenZEDither_BlueNoise(RESOLUTION) {
  return reinterpret_cast<void*>(uintptr_t{1});
}

int CloseZEDither_BlueNoise(void*) {
  return 0;
}

int ZEDither_BlueNoise(void* handle, uint16_t** in, uint8_t** out, int pixels, int line) {
  if (invalidHandle(handle)) return kDitherInvalid;
  for (int p = 0; p < 4; ++p) {
    const qvr::DitherMatrix& m = DitherMatrixTable[p];
    const uint16_t* row = m.matrix + positiveMod(line, m.height) * m.width;
    // Every matrix in the table has shift 0, so (line / 128) x 128 mod 128 is 0 and each line
    // starts at column 0.
    int column = positiveMod((line / m.height) * (m.width - m.shift), m.width);
    const uint16_t* sample = in[p];
    BitWriter dots(out[p]);
    for (int x = 0; x < pixels; ++x) {
      // The shift takes samples to 0..16320 against thresholds of 0..16383, and both fit in int16.
      // The strict comparison means a blank sample never sets a dot.
      dots.put(static_cast<int16_t>(sample[x] >> 2) > static_cast<int16_t>(row[column]));
      if (++column == m.width) column = 0;
    }
    dots.flush();
  }
  return 0;
}

namespace qvr {

int finishingDotsPerPixel(int bytes, int pixels) {
  // Computed in 64 bits. With bytes = 100, 400 pixels give 2 and 401 pixels give 1.
  return static_cast<int64_t>(pixels) <= 4 * static_cast<int64_t>(bytes) ? 2 : 1;
}

int ditherBlueNoiseFF(const uint16_t* in, uint8_t* outA, uint8_t* outB, int bytes, int pixels, int line,
                      int dotsPerPixel) {
  if (!in || !outA || !outB) return kDitherInvalid;
  // Both planes are cleared first, so bits can be OR'd in. A negative size counts as 0.
  if (bytes < 0) bytes = 0;
  std::memset(outA, 0, static_cast<size_t>(bytes));
  std::memset(outB, 0, static_cast<size_t>(bytes));
  if (pixels < 1) return 0;
  // The threshold walk runs on through the following matrix rows and wraps at
  // the end of the whole matrix, two thresholds per pixel.
  int i = positiveMod(line, kDitherMatrixSide) * kDitherMatrixSide;
  if (dotsPerPixel == 2) {
    // This limit keeps x / 4 below bytes.
    const int last = static_cast<int>(std::min<int64_t>(pixels, 4 * static_cast<int64_t>(bytes)));
    for (int x = 0; x < last; ++x) {
      const int16_t v = static_cast<int16_t>(in[x] >> 2);
      // Pixel x fills bits 2x mod 8: for x = 1 that is 0x20 and 0x10 of byte 0.
      const int b = (2 * x) % 8;
      const uint8_t hi = static_cast<uint8_t>(0x80 >> b), lo = static_cast<uint8_t>(0x40 >> b);
      uint8_t a = 0, c = 0;
      if (v > static_cast<int16_t>(K1200Dither[i])) a |= hi;
      if (v > static_cast<int16_t>(K1200Dither[i + 1])) a |= lo;
      if (v > static_cast<int16_t>(Y1200Dither[i])) c |= hi;
      if (v > static_cast<int16_t>(Y1200Dither[i + 1])) c |= lo;
      outA[x / 4] |= a;
      outB[x / 4] |= c;
      i += 2;
      // i starts at a multiple of 128 and moves in steps of 2, so it stays even and i + 1 stays
      // inside the matrix.
      if (i >= kDitherMatrixCells) i = 0;
    }
  } else {
    // 1-bit planes at 600 dpi across hold one dot per pixel; the walk keeps
    // its two-threshold stride so the pattern matches the other resolutions.
    const int last = static_cast<int>(std::min<int64_t>(pixels, 8 * static_cast<int64_t>(bytes)));
    // The bound keeps x / 8 below bytes.
    for (int x = 0; x < last; ++x) {
      const int16_t v = static_cast<int16_t>(in[x] >> 2);
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      if (v > static_cast<int16_t>(K1200Dither[i])) outA[x / 8] |= bit;
      if (v > static_cast<int16_t>(Y1200Dither[i])) outB[x / 8] |= bit;
      i += 2;
      if (i >= kDitherMatrixCells) i = 0;
    }
  }
  return 0;
}

}  // namespace qvr

int ZEDither_BlueNoise_FF(const uint16_t* in, uint8_t* outA, uint8_t* outB, int bytes, int pixels, int line) {
  // The layout is picked from the plane size against the pixel count.
  return qvr::ditherBlueNoiseFF(in, outA, outB, bytes, pixels, line, qvr::finishingDotsPerPixel(bytes, pixels));
}
