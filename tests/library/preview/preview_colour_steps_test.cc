// The preview-colour members over a broad spread of pixels: their output is
// pinned by digests, so moving the shared steps (which the viewer's members
// also use) cannot change a single byte the library writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/preview/preview_colours.h"

namespace {

// Pixels of every shape the members take: dot counts mostly 0..64 with some
// beyond (saturation), white counts 0..64 with some beyond.
struct Inputs {
  std::vector<uint8_t> colour;
  std::vector<uint8_t> white;
  int count;
};

Inputs makeInputs(int count, int bytesPerPixel) {
  Inputs in{std::vector<uint8_t>(static_cast<size_t>(count) * bytesPerPixel), std::vector<uint8_t>(count), count};
  uint32_t s = 12345u + static_cast<uint32_t>(bytesPerPixel);
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 24;
  };
  for (auto& b : in.colour) b = static_cast<uint8_t>(next() % 8 == 0 ? next() : next() % 65);
  for (auto& w : in.white) w = static_cast<uint8_t>(next() % 16 == 0 ? next() : next() % 65);
  return in;
}

uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Digest of a member over every pixel shape, flag, view and garment colour.
uint64_t digest(MatColorFunc member) {
  uint64_t h = 1469598103934665603ull;
  for (int bpp : {4, 6, 8}) {
    const Inputs in = makeInputs(4096, bpp);
    for (int flags = 0; flags < 4; ++flags)
      for (signed char view : {0, 1})
        for (bool withWhite : {true, false})
          for (uint32_t under : {0x00000000u, 0x00FFFFFFu, 0x00336699u}) {
            std::vector<uint8_t> out(4 * static_cast<size_t>(in.count), 0xAA);
            member(out.data(), in.colour.data(), bpp, flags, withWhite ? in.white.data() : nullptr, in.count, view,
                   under);
            h = fnv(h, out.data(), out.size());
          }
  }
  return h;
}

TEST(PreviewColourSteps, LibraryMembersKeepTheirOutput) {
  struct Case {
    const char* name;
    MatColorFunc member;
    uint64_t expected;
  };
  const Case cases[] = {
      {"AdvancedCM", MatQuickColor_AdvancedCM, 0xd2977341c126a295ull},
      {"AdvancedCM_WCMY", MatQuickColor_AdvancedCM_WCMY, 0x90733d0e7ceed191ull},
      {"AdvancedCM_NoBKS", MatQuickColor_AdvancedCM_NoBKS, 0x72c1bcaa9aa9b07full},
      {"AdvancedCM_HR", MatQuickColor_AdvancedCM_HR, 0x8abbfaaef0831a7full},
      {"AdvancedCM_WCMY_HR", MatQuickColor_AdvancedCM_WCMY_HR, 0xd578dbae59560d66ull},
      {"WCMY_HR", MatQuickColor_WCMY_HR, 0xd540d56181d6c610ull},
  };
  for (const Case& c : cases) {
    const uint64_t d = digest(c.member);
    EXPECT_EQ(d, c.expected) << c.name;
  }
}

}  // namespace
