#include "pipeline/colour/white_amount.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pipeline/base/cpu_features.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/colour_hue.h"
#include "pipeline/colour/white_amount_avx2.h"
#include "platform/folders.h"

namespace qvr {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool blankLine(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

// Reads the header line and up to 64 data lines into the handle. Returns
// false when the file cannot be read or its keys do not rise strictly (equal
// keys would make a lightness span of 0).
bool readTable(ZE_W400_PARAM& h, const std::string& path) {
  File f{std::fopen(path.c_str(), "r")};
  if (!f) return false;
  char line[100];
  if (!std::fgets(line, sizeof line, f.get())) return false;
  int rows = 0;
  while (rows < kW400Rows && std::fgets(line, sizeof line, f.get())) {
    if (blankLine(line)) continue;
    int field[14] = {std::atoi(line)};
    const char* p = line + 1;
    for (int i = 1; i < 14; ++i) {
      const char* comma = std::strchr(p, ',');
      if (!comma) break;
      field[i] = std::atoi(comma + 1);
      p = comma + 1;
    }
    h.key[rows] = static_cast<uint8_t>(field[0]);
    h.grey[rows] = static_cast<uint8_t>(field[1]);
    for (int s = 0; s < 12; ++s) h.hue[s][rows] = static_cast<uint8_t>(field[2 + s]);
    h.hue[12][rows] = h.hue[0][rows];
    if (rows > 0 && h.key[rows] <= h.key[rows - 1]) return false;
    ++rows;
  }
  h.rowCount = rows;
  return true;
}

// The two amounts a colour's amount blends, from the rows at one lightness
// and hue (whole degrees, 0 to 360).
struct RowAmounts {
  int hue;
  int grey;
};

RowAmounts rowAmounts(const ZE_W400_PARAM& h, int lightness, int hueDeg) {
  // Lightness segment s, position t in it and its span.
  const int n = h.rowCount;
  int s = 0, t = 0, span = 32;
  if (n >= 2 && lightness > h.key[0]) {
    s = n - 2;
    for (int i = 0; i + 1 < n; ++i) {
      if (h.key[i] < lightness && lightness <= h.key[i + 1]) {
        s = i;
        break;
      }
    }
    t = lightness - h.key[s];
    span = h.key[s + 1] - h.key[s];
  }

  // Hue sector q and fraction f; hue 360 is sector 12 (the copy of sector 0)
  // exactly, with nothing to blend beyond it.
  const int q = hueDeg / 30, f = hueDeg - 30 * q;
  auto hueAt = [&](int row) {
    if (q >= kW400Sectors - 1) return int{h.hue[kW400Sectors - 1][row]};
    return ((h.hue[q][row] * (30 - f) + h.hue[q + 1][row] * f) / 30) & 255;
  };
  const int s1 = s + 1 < kW400Rows ? s + 1 : s;
  return {((hueAt(s) * (span - t) + hueAt(s1) * t) / span) & 255,
          ((h.grey[s] * (span - t) + h.grey[s1] * t) / span) & 255};
}

// Resolves the rows into the handle's amounts by lightness and hue.
void resolveRows(ZE_W400_PARAM& h) {
  for (int lightness = 0; lightness < kW400Lightnesses; ++lightness) {
    for (int hueDeg = 0; hueDeg < kW400Hues; ++hueDeg) {
      const RowAmounts a = rowAmounts(h, lightness, hueDeg);
      h.hueAmount[lightness][hueDeg] = static_cast<uint8_t>(a.hue);
      if (hueDeg == 0) h.greyAmount[lightness] = static_cast<uint8_t>(a.grey);
    }
  }
}

std::atomic<ColourKernel> chosenKernel{ColourKernel::Auto};

bool avx2Supported() {
#ifdef QVR_HAVE_AVX2_COLOUR
  return cpuHasAvx2();
#else
  return false;
#endif
}

#ifdef QVR_HAVE_AVX2_COLOUR
// ZEW400's row eight columns at a time; returns the columns done (a
// multiple of eight), the rest left to the portable loop.
QVR_COLOUR_AVX2 int32_t whiteAmountRowAvx2(const ZE_W400_PARAM& h, const uint8_t* rgb, uint16_t* out, int32_t width) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const avx2::Rgb8 p = avx2::loadRgb8(rgb + 3 * static_cast<size_t>(x));
    const __m256i white = avx2::load16x8(out + x);
    const __m256i scaled = avx2::scaleByAmount8(avx2::whiteAmount8(h, p), white);
    avx2::store16x8(out + x, _mm256_blendv_epi8(scaled, white, avx2::keyColour8(p)));
  }
  return x;
}
#endif

}  // namespace

