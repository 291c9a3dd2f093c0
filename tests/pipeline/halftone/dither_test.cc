/*
 * Checks the halftoners against exact models: the random dither against a xoshiro128++ copy of the
 * one shared generator, the sampling quantiser against nibbles of chosen pixels, and the
 * blue-noise and finishing-fluid dithers against the threshold matrices. The shared generator is
 * global state, so Reference snapshots it just before a call and replays the steps the call should
 * take; a match with qvr::next then proves the exact step count. Sentinel bytes of 0xEE show how
 * far each call writes.
 */
#include "pipeline/halftone/dither.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <thread>
#include <vector>

#include "pipeline/halftone/dither_tables.h"

namespace {

// Reference xoshiro128++ following the shared generator from a snapshot.
struct Reference {
  // The snapshot is taken at construction, so a Reference must be made after every earlier dither
  // call and before the one it follows.
  uint32_t s[4];
  Reference() { qvr::randomDitherState(s); }
  static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  uint32_t next() {
    const uint32_t r = rotl(s[0] + s[3], 7) + s[0];
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return r;
  }
};

// Bit i lives in byte i / 8 under mask 0x80 >> (i % 8): bit 10 is mask 0x20 of byte 1.
bool bitAt(const uint8_t* bytes, int i) {
  return bytes[i / 8] & (0x80 >> (i % 8));
}

int popcount(const std::vector<uint8_t>& bytes) {
  int n = 0;
  for (uint8_t b : bytes) n += std::popcount(b);
  return n;
}

struct DitherHandle {
  explicit DitherHandle(bool hiRes) : h(OpenZEDitherParam(hiRes ? 1 : 0)) {}
  ~DitherHandle() { CloseZEDitherParam(h); }
  void* h;
};

TEST(RandomDither, FollowsTheSharedSequenceAcrossPlanes) {
  for (bool hiRes : {false, true}) {
    DitherHandle d(hiRes);
    const int pixels = 37;
    std::vector<uint16_t> p0(pixels), p1(pixels);
    for (int x = 0; x < pixels; ++x) {
      p0[x] = static_cast<uint16_t>(x * 440);
      p1[x] = static_cast<uint16_t>(16383 - x * 300);
    }
    uint16_t* in[2] = {p0.data(), p1.data()};
    const int bytes = (pixels * (hiRes ? 2 : 1) + 7) / 8;
    std::vector<uint8_t> o0(bytes + 1, 0xEE), o1(bytes + 1, 0xEE);
    uint8_t* out[2] = {o0.data(), o1.data()};

    Reference ref;
    // The last two arguments, 0 and 1, take planes 0 through 1; plane 0 uses the first 37 steps
    // and plane 1 the next 37.
    ASSERT_EQ(ZEDither(d.h, in, out, pixels, 0, 0, 1), 0);
    for (int p = 0; p < 2; ++p) {
      const uint16_t* s = in[p];
      int bit = 0;
      for (int x = 0; x < pixels; ++x) {
        const uint32_t r = ref.next();
        // A dot prints where the low 14 random bits fall below the sample, so the samples (0 to
        // 15840 in plane 0, 16383 down to 5583 in plane 1) give both outcomes.
        EXPECT_EQ(bitAt(out[p], bit++), (r & 0x3FFF) < s[x]) << p << "/" << x;
        if (hiRes) {
          // The second dot reuses the same step and thresholds its top 14 bits, so hiRes still
          // takes one step per pixel.
          EXPECT_EQ(bitAt(out[p], bit++), (r >> 18) < s[x]) << p << "/" << x;
        }
      }
      for (; bit < bytes * 8; ++bit) EXPECT_FALSE(bitAt(out[p], bit)) << "tail bit " << bit;
      EXPECT_EQ(out[p][bytes], 0xEE) << "wrote past the line";
    }
    // The generator continues where the call left it.
    EXPECT_EQ(qvr::next(), ref.next());
  }
}

TEST(RandomDither, FlatFields) {
  DitherHandle d(false);
  struct Case {
    uint16_t sample;
    double minCoverage, maxCoverage;
  } cases[] = {
      {0, 0.0, 0.0},                               // no dot, but the generator still moves
      {0x4000, 1.0, 1.0},                          // at or above the 14-bit field: always a dot
      {0xFF00, 1.0, 1.0},   {0x1000, 0.23, 0.27},  // a quarter of the field
      {0x2000, 0.48, 0.52},
  };
  // 8000 pixels fill 1000 bytes exactly; at 0x1000 the expected coverage is 4096 / 16384 = 0.25
  // with a standard deviation near 0.005, so the 0.02 margins span about four deviations.
  const int pixels = 8000;
  for (const Case& c : cases) {
    std::vector<uint16_t> plane(pixels, c.sample);
    std::vector<uint8_t> bytes(pixels / 8);
    uint16_t* in[1] = {plane.data()};
    uint8_t* out[1] = {bytes.data()};
    Reference ref;
    ASSERT_EQ(ZEDither(d.h, in, out, pixels, 0, 0, 0), 0);
    const double coverage = popcount(bytes) / double(pixels);
    EXPECT_GE(coverage, c.minCoverage) << c.sample;
    EXPECT_LE(coverage, c.maxCoverage) << c.sample;
    // Replaying 8000 steps and matching the next output shows one step per pixel, zero samples
    // included.
    for (int i = 0; i < pixels; ++i) ref.next();
    EXPECT_EQ(qvr::next(), ref.next()) << "one step per pixel";
  }
}

TEST(RandomDither, TenPixelsGiveAFullAndATopAlignedByte) {
  DitherHandle d(false);
  std::vector<uint16_t> plane(10, 0xFF00);
  uint8_t bytes[3] = {0, 0, 0x5A};
  uint16_t* in[1] = {plane.data()};
  uint8_t* out[1] = {bytes};
  // All ten pixels print: eight fill byte 0, the last two set the top bits of byte 1 as 0xC0, and
  // byte 2 keeps its 0x5A.
  ASSERT_EQ(ZEDither(d.h, in, out, 10, 2, 0, 0), 0);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xC0);
  EXPECT_EQ(bytes[2], 0x5A);
}

