// Writes the built-in tables of the error-diffusion halftoners as C++ source:
//   pipeline/halftone/error_diffusion_tables.cc
//     INITERR   256 initial errors (-45..6) of the two-neighbour diffusions
//     THREOK    4096 threshold offsets: 2869 entries 2, the rest 94..222
//     _INITERR  1024 initial errors (-45..6) of the halftone-file diffusion
//     BN_p256   256 x 256 blue noise, 0..255 (each value 256 times)
//     BN_pm256  256 x 256 blue noise, -256..255 (each value 128 times)
// The values that the printer's tuning fixed (the first entries of INITERR and
// THREOK, the counts and ranges) are kept; the rest comes from fixed seeds.
// The output is committed; the build does not run this. To regenerate:
//   g++ -std=c++20 -O2 -o /tmp/gen_diffusion_tables tools/gen_diffusion_tables.cc
//   /tmp/gen_diffusion_tables pipeline
//   clang-format -i pipeline/halftone/error_diffusion_tables.cc
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;
constexpr double kSigma = 1.5;  // the usual void-and-cluster filter width
constexpr int kRadius = 9;      // the Gaussian is below 1e-7 beyond this

// splitmix64: a small generator whose sequence depends on nothing but the seed.
struct SplitMix {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// Ranks every cell of a toroidal 256 x 256 field by void-and-cluster.
class VoidAndCluster {
 public:
  VoidAndCluster() {
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
      for (int dx = -kRadius; dx <= kRadius; ++dx) {
        kernel_[(dy + kRadius) * (2 * kRadius + 1) + dx + kRadius] =
            std::exp(-(dx * dx + dy * dy) / (2.0 * kSigma * kSigma));
      }
    }
  }

  std::vector<int> make(uint64_t seed) {
    std::vector<uint8_t> prototype = initialPattern(seed);
    int ones = 0;
    for (uint8_t b : prototype) ones += b;
    std::vector<int> rank(kCells, -1);
    load(prototype);
    for (int r = ones - 1; r >= 0; --r) {
      const int at = tightestCluster();
      toggle(at);
      rank[at] = r;
    }
    load(prototype);
    for (int r = ones; r < kCells; ++r) {
      const int at = largestVoid();
      toggle(at);
      rank[at] = r;
    }
    return rank;
  }

 private:
  std::vector<uint8_t> initialPattern(uint64_t seed) {
    SplitMix rng{seed};
    std::vector<uint8_t> bits(kCells, 0);
    int placed = 0;
    while (placed < kCells / 10) {
      const int at = rng.below(kCells);
      if (!bits[at]) {
        bits[at] = 1;
        ++placed;
      }
    }
    load(bits);
    for (;;) {
      const int cluster = tightestCluster();
      toggle(cluster);
      const int hole = largestVoid();
      if (hole == cluster) {
        toggle(cluster);
        break;
      }
      toggle(hole);
    }
    return bits_;
  }

  void load(const std::vector<uint8_t>& bits) {
    bits_.assign(kCells, 0);
    energy_.assign(kCells, 0.0);
    for (int i = 0; i < kCells; ++i) {
      if (bits[i]) toggle(i);
    }
  }

  void toggle(int at) {
    const double sign = bits_[at] ? -1.0 : 1.0;
    bits_[at] ^= 1;
    const int y0 = at / kSide, x0 = at % kSide;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
      const int y = (y0 + dy + kSide) % kSide;
      for (int dx = -kRadius; dx <= kRadius; ++dx) {
        const int x = (x0 + dx + kSide) % kSide;
        energy_[y * kSide + x] += sign * kernel_[(dy + kRadius) * (2 * kRadius + 1) + dx + kRadius];
      }
    }
  }

  int tightestCluster() const {
    int best = -1;
    double most = -1e300;
    for (int i = 0; i < kCells; ++i) {
      if (bits_[i] && energy_[i] > most) {
        most = energy_[i];
        best = i;
      }
    }
    return best;
  }

  int largestVoid() const {
    int best = -1;
    double least = 1e300;
    for (int i = 0; i < kCells; ++i) {
      if (!bits_[i] && energy_[i] < least) {
        least = energy_[i];
        best = i;
      }
    }
    return best;
  }

  std::array<double, (2 * kRadius + 1) * (2 * kRadius + 1)> kernel_{};
  std::vector<uint8_t> bits_;
  std::vector<double> energy_;
};

