/*
 * Builds tone curves from the improve file, the chroma file and built-in brightness nodes, and
 * reshapes a colour lookup table through them. OpenZEImproveColorParam blends two of five improve
 * curves for a contrast level into a handle that maps 8-bit RGB to 10-bit values.
 * ZEAdjustLUT_KYCM, AdjustChroma and AdjustBrightness each rebuild the table's nodes through
 * resampleLut with a per-node function, and the first and last of them store the curve they used
 * in the table. Chroma changes use two colour models: a Lab-style one for lightness, chroma and
 * hue, and a luma-weighted one used only to find the fullest colour of a hue.
 */
#include "pipeline/colour/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/colour_hue.h"
#include "platform/byte_order.h"
#include "platform/folders.h"

namespace qvr {

// Five rows of 17 node outputs. Row 0 is the identity 0, 16, ... 255, and later rows rise faster
// through the middle; brightness levels blend two neighbouring rows.
const double kBrightnessNodes[5][17] = {
    {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255},
    {0, 17.0042, 34.0062, 51.006, 68.0123, 85.0273, 101.9922, 118.8986, 135.9983, 153.4912, 170.997, 188.0071, 204.0032,
     218.828, 233.0079, 245.9993, 255},
    {0, 17.8696, 36.0091, 54.5036, 72.9983, 91.1108, 109.0072, 126.876, 144.989, 163.3756, 180.9982, 197.1208, 211.9964,
     225.7853, 238.0073, 248.0046, 255},
    {0, 19.6401, 39.0036, 57.9871, 77.01, 96.425, 116.0137, 135.2952, 153.9921, 171.9275, 188.9949, 205.0208, 218.9901,
     230.6217, 241.0061, 249.9961, 255},
    {0, 20.5316, 41.0033, 61.3864, 82.0066, 103.0908, 123.9924, 144.0399, 163.0126, 180.7877, 196.9919, 211.3919,
     224.0097, 234.8702, 243.9994, 250.9944, 255},
};

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The improve and chroma files share this header size, and their curves follow it directly.
constexpr int kHeaderBytes = 116;
// Both magics are compared with their terminating zero included.
constexpr char kImproveMagic[20] = "Zentar Improve File";
constexpr char kChromaMagic[19] = "Zentar Chroma File";

// A tone curve never leaves the 10-bit range: its entries, shifted right by
// two, index 256-entry curves and name byte colours.
uint16_t toneValue(long v) {
  return static_cast<uint16_t>(std::clamp<long>(v, 0, 1020));
}

// Reads count curves of 256 little-endian u16 after the header; false when short.
bool readCurves(std::FILE* f, ToneCurve* curves, int count) {
  // Each curve is a whole 512-byte read; a short read anywhere fails the whole set.
  uint8_t raw[512];
  for (int c = 0; c < count; ++c) {
    if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) return false;
    for (int i = 0; i < 256; ++i) curves[c][i] = load_le16(raw + 2 * i);
  }
  return true;
}

// Reads the four chroma curves S10 to S40 of the chroma file.
int32_t readChromaFile(ToneCurve curves[4]) {
  // The chroma file comes from the driver folder and is read again on every call.
  const std::string path = platform::driverFolder() + "QVR7m.zecp";
  File f{std::fopen(path.c_str(), "rb")};
  if (!f) return -712;
  uint8_t header[kHeaderBytes];
  if (std::fread(header, 1, sizeof header, f.get()) != sizeof header ||
      std::memcmp(header, kChromaMagic, sizeof kChromaMagic) != 0 || load_le32(header + 32) != 1) {
    return -713;
  }
  return readCurves(f.get(), curves, 4) ? 0 : -714;
}

int32_t chromaCurve(ToneCurve& out, int level) {
  // The range is checked here so chromaCurveForLevel only ever sees levels 0 to 40.
  if (level < 0 || level > 40) return -711;
  ToneCurve curves[4];
  if (const int32_t code = readChromaFile(curves); code != 0) return code;
  out = chromaCurveForLevel(curves, level);
  return 0;
}