TEST(RandomDither, HandlesAndEmptyRanges) {
  EXPECT_EQ(CloseZEDitherParam(nullptr), -160);
  EXPECT_EQ(CloseZEDitherParam(reinterpret_cast<void*>(~uintptr_t{0})), -160);
  EXPECT_EQ(ZEDither(nullptr, nullptr, nullptr, 10, 0, 0, 0), -161);
  DitherHandle d(false);
  uint32_t before[4], after[4];
  qvr::randomDitherState(before);
  // A plane range from 3 to 2 is empty, so the null buffers are never reached and the generator
  // state stays identical.
  EXPECT_EQ(ZEDither(d.h, nullptr, nullptr, 10, 0, 3, 2), 0);
  qvr::randomDitherState(after);
  EXPECT_TRUE(std::equal(before, before + 4, after));
}

// Threads halftoning different planes take turns on the one generator: every
// pixel of every call takes exactly one step, none is lost or repeated.
TEST(RandomDither, ThreadsShareTheGeneratorUnderItsLock) {
  // The reference snapshot precedes all threads; the order of the calls is not checked, only that
  // 4 x 50 x 333 = 66600 steps were taken in total.
  constexpr int kThreads = 4, kCalls = 50, kPixels = 333;
  Reference ref;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      DitherHandle d(true);
      std::vector<uint16_t> plane(kPixels, 0x2000);
      std::vector<uint8_t> bytes((2 * kPixels + 7) / 8);
      uint16_t* in[1] = {plane.data()};
      uint8_t* out[1] = {bytes.data()};
      for (int c = 0; c < kCalls; ++c) ZEDither(d.h, in, out, kPixels, 0, 0, 0);
    });
  }
  for (auto& th : threads) th.join();
  for (int i = 0; i < kThreads * kCalls * kPixels; ++i) ref.next();
  EXPECT_EQ(qvr::next(), ref.next());
}