// Small initial errors in -45..6, mostly slightly negative (the tuned first
// entries lean that way), with both ends of the range present.
std::vector<int> initialErrors(int count, const std::vector<int>& pinned, uint64_t seed) {
  SplitMix rng{seed};
  std::vector<int> values(count);
  for (int i = 0; i < count; ++i) {
    if (i < static_cast<int>(pinned.size())) {
      values[i] = pinned[i];
      continue;
    }
    // Sum of two uniforms: a triangle over -45..6 peaking near -20.
    values[i] = -45 + (rng.below(27) + rng.below(26));
  }
  const int first = static_cast<int>(pinned.size());
  if (std::find(values.begin(), values.end(), -45) == values.end()) values[first + rng.below(count - first)] = -45;
  for (;;) {
    if (std::find(values.begin(), values.end(), 6) != values.end()) break;
    const int at = first + rng.below(count - first);
    if (values[at] != -45) values[at] = 6;
  }
  return values;
}

// 4096 threshold offsets: the sixteen tuned first entries, then 2857 more
// entries of 2 and 1223 entries in 94..222 (both ends present), shuffled.
std::vector<int> thresholdOffsets(uint64_t seed) {
  const int pinned[16] = {2, 2, 2, 2, 2, 2, 2, 221, 2, 2, 2, 2, 111, 2, 160, 171};
  SplitMix rng{seed};
  std::vector<int> rest;
  for (int i = 0; i < 2857; ++i) rest.push_back(2);
  rest.push_back(94);
  rest.push_back(222);
  while (rest.size() < 4080) rest.push_back(94 + rng.below(129));
  for (int i = static_cast<int>(rest.size()) - 1; i > 0; --i) std::swap(rest[i], rest[rng.below(i + 1)]);
  std::vector<int> values(pinned, pinned + 16);
  values.insert(values.end(), rest.begin(), rest.end());
  return values;
}

void writeArray(FILE* f, const char* type, const char* name, const std::vector<int>& values) {
  std::fprintf(f, "const %s %s[%zu] = {\n", type, name, values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(f, "%s%d,%s", i % 16 == 0 ? "    " : " ", values[i],
                 i % 16 == 15 || i + 1 == values.size() ? "\n" : "");
  }
  std::fprintf(f, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "pipeline";
  FILE* f = std::fopen((folder + "/halftone/error_diffusion_tables.cc").c_str(), "w");
  if (!f) return 1;
  std::fprintf(f,
               "// Built-in tables of the error-diffusion halftoners: initial errors, threshold\n"
               "// offsets and the two 256 x 256 blue-noise arrangements (row by row).\n"
               "// Written by tools/gen_diffusion_tables.cc (fixed seeds); do not edit.\n"
               "#include \"pipeline/halftone/error_diffusion_tables.h\"\n\n");

  writeArray(f, "int16_t", "INITERR", initialErrors(256, {1, 4, -3, -10, -15, -36, -15, -26}, 0xED1F0001ull));
  writeArray(f, "uint8_t", "THREOK", thresholdOffsets(0xED1F0002ull));
  writeArray(f, "int16_t", "_INITERR", initialErrors(1024, {}, 0xED1F0003ull));

  VoidAndCluster maker;
  std::vector<int> rank = maker.make(0xB1E0256001ull);
  for (int& r : rank) r >>= 8;
  writeArray(f, "int16_t", "BN_p256", rank);
  std::fflush(f);
  rank = maker.make(0xB1E0256002ull);
  for (int& r : rank) r = (r >> 7) - 256;
  writeArray(f, "int16_t", "BN_pm256", rank);
  std::fclose(f);
  return 0;
}