// Each channel is clamped to 0..255 before narrowing, so negative or oversized node values
// saturate instead of wrapping.
std::array<uint8_t, 3> bytes(int r, int g, int b) {
  return {static_cast<uint8_t>(std::clamp(r, 0, 255)), static_cast<uint8_t>(std::clamp(g, 0, 255)),
          static_cast<uint8_t>(std::clamp(b, 0, 255))};
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

ToneCurve MakeVividTable(const ToneCurve curves[5], int c) {
  ToneCurve out{};
  // Levels 0, 10, 20, 30 and 40 use a file curve without blending.
  if (c % 10 == 0 && c >= 0 && c <= 40) {
    for (int i = 0; i < 256; ++i) out[i] = toneValue(curves[c / 10][i]);
    return out;
  }
  // The neighbouring pair of file curves: levels 10q and 10(q + 1).
  const int q = c < 10 ? 0 : c < 20 ? 1 : c < 30 ? 2 : 3;
  for (int i = 0; i < 256; ++i) {
    const long hi = curves[q + 1][i], lo = curves[q][i];
    // Example: c = 25 gives q = 2 with weights 5 and 5, the mean of curves 2 and 3; c = 7 gives
    // 3/10 of curve 0 plus 7/10 of curve 1.
    out[i] = toneValue((hi * (c - 10 * q) + lo * (10 * (q + 1) - c)) / 10);
  }
  return out;
}

void brightnessPositions(int b, uint8_t p[17]) {
  // b must be 1 to 40; q picks rows q and q + 1 with weights summing to 10. Example: b = 1 gives
  // weights 9 and 1, so node 1 is (9 x 16 + 17.0042) / 10 + 0.5 = 16.60, truncated to 16. b = 10
  // gives row 1 exactly, and b = 40 gives row 4.
  const int q = (b - 1) / 10, wLo = 9 - (b - 1) % 10, wHi = (b - 1) % 10 + 1;
  for (int n = 0; n < 17; ++n) {
    p[n] =
        static_cast<uint8_t>(std::trunc((kBrightnessNodes[q][n] * wLo + kBrightnessNodes[q + 1][n] * wHi) / 10 + 0.5));
  }
}

ToneCurve chromaCurveForLevel(const ToneCurve curves[4], int s) {
  ToneCurve out{};
  for (int i = 0; i < 256; ++i) {
    long v;
    // Multiples of 10 from 10 up read a file curve directly; level 10s uses curves[s/10 - 1].
    if (s % 10 == 0 && s >= 10) {
      v = curves[s / 10 - 1][i];
    } else if (s < 10) {
      // From the identity 4i at level 0 to S10 at level 10.
      v = (curves[0][i] * long{s} + 4L * i * (10 - s)) / 10;
    } else {
      const int q = s / 10;  // between S(10q) and S(10q + 10)
      // Example: s = 25 gives q = 2, so half of S20 (curves[1]) and half of S30 (curves[2]).
      v = (curves[q - 1][i] * long{10 * (q + 1) - s} + curves[q][i] * long{s - 10 * q}) / 10;
    }
    // Unlike toneValue, this keeps the full 16-bit range; users divide entries by 4.
    out[i] = static_cast<uint16_t>(std::clamp<long>(v, 0, 65535));
  }
  return out;
}

}  // namespace qvr