TEST(SamplingQuantiser, OneByteFromTheLastPixelOfEachGroup) {
  std::vector<uint16_t> plane = {0x1000, 0x2000, 0x3000, 0xA123, 0xF000, 0xFF00, 0x5000, 0x6000};
  uint16_t* in[1] = {plane.data()};
  uint8_t bytes[4];

  // In the plain mode pixels form groups of four and the byte is the top four bits of the group's
  // last pixel: pixel 3 is 0xA123, giving 0x0A.
  void* plain = OpenCase_BH13v4(8, 0, 1);
  ASSERT_NE(plain, nullptr);
  std::fill(bytes, bytes + 4, 0xEE);
  uint8_t* out[1] = {bytes};
  ASSERT_EQ(WriteCase_BH13v4(plain, in, out, 6, 0, 0, 0), 0);
  EXPECT_EQ(bytes[0], 0x0A);  // pixel 3
  EXPECT_EQ(bytes[1], 0xEE);  // pixels 4 and 5 complete no group
  CloseCase_BH13v4(plain);

  // In the hiRes mode groups are two pixels and the nibble v appears as (v << 2) | v: pixel 1,
  // 0x2000, gives v 2 and byte 10.
  void* hiRes = OpenCase_BH13v4(8, 1, 1);
  std::fill(bytes, bytes + 4, 0xEE);
  ASSERT_EQ(WriteCase_BH13v4(hiRes, in, out, 8, 0, 0, 0), 0);
  const uint8_t expected[4] = {(2 << 2) | 2, (10 << 2) | 10, (15 << 2) | 15, (6 << 2) | 6};
  EXPECT_TRUE(std::equal(bytes, bytes + 4, expected));
  CloseCase_BH13v4(hiRes);
}

TEST(BlueNoiseDither, FlatFieldOverTheMatrixGivesExactCoverage) {
  void* h = OpenZEDither_BlueNoise(RESOLUTION{3, 3});
  EXPECT_EQ(h, reinterpret_cast<void*>(1));
  constexpr int pixels = 128;
  for (uint16_t sample : {uint16_t{0}, uint16_t{0x1234}, uint16_t{0x8000}, uint16_t{0xFF00}}) {
    std::vector<uint16_t> planes[4];
    std::vector<uint8_t> bytes[4];
    uint16_t* in[4];
    uint8_t* out[4];
    for (int p = 0; p < 4; ++p) {
      planes[p].assign(pixels, sample);
      bytes[p].assign(pixels / 8, 0);
      in[p] = planes[p].data();
      out[p] = bytes[p].data();
    }
    int dots[4] = {0, 0, 0, 0};
    // 128 lines of 128 pixels visit each matrix cell once, so 0x1234 must give 4660 >> 2 = 1165
    // dots per plane.
    for (int line = 0; line < 128; ++line) {
      ASSERT_EQ(ZEDither_BlueNoise(h, in, out, pixels, line), 0);
      for (int p = 0; p < 4; ++p) dots[p] += popcount(bytes[p]);
    }
    // Thresholds 0 .. (sample >> 2) - 1 print: each once per matrix.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dots[p], sample >> 2) << p;
  }
  EXPECT_EQ(ZEDither_BlueNoise(nullptr, nullptr, nullptr, 8, 0), -161);
  EXPECT_EQ(CloseZEDither_BlueNoise(h), 0);
}

