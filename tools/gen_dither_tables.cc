// Writes the built-in halftone tables as C++ source:
//   pipeline/halftone/blue_noise_tables.cc  the four 128 x 128 blue-noise
//                                           threshold matrices K, Y, C, M (each
//                                           a permutation of 0..16383), by
//                                           void-and-cluster
//   pipeline/colour/white_conv_table.cc     wConvTable, the white factor per
//                                           trans-mask byte (monotone through
//                                           its fixed values)
// The output is committed; the build does not run this. To regenerate:
//   g++ -std=c++20 -O2 -o /tmp/gen_dither_tables tools/gen_dither_tables.cc
//   /tmp/gen_dither_tables pipeline
//   clang-format -i pipeline/halftone/blue_noise_tables.cc pipeline/colour/white_conv_table.cc
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 128;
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
};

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

  std::vector<uint16_t> make(uint64_t seed) {
    std::vector<uint8_t> prototype = initialPattern(seed);
    const int ones = count(prototype);
    std::vector<int> rank(kCells, -1);

    // Phase 1: peel the tightest clusters off the prototype, highest rank first.
    load(prototype);
    for (int r = ones - 1; r >= 0; --r) {
      const int at = tightestCluster();
      toggle(at);
      rank[at] = r;
    }
    // Phases 2 and 3: fill the largest voids up to a full field. Filling the
    // void of the ones is the same as taking the tightest cluster of the
    // zeros, since the two energies add up to a constant.
    load(prototype);
    for (int r = ones; r < kCells; ++r) {
      const int at = largestVoid();
      toggle(at);
      rank[at] = r;
    }
    return std::vector<uint16_t>(rank.begin(), rank.end());
  }

 private:
  static int count(const std::vector<uint8_t>& bits) {
    int n = 0;
    for (uint8_t b : bits) n += b;
    return n;
  }

  std::vector<uint8_t> initialPattern(uint64_t seed) {
    SplitMix rng{seed};
    std::vector<uint8_t> bits(kCells, 0);
    int placed = 0;
    while (placed < kCells / 10) {
      const int at = static_cast<int>(rng.next() % kCells);
      if (!bits[at]) {
        bits[at] = 1;
        ++placed;
      }
    }
    // Move the tightest cluster into the largest void until that changes
    // nothing: the prototype is then evenly spread.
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
    for (int i = 0; i < kCells; ++i) {
      if (bits_[i] && (best < 0 || energy_[i] > energy_[best])) best = i;
    }
    return best;
  }

  int largestVoid() const {
    int best = -1;
    for (int i = 0; i < kCells; ++i) {
      if (!bits_[i] && (best < 0 || energy_[i] < energy_[best])) best = i;
    }
    return best;
  }

  std::array<double, (2 * kRadius + 1) * (2 * kRadius + 1)> kernel_{};
  std::vector<uint8_t> bits_;
  std::vector<double> energy_;
};

// Monotone cubic (Fritsch-Carlson) through the fixed white factors; entries
// up to 5 are 0, entry 255 is full scale.
std::array<uint16_t, 256> whiteConvTable() {
  const double xs[] = {5, 6, 64, 128, 250, 255};
  const double ys[] = {0, 100, 1948, 10942, 62576, 65535};
  constexpr int n = 6;
  double slope[n - 1], tangent[n];
  for (int i = 0; i < n - 1; ++i) slope[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
  tangent[0] = slope[0];
  tangent[n - 1] = slope[n - 2];
  for (int i = 1; i < n - 1; ++i) {
    // Weighted harmonic mean keeps each piece monotone.
    const double h0 = xs[i] - xs[i - 1], h1 = xs[i + 1] - xs[i];
    const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
    tangent[i] = (w0 + w1) / (w0 / slope[i - 1] + w1 / slope[i]);
  }
  std::array<uint16_t, 256> table{};
  for (int m = 6; m < 256; ++m) {
    int i = 0;
    while (m > xs[i + 1]) ++i;
    const double h = xs[i + 1] - xs[i], t = (m - xs[i]) / h;
    const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
    const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
    const double v = h00 * ys[i] + h10 * h * tangent[i] + h01 * ys[i + 1] + h11 * h * tangent[i + 1];
    table[m] = static_cast<uint16_t>(std::lround(v));
  }
  return table;
}

void writeArray(FILE* f, const char* name, const uint16_t* values, int count) {
  std::fprintf(f, "const uint16_t %s[%d] = {\n", name, count);
  for (int i = 0; i < count; ++i) {
    std::fprintf(f, "%s%u,%s", i % 16 == 0 ? "    " : " ", values[i], i % 16 == 15 || i == count - 1 ? "\n" : "");
  }
  std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "pipeline";

  FILE* f = std::fopen((folder + "/halftone/blue_noise_tables.cc").c_str(), "w");
  if (!f) return 1;
  std::fprintf(f,
               "// Blue-noise threshold matrices, 128 x 128, row by row; each holds 0..16383 once.\n"
               "// Written by tools/gen_dither_tables.cc (void-and-cluster, fixed seeds); do not edit.\n"
               "#include \"pipeline/halftone/dither_tables.h\"\n\n");
  const struct {
    const char* name;
    uint64_t seed;
  } matrices[] = {{"K1200Dither", 0x51A7E0001ull},
                  {"Y1200Dither", 0x51A7E0002ull},
                  {"C1200Dither", 0x51A7E0003ull},
                  {"M1200Dither", 0x51A7E0004ull}};
  VoidAndCluster maker;
  for (const auto& m : matrices) {
    const std::vector<uint16_t> values = maker.make(m.seed);
    writeArray(f, m.name, values.data(), kCells);
    std::fprintf(f, "\n");
  }
  std::fclose(f);

  f = std::fopen((folder + "/colour/white_conv_table.cc").c_str(), "w");
  if (!f) return 1;
  std::fprintf(f,
               "// White factor per trans-mask byte (0 .. 65535), monotone through its fixed values.\n"
               "// Written by tools/gen_dither_tables.cc; do not edit.\n"
               "#include \"pipeline/colour/white_conv_table.h\"\n\n");
  const std::array<uint16_t, 256> white = whiteConvTable();
  writeArray(f, "wConvTable", white.data(), 256);
  std::fclose(f);
  return 0;
}