bool useColourKernel(ColourKernel kernel) {
  if (kernel == ColourKernel::Avx2 && !avx2Supported()) return false;
  chosenKernel.store(kernel, std::memory_order_relaxed);
  return true;
}

bool colourKernelAvx2() {
  return chosenKernel.load(std::memory_order_relaxed) != ColourKernel::Scalar && avx2Supported();
}

std::string whiteAmountFileName(int highlight, uint32_t horizontal, bool eco) {
  if (highlight < 1 || highlight > 13) return {};
  const int capped = highlight > 9 ? 9 : highlight;
  if (horizontal == 3 && eco) return "QVR7m_HR_ECO.zew" + std::to_string(capped);
  const int level = capped < 5 ? 5 : capped;
  return (horizontal == 3 ? "QVR7m_HR.zew" : "QVR7m.zew") + std::to_string(level);
}

int whiteAmountOf(const ZE_W400_PARAM& h, int r, int g, int b) {
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  const int delta = max - min;
  int lightness, hueDeg;
  if (delta == 0) {
    lightness = r;
    hueDeg = 0;
  } else {
    lightness = (max + min) >> 1;
    hueDeg = sectorHue<int>(r, g, b);
  }

  const RowAmounts a = rowAmounts(h, lightness, hueDeg);
  return (a.hue * delta + a.grey * (255 - delta)) / 255;
}

}  // namespace qvr

extern "C" {

ZE_W400_PARAM* OpenZEW400Param(int32_t width, int32_t x0, int32_t highlight, RESOLUTION resolution, int8_t eco,
                               int32_t* err) {
  using namespace qvr;
  int32_t code = 0;
  ZE_W400_PARAM* handle = nullptr;
  try {
    auto h = std::make_unique<ZE_W400_PARAM>();
    h->x0 = x0;
    h->width = width;
    h->highlight = highlight;
    h->resolution = resolution;
    h->eco = eco;
    const std::string name = whiteAmountFileName(highlight, resolution.horizontal, eco != 0);
    if (name.empty() || !readTable(*h, platform::driverFolder() + name)) {
      code = -553;
    } else {
      resolveRows(*h);
      handle = h.release();
    }
  } catch (...) {
    code = -553;
  }
  if (err) *err = code;
  return code == 0 ? handle : failedHandle<ZE_W400_PARAM>();
}

int32_t CloseZEW400Param(ZE_W400_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return -551;
  delete handle;
  return 0;
}

int32_t ModifyZEW400ToWhiteEnhance(ZE_W400_PARAM* handle, int32_t whiteEnhance, int32_t whiteness) {
  if (!qvr::liveHandle(handle)) return -554;
  // Without a whiteness there is nothing to scale against.
  if (whiteEnhance == 0 || whiteness == 0) return 0;
  const float f = static_cast<float>(1.0 - 25.0 * whiteEnhance / whiteness);
  auto scaled = [f](uint8_t a) {
    const int v = static_cast<int>(a * f);
    return static_cast<uint8_t>(v < 0 ? 0 : v);
  };
  for (int r = 0; r < handle->rowCount; ++r) {
    if (handle->key[r] >= 254) continue;
    handle->grey[r] = scaled(handle->grey[r]);
    for (int s = 0; s < qvr::kW400Sectors; ++s) handle->hue[s][r] = scaled(handle->hue[s][r]);
  }
  qvr::resolveRows(*handle);
  return 0;
}

int32_t ZEW400(ZE_W400_PARAM* handle, const uint8_t* rgb, uint16_t* plane) {
  if (!qvr::liveHandle(handle)) return -552;
  const ZE_W400_PARAM& h = *handle;
  uint16_t* out = plane + h.x0;
  const int32_t width = h.width;
  int32_t x = 0;
#ifdef QVR_HAVE_AVX2_COLOUR
  if (qvr::colourKernelAvx2()) x = qvr::whiteAmountRowAvx2(h, rgb, out, width);
#endif
  uint32_t last = ~0u;  // packed colour of the previous pixel; none at first
  uint32_t amount = 0;
  for (; x < width; ++x) {
    const uint8_t* p = rgb + 3 * x;
    const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    if (colour != last) {
      if (colour == 0xFEFEFE) continue;  // the white-only key colour keeps its white
      last = colour;
      amount = static_cast<uint32_t>(qvr::resolvedWhiteAmount(h, p[0], p[1], p[2]));
    }
    const uint32_t w = amount * out[x] / 100;
    out[x] = static_cast<uint16_t>(w > 65280 ? 65280 : w);
  }
  return 0;
}

}  // extern "C"