TEST(BlueNoiseDither, RowOfTheLineAndPartialByte) {
  void* h = OpenZEDither_BlueNoise(RESOLUTION{0, 0});
  std::vector<uint16_t> ramp(13);
  for (int x = 0; x < 13; ++x) ramp[x] = static_cast<uint16_t>(x * 5000);
  uint16_t* in[4] = {ramp.data(), ramp.data(), ramp.data(), ramp.data()};
  uint8_t bytes[4][3];
  uint8_t* out[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  for (auto& b : bytes) std::fill(b, b + 3, 0xEE);
  ASSERT_EQ(ZEDither_BlueNoise(h, in, out, 13, 130), 0);
  for (int p = 0; p < 4; ++p) {
    const uint16_t* row = DitherMatrixTable[p].matrix + 2 * 128;  // line 130 is row 2
    for (int x = 0; x < 13; ++x) EXPECT_EQ(bitAt(bytes[p], x), (ramp[x] >> 2) > row[x]) << p << "/" << x;
    for (int x = 13; x < 16; ++x) EXPECT_FALSE(bitAt(bytes[p], x));
    EXPECT_EQ(bytes[p][2], 0xEE);
  }
}

// Exact-size heap planes so the address sanitizer sees any write past them.
struct FfPlanes {
  // A zero size still allocates one byte so the pointers are valid; n stays 0, so nothing is
  // filled or counted.
  explicit FfPlanes(int bytes) : a(new uint8_t[bytes ? bytes : 1]), b(new uint8_t[bytes ? bytes : 1]), n(bytes) {
    std::fill(a.get(), a.get() + n, 0xEE);
    std::fill(b.get(), b.get() + n, 0xEE);
  }
  int dots() const {
    int d = 0;
    for (int i = 0; i < n; ++i) d += std::popcount(a[i]) + std::popcount(b[i]);
    return d;
  }
  std::unique_ptr<uint8_t[]> a, b;
  int n;
};

TEST(FinishingFluidDither, TwoDotsPerPixelWalkOnThroughTheMatrix) {
  std::vector<uint16_t> ramp(100);
  for (int x = 0; x < 100; ++x) ramp[x] = static_cast<uint16_t>(x * 650);
  FfPlanes planes(25);
  // 25 bytes for 100 pixels give two dots per pixel; plane a thresholds against the K matrix and
  // plane b against the Y matrix, two consecutive cells per pixel.
  ASSERT_EQ(ZEDither_BlueNoise_FF(ramp.data(), planes.a.get(), planes.b.get(), 25, 100, 130), 0);
  // Line 130 starts at row 2; 100 pixels use rows 2 and 3.
  int i = 2 * 128;
  for (int x = 0; x < 100; ++x, i += 2) {
    const int v = ramp[x] >> 2;
    EXPECT_EQ(bitAt(planes.a.get(), 2 * x), v > K1200Dither[i]) << x;
    EXPECT_EQ(bitAt(planes.a.get(), 2 * x + 1), v > K1200Dither[i + 1]) << x;
    EXPECT_EQ(bitAt(planes.b.get(), 2 * x), v > Y1200Dither[i]) << x;
    EXPECT_EQ(bitAt(planes.b.get(), 2 * x + 1), v > Y1200Dither[i + 1]) << x;
  }
  EXPECT_EQ(i, 2 * 128 + 200);
}

TEST(FinishingFluidDither, WalkWrapsAtTheEndOfTheMatrix) {
  std::vector<uint16_t> flat(80, 0x8000);
  FfPlanes planes(20);
  ASSERT_EQ(ZEDither_BlueNoise_FF(flat.data(), planes.a.get(), planes.b.get(), 20, 80, 127), 0);
  for (int x = 64; x < 80; ++x) {
    const int i = 2 * (x - 64);  // row 127 ends after 64 pixels: back to index 0
    EXPECT_EQ(bitAt(planes.a.get(), 2 * x), (0x8000 >> 2) > K1200Dither[i]) << x;
    EXPECT_EQ(bitAt(planes.b.get(), 2 * x + 1), (0x8000 >> 2) > Y1200Dither[i + 1]) << x;
  }
}

TEST(FinishingFluidDither, FlatFieldCoverageOverTheWholeMatrix) {
  for (uint16_t sample : {uint16_t{0x0400}, uint16_t{0x6000}, uint16_t{0xFF00}}) {
    std::vector<uint16_t> flat(64, sample);
    int dots = 0;
    // Example: 0x0400 gives 1024 >> 2 = 256 dots per plane, 512 in all.
    for (int line = 0; line < 128; ++line) {
      FfPlanes planes(16);
      ASSERT_EQ(ZEDither_BlueNoise_FF(flat.data(), planes.a.get(), planes.b.get(), 16, 64, line), 0);
      dots += planes.dots();
    }
    EXPECT_EQ(dots, 2 * (sample >> 2)) << sample;  // both planes, every threshold once
  }
}

// 1-bit planes at 600 dpi across are one byte per eight pixels: one dot per
// pixel, the full width covered, nothing written past the planes.
TEST(FinishingFluidDither, SixHundredDpiOneBitPlanesStayInsideAndCoverTheWidth) {
  const int pixels = 100, bytes = (pixels + 7) / 8;
  // The dots per pixel come from the plane bytes and the pixel count: 13 bytes for 100 pixels give
  // one, 26 give two.
  EXPECT_EQ(qvr::finishingDotsPerPixel(bytes, pixels), 1);
  EXPECT_EQ(qvr::finishingDotsPerPixel(2 * bytes, pixels), 2);
  std::vector<uint16_t> ramp(pixels);
  for (int x = 0; x < pixels; ++x) ramp[x] = static_cast<uint16_t>(0xFF00 - x * 400);
  FfPlanes planes(bytes);
  ASSERT_EQ(ZEDither_BlueNoise_FF(ramp.data(), planes.a.get(), planes.b.get(), bytes, pixels, 5), 0);
  int i = 5 * 128;
  // At one dot per pixel the walk still moves two cells per pixel, and only the first cell of each
  // pair is used.
  for (int x = 0; x < pixels; ++x, i += 2) {
    const int v = ramp[x] >> 2;
    EXPECT_EQ(bitAt(planes.a.get(), x), v > K1200Dither[i]) << x;
    EXPECT_EQ(bitAt(planes.b.get(), x), v > Y1200Dither[i]) << x;
  }
  for (int x = pixels; x < bytes * 8; ++x) EXPECT_FALSE(bitAt(planes.a.get(), x));
  // The right end of a full-ink line is printed too.
  std::vector<uint16_t> full(pixels, 0xFF00);
  ASSERT_EQ(ZEDither_BlueNoise_FF(full.data(), planes.a.get(), planes.b.get(), bytes, pixels, 0), 0);
  // The last byte holds pixels 96 to 99 in its top four bits; at 0xFF00 only thresholds of 16320
  // and above withhold a dot, so at least three must print.
  EXPECT_GE(std::popcount(planes.a[bytes - 1]), 3);

  // Flat-field coverage follows the amount.
  std::vector<uint16_t> half(128, 0x8000);
  int dots = 0;
  // Each line of 128 one-dot pixels walks 256 cells, two rows, while the next line starts only one
  // row further on, so cells repeat unevenly and only near-half coverage is checked.
  for (int line = 0; line < 128; ++line) {
    FfPlanes p(16);
    ASSERT_EQ(ZEDither_BlueNoise_FF(half.data(), p.a.get(), p.b.get(), 16, 128, line), 0);
    dots += p.dots();
  }
  EXPECT_NEAR(dots / (2.0 * 128 * 128), 0.5, 0.01);
}

TEST(FinishingFluidDither, PlanesTooShortForTheLineAreNeverOverrun) {
  std::vector<uint16_t> full(100, 0xFF00);
  for (int bytes : {0, 1, 5}) {
    FfPlanes planes(bytes);
    // A plane shorter than the line bounds the writes: with 0, 1 and 5 bytes the dots never exceed
    // the bits the planes hold.
    ASSERT_EQ(ZEDither_BlueNoise_FF(full.data(), planes.a.get(), planes.b.get(), bytes, 100, 0), 0);
    EXPECT_LE(planes.dots(), 2 * 8 * bytes);
  }
}

TEST(FinishingFluidDither, NullPointersWriteNothing) {
  std::vector<uint16_t> flat(8, 0xFF00);
  FfPlanes planes(2);
  EXPECT_EQ(ZEDither_BlueNoise_FF(nullptr, planes.a.get(), planes.b.get(), 2, 8, 0), -161);
  EXPECT_EQ(ZEDither_BlueNoise_FF(flat.data(), nullptr, planes.b.get(), 2, 8, 0), -161);
  EXPECT_EQ(ZEDither_BlueNoise_FF(flat.data(), planes.a.get(), nullptr, 2, 8, 0), -161);
  EXPECT_EQ(planes.a[0], 0xEE);
  EXPECT_EQ(planes.b[1], 0xEE);
  // No pixels: the planes are cleared and nothing more.
  EXPECT_EQ(ZEDither_BlueNoise_FF(flat.data(), planes.a.get(), planes.b.get(), 2, 0, 0), 0);
  EXPECT_EQ(planes.a[0] | planes.a[1] | planes.b[0] | planes.b[1], 0);
}

}  // namespace