extern "C" {

ZE_IMPROVE_COLOR_PARAM* OpenZEImproveColorParam(const char* path, int32_t contrast, int32_t* err) {
  using namespace qvr;
  int32_t code = 0;
  ZE_IMPROVE_COLOR_PARAM* handle = nullptr;
  try {
    // A null path is reported as -501, the same as an unopenable file.
    File f{path ? std::fopen(path, "rb") : nullptr};
    uint8_t header[kHeaderBytes];
    ToneCurve curves[5];
    // The file checks come before the contrast check, so a bad file reports its own code even when
    // contrast is also out of range.
    if (!f) {
      code = -501;
    } else if (std::fread(header, 1, sizeof header, f.get()) != sizeof header ||
               std::memcmp(header, kImproveMagic, sizeof kImproveMagic) != 0 || load_le32(header + 32) != 7 ||
               load_le32(header + 36) != 10) {
      code = -502;
    } else if (!readCurves(f.get(), curves, 5)) {
      code = -503;
    } else if (contrast < 0 || contrast > 40) {
      code = -502;  // no curve pair brackets the level
    } else {
      auto h = std::make_unique<ZE_IMPROVE_COLOR_PARAM>();
      h->curve = MakeVividTable(curves, contrast);
      handle = h.release();
    }
  } catch (...) {
    code = -501;
  }
  if (err) *err = code;
  // Every failure returns failedHandle rather than null, with the code in *err.
  return code == 0 ? handle : failedHandle<ZE_IMPROVE_COLOR_PARAM>();
}

int32_t CloseZEImproveColorParam(ZE_IMPROVE_COLOR_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return -500;
  delete handle;
  return 0;
}

const uint16_t* ZEGetImproveColorTable(ZE_IMPROVE_COLOR_PARAM* handle, int32_t* err) {
  if (!qvr::liveHandle(handle)) {
    if (err) *err = -506;
    return nullptr;
  }
  if (err) *err = 0;
  // The table has 256 entries, each 0 to 1020; it is owned by the handle and valid until the
  // handle is closed.
  return handle->curve.data();
}

int32_t ZEImproveColor(ZE_IMPROVE_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t* out, int32_t count) {
  if (!qvr::liveHandle(handle)) return -504;
  // rgb holds count interleaved triplets, and all three channels go through the same curve, so
  // each byte becomes a 10-bit value. A count of 0 or less writes nothing.
  for (int32_t i = 0; i < 3 * count; ++i) out[i] = handle->curve[rgb[i]];
  return 0;
}

int32_t ZEAdjustLUT_KYCM(ZE_LUT_PARAM* lut, const uint16_t* curve) {
  using namespace qvr;
  if (!liveHandle(lut) || curve == nullptr) return -708;
  try {
    ToneCurve tone{};
    // The caller's curve is clamped to 0..1020 first, so the shift by two below always yields
    // bytes and the stored contrast curve stays in tone range.
    for (int i = 0; i < 256; ++i) tone[i] = toneValue(curve[i]);
    // nodes is replaced only after resampleLut returns, so a throw leaves the table unchanged and
    // reports -708.
    lut->nodes = resampleLut(*lut, [&](int i, int j, int k) {
      return bytes(tone[nodeValue(i)] >> 2, tone[nodeValue(j)] >> 2, tone[nodeValue(k)] >> 2);
    });
    lut->contrastCurve = tone;
  } catch (...) {
    return -708;
  }
  return 0;
}

int32_t OpenZecpFile(uint16_t* curve, int32_t level) {
  // curve must have room for 256 entries.
  if (curve == nullptr) return -711;
  try {
    qvr::ToneCurve out;
    if (const int32_t code = qvr::chromaCurve(out, level); code != 0) return code;
    std::copy(out.begin(), out.end(), curve);
  } catch (...) {
    return -712;
  }
  return 0;
}

int32_t AdjustChroma(ZE_LUT_PARAM* lut, int32_t saturation) {
  using namespace qvr;
  // Saturation is checked here as well as in chromaCurve, so a bad level reports -711 before any
  // file is read.
  if (!liveHandle(lut) || saturation < 0 || saturation > 40) return -711;
  try {
    ToneCurve curve;
    if (const int32_t code = chromaCurve(curve, saturation); code != 0) return code;
    if (!lut->whiteOnly) {
      lut->nodes = resampleLut(*lut, [&](int i, int j, int k) {
        int out[3];
        // AdjustChroma_ONE returns 10-bit channels (4 times 8-bit), hence the division by 4.
        AdjustChroma_ONE(nodeValue(i), nodeValue(j), nodeValue(k), &out[0], &out[1], &out[2], curve.data());
        const int n[3] = {i, j, k};
        // Node index 16 is the top node; its channel is pinned to 1020, which is 255 after
        // division, so full channels stay full.
        for (int c = 0; c < 3; ++c)
          if (n[c] == 16) out[c] = 1020;
        return bytes(out[0] / 4, out[1] / 4, out[2] / 4);
      });
      return 0;
    }
    // White-only tables take a fixed level-15 pass first, then the job's level.
    ToneCurve curve15;
    if (const int32_t code = chromaCurve(curve15, 15); code != 0) return code;
    lut->nodes = resampleLut(*lut, [&](int i, int j, int k) {
      const int n[3] = {i, j, k};
      int first[3];
      AdjustChroma_ONE(nodeValue(i), nodeValue(j), nodeValue(k), &first[0], &first[1], &first[2], curve15.data());
      // The first pass's output goes back to 8 bits to feed the second pass; top-node channels are
      // pinned to 255 between the passes.
      for (int c = 0; c < 3; ++c) first[c] = n[c] == 16 ? 255 : first[c] / 4;
      int out[3];
      AdjustChroma_ONE(first[0], first[1], first[2], &out[0], &out[1], &out[2], curve.data());
      for (int c = 0; c < 3; ++c)
        if (n[c] == 16) out[c] = 1020;
      return bytes(out[0] / 4, out[1] / 4, out[2] / 4);
    });
  } catch (...) {
    return -711;
  }
  return 0;
}

int32_t AdjustBrightness(ZE_LUT_PARAM* lut, int32_t brightness) {
  using namespace qvr;
  if (!liveHandle(lut) || brightness < 1 || brightness > 40) return -716;
  try {
    // This is the same blend as brightnessPositions; v holds ten times a node value, interpolated
    // between rows q and q + 1.
    const int q = (brightness - 1) / 10;
    const int wLo = 9 - (brightness - 1) % 10;
    const int wHi = (brightness - 1) % 10 + 1;
    const double* lo = kBrightnessNodes[q];
    const double* hi = kBrightnessNodes[q + 1];
    uint8_t position[17];
    brightnessPositions(brightness, position);
    double v[17];
    for (int n = 0; n < 17; ++n) v[n] = lo[n] * wLo + hi[n] * wHi;
    ToneCurve tone{};
    for (int i = 0; i < 256; ++i) {
      const int s = i >> 4, f = i & 15;
      // Each output is interpolated between nodes s and s + 1 by the low four bits of i, brought
      // back from tenths, then scaled by 4 into 10 bits. Example: i = 0 gives ((0 + 8) / 16 + 5) /
      // 10 x 4 = 2.2, truncated to 2.
      tone[i] = toneValue(static_cast<long>(std::trunc(4 * ((((16 - f) * v[s] + f * v[s + 1] + 8) / 16 + 5) / 10))));
    }
    // Nodes move by the blended positions, not by the tone curve; the tone curve is only stored in
    // brightnessCurve.
    lut->nodes = resampleLut(*lut, [&](int i, int j, int k) {
      return std::array<uint8_t, 3>{position[i], position[j], position[k]};
    });
    lut->brightnessCurve = tone;
  } catch (...) {
    return -716;
  }
  return 0;
}

void AdjustChroma_ONE(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB,
                      const uint16_t* curve) {
  *outR = 4 * r;
  *outG = 4 * g;
  *outB = 4 * b;
  // Grey needs no chroma change, so it returns its channels times 4.
  if (r == g && g == b) return;
  double L, C, h, simpleL, simpleC, simpleH;
  sRGB2LCH(r, g, b, &L, &C, &h);
  // L, C and h come from the Lab model. The simple model only supplies a hue, which LCHtoRGB
  // turns, at the same simple lightness and chroma 255, into the fullest colour of that hue; cMax
  // is that colour's Lab chroma.
  RGBtoLCH(r, g, b, &simpleL, &simpleC, &simpleH);
  int32_t full[3];
  LCHtoRGB(simpleL, 255, simpleH, &full[0], &full[1], &full[2]);
  double fullL, cMax, fullH;
  sRGB2LCH(full[0], full[1], full[2], &fullL, &cMax, &fullH);
  // A colour as full as the fullest of its hue (or a degenerate fullest
  // colour) has nowhere to go.
  if (!(cMax > 0)) return;
  // ratio places C on a 0..255 scale of cMax; 255 or more means the colour is at or past the
  // fullest one, so it is left alone.
  const double ratio = C / cMax * 255 + 0.5;
  if (!(ratio < 255)) return;
  const int k = static_cast<int>(ratio);
  // curve[k] / 4 - k is how far the curve lifts position k; dividing by the room left, 255 - k,
  // turns it into a fraction of the gap to cMax. Example: the identity curve 4k leaves C
  // unchanged, while curve[k] / 4 = k + (255 - k) / 2 moves C halfway to cMax.
  const double c2 = C + (cMax - C) * ((curve[k] / 4) - k) / (255 - k);
  // Lab lightness and hue are kept; only chroma changes.
  LCH2sRGB10(L, c2, h, outR, outG, outB);
}

void sRGB2LCH(int32_t r, int32_t g, int32_t b, double* L, double* C, double* h) {
  // A plain 2.2 power serves as the transfer curve. X and Z are divided by the white point's
  // values, so full white gives about 1, 1, 1.
  const double R = std::pow(r / 255.0, 2.2), G = std::pow(g / 255.0, 2.2), B = std::pow(b / 255.0, 2.2);
  const double X = (0.436066 * R + 0.385147 * G + 0.143066 * B) / 0.96422;
  const double Y = 0.222488 * R + 0.716873 * G + 0.060608 * B;
  const double Z = (0.013916 * R + 0.097076 * G + 0.714096 * B) / 0.82521;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  double l = Y > 0.008856 ? 116 * std::cbrt(Y) - 16 : 903.29 * Y;
  double a = 500 * (f(X) - f(Y));
  double bb = 200 * (f(Y) - f(Z));
  // a and b are clamped to ±128 before chroma and hue are taken, so chroma never exceeds 128 x
  // sqrt 2.
  a = std::clamp(a, -128.0, 128.0);
  bb = std::clamp(bb, -128.0, 128.0);
  l = std::clamp(l, 0.0, 100.0);
  // Hue is in degrees and is moved into 0..360.
  double hue = std::atan2(bb, a) * 180 / qvr::kPi;
  if (hue < 0) hue += 360;
  if (hue > 360) hue -= 360;
  *L = l;
  *C = std::sqrt(a * a + bb * bb);
  *h = hue;
}

void LCH2sRGB10(double L, double C, double h, int32_t* r, int32_t* g, int32_t* b) {
  L = std::clamp(L, 0.0, 100.0);
  // Inverts the lightness formula; 1560896 is 116 cubed, so L = 50 gives 66^3 / 1560896 ≈ 0.184.
  const double Y = L > 7.99954 ? (L + 16) * (L + 16) * (L + 16) / 1560896 : L / 903.29;
  const double fy = Y > 0.008856 ? std::cbrt(Y) : 7.787 * Y + 16.0 / 116.0;
  const double rad = h * qvr::kPi / 180;
  // a and b are clamped as in sRGB2LCH.
  const double a = std::clamp(C * std::cos(rad), -128.0, 128.0);
  const double bb = std::clamp(C * std::sin(rad), -128.0, 128.0);
  const double fx = fy + a / 500, fz = fy - bb / 200;
  auto inv = [](double t) {
    const double cube = t * t * t;
    return cube > 0.008856 ? cube : (t - 16.0 / 116.0) / 7.787;
  };
  const double X = inv(fx) * 0.96422, Z = inv(fz) * 0.82521;
  // The inverse of the forward matrix, back to linear RGB.
  const double lin[3] = {3.134107157 * X - 1.617390402 * Y - 0.490630639 * Z,
                         -0.978784152 * X + 1.916278419 * Y + 0.033453389 * Z,
                         0.07198222 * X - 0.228984673 * Y + 1.405385403 * Z};
  int32_t out[3];
  for (int c = 0; c < 3; ++c) {
    // Negative linear values give 0; the rest are rounded into 0..255 and scaled by 4, so outputs
    // run from 0 to 1020 in steps of 4.
    const double v = lin[c] > 0 ? std::trunc(std::pow(lin[c], 1 / 2.2) * 255 + 0.5) : 0;
    out[c] = 4 * static_cast<int32_t>(std::clamp(v, 0.0, 255.0));
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

void RGBtoLCH(int32_t r, int32_t g, int32_t b, double* L, double* C, double* h) {
  *L = (60.0 * r + 30.0 * g + 10.0 * b) / 255;
  if (r == g && g == b) {
    *C = 0;
    *h = 0;
    return;
  }
  *C = std::max({r, g, b}) - std::min({r, g, b});
  double hue = qvr::sectorHue<double>(r, g, b) + 45;
  if (hue > 360) hue -= 360;
  *h = hue;
}

void LCHtoRGB(double L, double C, double h, int32_t* r, int32_t* g, int32_t* b) {
  // Hues below 45 wrap upward so the six 60-degree sectors run from 45 to 405; each sector names
  // which channel is largest, middle and smallest.
  const double hp = h < 45 ? h + 360 : h;
  double m, M100;
  int32_t *hiCh, *midCh, *loCh;
  if (hp <= 105) {
    // m is how far the middle channel sits above the smallest, and M100 is 100 times the largest
    // channel, solved from 255 L = 60 r + 30 g + 10 b. Example for this sector: 60 M + 30 (M - C +
    // m) + 10 (M - C) = 255 L gives 100 M = 255 L + 40 C - 30 m.
    m = (hp - 45) * C / 60, M100 = 10 * C + 255 * L - 30 * (m - C), hiCh = r, midCh = g, loCh = b;
  } else if (hp <= 165) {
    m = (165 - hp) * C / 60, M100 = 10 * C + 255 * L - 60 * (m - C), hiCh = g, midCh = r, loCh = b;
  } else if (hp <= 225) {
    m = (hp - 165) * C / 60, M100 = 60 * C + 255 * L - 10 * (m - C), hiCh = g, midCh = b, loCh = r;
  } else if (hp <= 285) {
    m = (285 - hp) * C / 60, M100 = 60 * C + 255 * L - 30 * (m - C), hiCh = b, midCh = g, loCh = r;
  } else if (hp <= 345) {
    m = (hp - 285) * C / 60, M100 = 30 * C + 255 * L - 60 * (m - C), hiCh = b, midCh = r, loCh = g;
  } else {
    m = (405 - hp) * C / 60, M100 = 30 * C + 255 * L - 10 * (m - C), hiCh = r, midCh = b, loCh = g;
  }
  // The largest channel comes from M100, the smallest is the largest minus C, and the middle is
  // the smallest plus m; each is clamped to 0..255 and truncated.
  const double Mp = M100 / 100 + 0.5;
  const double lo = Mp - C + 0.5;
  const double mid = m + lo + 0.5;
  *hiCh = static_cast<int32_t>(std::clamp(Mp, 0.0, 255.0));
  *midCh = static_cast<int32_t>(std::clamp(mid, 0.0, 255.0));
  *loCh = static_cast<int32_t>(std::clamp(lo, 0.0, 255.0));
}

}  // extern "C"
