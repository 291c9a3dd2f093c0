// Preview colours of job-file layers: dot counts of cyan, magenta, yellow,
// black (and extra inks) through measured curves and the colour cube, laid
// over the white underbase's opacity.
#include "library/preview_colours.h"

#include <algorithm>
#include <cmath>

#include "library/preview_colour_tables.h"

namespace qvr {

// A reference alias: CalY_HR and CalY share one array, so editing either curve changes both.
const int32_t (&CalY_HR)[kCurveSize] = CalY;

// Through blackOffset, curve[k] / 4 gives back k itself for k up to 63 (10 gives 40 / 4 = 10), and
// 63 at k = 64, since the last entry is 255.
const std::array<int32_t, kCurveSize> CalK2 = [] {
  std::array<int32_t, kCurveSize> t{};
  for (int i = 0; i < kCurveSize - 1; ++i) t[i] = 4 * i;
  t[kCurveSize - 1] = 255;
  return t;
}();

// originalHighRes indexes this table with blends of curve values 0..255. 128 maps to 123, and both
// endpoints map to themselves.
const std::array<int32_t, 256> Pow105Table = [] {
  std::array<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<int32_t>(std::floor(255.0 * std::pow(i / 255.0, 1.05)));
  return t;
}();

// Indexed by the second byte of an extra-ink pair, so all 256 entries are reachable. b = 64 gives
// 51, and b = 255 gives 128.
const std::array<int32_t, 256> kExtraInkTerm = [] {
  std::array<int32_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[b] = static_cast<int32_t>(std::trunc(std::trunc(std::pow(b / 64.0, 2.0 / 3.0) * 64.0) * 0.8));
  }
  return t;
}();

// Index map for gammaOpacity: w = 1 reads 16, w = 8 reads 32, w = 64 reads 64. The min caps the
// index at the curves' last entry.
const std::array<int32_t, 65> kWhiteGammaIndex = [] {
  std::array<int32_t, 65> t{};
  for (int w = 0; w <= 64; ++w) {
    t[w] = std::min(static_cast<int32_t>(std::trunc(std::pow(w / 64.0, 0.333) * 64.0)), 64);
  }
  return t;
}();

// The entries must follow the field order of PreviewColourSet. opaque stays false, since these
// members write alpha.
const PreviewColourSet kQuickColours = {
    MatQuickColor_AdvancedCM,    MatQuickColor_AdvancedCM_WCMY,    MatQuickColor_AdvancedCM_NoBKS,
    MatQuickColor_AdvancedCM_HR, MatQuickColor_AdvancedCM_WCMY_HR, MatQuickColor_WCMY_HR,
};

namespace {

// Ink-only colour: each channel is 0..255, and 255 means no darkness on that primary.
struct Rgb {
  int red;
  int green;
  int blue;
};

// Dot counts after the extra-ink pairs are added, so a count may exceed 64. Every reader below
// maps such an index to full strength.
struct Inks {
  int c;
  int m;
  int y;
  int k;
};

// The white count as a table index: the reader caps its planes at 64, an
// outside caller's larger count is read as full white.
inline int whiteAt(const uint8_t* white, int i) {
  // The result is always 0..64, a valid index into CalW, CalW2 and kWhiteGammaIndex.
  return std::min<int>(white[i], 64);
}

// Curve value at a dot-count index; an index above 64 gives 255.
inline int curveAt(const int32_t* curve, int index) {
  return index > 64 ? 255 : curve[index];
}

// Cyan, magenta, yellow with the extra-ink pairs mixed in, and black. Pairs
// are read only where the pixel holds them.
inline Inks mixInks(const uint8_t* px, int bytesPerPixel, int flags) {
  // Bytes 0..3 are the cyan, magenta, yellow and black counts. Pixels of any width other than 6 or
  // 8 bytes return them unchanged.
  Inks n{px[0], px[1], px[2], px[3]};
  if (bytesPerPixel != 6 && bytesPerPixel != 8) return n;
  auto addPair = [&n](int a, int b) {
    // Example: a = 10, b = 64 gives t = 51. Cyan gains 4, magenta gains trunc of m + 15.3, and
    // yellow gains trunc of y + 39.7. Each sum is truncated after the addition.
    const int t = kExtraInkTerm[b];
    n.c = static_cast<int>(n.c + 0.4 * a);
    n.m = static_cast<int>(0.3 * t + n.m);
    n.y = static_cast<int>(n.y + (0.7 * t + 0.4 * a));
  };
  // Bit 0 of flags adds bytes 6 and 7, which only 8-byte pixels have. Bit 1 adds bytes 4 and 5.
  if ((flags & 1) != 0 && bytesPerPixel == 8) addPair(px[6], px[7]);
  if ((flags & 2) != 0) addPair(px[4], px[5]);
  return n;
}

// Black offset of a black count through a curve.
inline int blackOffset(int k, const int32_t* curve) {
  // A black count above 64 gives offset 64. The offset is added to every colour count, so black
  // darkens all three axes together.
  return k <= 64 ? curve[k] / 4 : 64;
}

// Cube entry of three darknesses 0..255 (cyan, magenta, yellow).
inline const uint8_t* cubeOfDarkness(int dc, int dm, int dy) {
  const int qc = (dc + 4) >> 3;  // trunc(d x 0.125 + 0.5), exact for 0..255
  const int qm = (dm + 4) >> 3;
  const int qy = (dy + 4) >> 3;
  // The largest index is 32 x 1089 + 32 x 33 + 32 = 35936, the cube's last entry, so each darkness
  // 0..255 stays inside the table. Darkness 100 quantises to (104 >> 3) = 13.
  return ViewerColorTable + (qc * 1089 + qm * 33 + qy) * 3;
}

inline const uint8_t* cubeAt(int c, int m, int y) {
  // Callers must keep each coordinate within 0..32. The noWhite and WCMY_HR paths do this with
  // divided curve values and with 32 for overflowing counts.
  return ViewerColorTable + (c * 1089 + m * 33 + y) * 3;
}

inline int gammaOpacity(int w) {
  // Opacity is read at the gamma-raised index rather than at w, so a thin white rises quickly: w =
  // 8 reads CalW[32].
  return CalW[kWhiteGammaIndex[w]];
}

// Bytes go out as blue, green, red, alpha, matching the parameter order.
inline void put4(uint8_t* o, int blue, int green, int red, int alpha) {
  o[0] = static_cast<uint8_t>(blue);
  o[1] = static_cast<uint8_t>(green);
  o[2] = static_cast<uint8_t>(red);
  o[3] = static_cast<uint8_t>(alpha);
}

Rgb originalStandard(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK2.data());
  // Cyan and magenta both read CalM2, yellow reads CalY2, each at colour count plus black offset.
  // Black 10 with cyan 20 reads CalM2[30].
  const int dc = std::min(curveAt(CalM2, n.c + k), 255);
  const int dm = std::min(curveAt(CalM2, n.m + k), 255);
  const int dy = std::min(curveAt(CalY2, n.y + k), 255);
  return {255 - dc, 255 - dm, 255 - dy};
}

Rgb originalHighRes(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK3);
  // Cyan and magenta use a 2:1 blend of CalC3 and CalY3, and yellow averages CalC3 and CalY4. Each
  // blend then goes through the 1.05 power table before being inverted.
  auto cyanLike = [](int i) { return std::min(Pow105Table[(2 * curveAt(CalC3, i) + curveAt(CalY3, i)) / 3], 255); };
  const int dc = cyanLike(n.c + k);
  const int dm = cyanLike(n.m + k);
  const int dy = std::min(Pow105Table[(curveAt(CalC3, n.y + k) + curveAt(CalY4, n.y + k)) / 2], 255);
  return {255 - dc, 255 - dm, 255 - dy};
}

using OriginalFunc = Rgb (*)(const uint8_t*, int, int);

// White laid over the garment at the direct opacity: 3 bytes per pixel.
void whiteOverGarment(uint8_t* out, const uint8_t* white, int count, uint32_t under) {
  // underColour packs red in the low byte, green in the next and blue in the third.
  const int ur = static_cast<int>(under & 0xFF);
  const int ug = static_cast<int>((under >> 8) & 0xFF);
  const int ub = static_cast<int>((under >> 16) & 0xFF);
  for (int i = 0; i < count; ++i) {
    const int a = CalW[whiteAt(white, i)];
    // The garment is lightened toward white by the white's opacity and written as blue, green, red
    // at 3 bytes per pixel: red 100 under a = 128 gives 100 + 128 x 155 / 255 = 177.
    out[3 * i + 0] = static_cast<uint8_t>(ub + a * (255 - ub) / 255);
    out[3 * i + 1] = static_cast<uint8_t>(ug + a * (255 - ug) / 255);
    out[3 * i + 2] = static_cast<uint8_t>(ur + a * (255 - ur) / 255);
  }
}

// kCurve supplies the black offset, and the other three curves supply the cube coordinates.
void noWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count, signed char whiteView,
             const int32_t* kCurve, const int32_t* cCurve, const int32_t* mCurve, const int32_t* yCurve) {
  if (whiteView) {
    std::fill(out, out + 4 * static_cast<std::size_t>(count), uint8_t{0});
    return;
  }
  for (int i = 0; i < count; ++i) {
    const Inks n = mixInks(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    const int k = blackOffset(n.k, kCurve);
    // A curve value 0..255 divided by 8 gives a coordinate up to 31. An index past 64 gives 32,
    // the far edge of that axis.
    const int c = n.c + k > 64 ? 32 : cCurve[n.c + k] / 8;
    const int m = n.m + k > 64 ? 32 : mCurve[n.m + k] / 8;
    const int y = n.y + k > 64 ? 32 : yCurve[n.y + k] / 8;
    const uint8_t* e = cubeAt(c, m, y);
    const int dr = 255 - e[0];
    const int dg = 255 - e[1];
    const int db = 255 - e[2];
    // The peak darkness becomes alpha, and each channel is scaled so the peak reaches 255. Over
    // white this reproduces the cube colour: darknesses 200, 100, 0 give alpha 200 and scaled
    // darknesses 255, 127, 0.
    const int peak = std::max({dr, dg, db});
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // An all-white entry is written as transparent white, which also keeps peak from being a
    // divisor of zero.
    if (peak == 0) {
      put4(o, 255, 255, 255, 0);
      continue;
    }
    const int vr = std::min(dr * 255 / peak, 255);
    const int vg = std::min(dg * 255 / peak, 255);
    const int vb = std::min(db * 255 / peak, 255);
    put4(o, 255 - vb, 255 - vg, 255 - vr, peak);
  }
}

// Colour over white with division by the opacity (the AdvancedCM members).
void overWhiteDivided(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                      int count, OriginalFunc original) {
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, i);
    const Rgb ink = original(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // An inkless pixel shows only the white, at the direct opacity CalW[w] rather than the gamma
    // one.
    if (ink.red == 255 && ink.green == 255 && ink.blue == 255) {
      put4(o, 255, 255, 255, CalW[w]);
      continue;
    }
    const int a = gammaOpacity(w);
    if (w == 0) {
      put4(o, 255, 255, 255, a);
      // A zero white count is answered before the division below.
      continue;
    }
    const uint8_t* e = cubeOfDarkness(255 - ink.red, 255 - ink.green, 255 - ink.blue);
    // Each darkness is divided by the opacity so that, drawn at alpha a, the pixel shows about the
    // cube's darkness: 100 at a = 200 gives 127.
    const int vr = std::min((255 - e[0]) * 255 / a, 255);
    const int vg = std::min((255 - e[1]) * 255 / a, 255);
    const int vb = std::min((255 - e[2]) * 255 / a, 255);
    put4(o, 255 - vb, 255 - vg, 255 - vr, a);
  }
}

// Darkness of cyan, magenta and yellow, where 0 means no ink.
struct Darkness {
  int c;
  int m;
  int y;
};

// Colour over white without division by the opacity (the WCMY members).
template <typename DarknessOf>
void overWhiteUndivided(uint8_t* out, const uint8_t* colour, int bytesPerPixel, const uint8_t* white, int count,
                        DarknessOf darknessOf) {
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, i);
    const Darkness d = darknessOf(colour + static_cast<std::size_t>(i) * bytesPerPixel);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    if (d.c == 0 && d.m == 0 && d.y == 0) {
      put4(o, 255, 255, 255, CalW[w]);
      continue;
    }
    const int a = gammaOpacity(w);
    // The white's opacity minus each ink darkness, floored at 0, is turned back into a darkness
    // for the cube. a = 200 with d.c = 50 gives fc = 150, darkness 105, coordinate 13.
    const int fc = std::max(a - d.c, 0);
    const int fm = std::max(a - d.m, 0);
    const int fy = std::max(a - d.y, 0);
    const uint8_t* e = cubeOfDarkness(255 - fc, 255 - fm, 255 - fy);
    // The cube entry is written undivided, reversed into blue, green, red order.
    put4(o, e[2], e[1], e[0], a);
  }
}

void wcmy(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white, int count,
          OriginalFunc original) {
  overWhiteUndivided(out, colour, bytesPerPixel, white, count, [=](const uint8_t* px) {
    const Rgb ink = original(px, bytesPerPixel, flags);
    // Darkness is the inverse of the ink-only colour from the chosen original function.
    return Darkness{255 - ink.red, 255 - ink.green, 255 - ink.blue};
  });
}

}  // namespace
}  // namespace qvr

using namespace qvr;

void GetOriginalQVQRGB_AdvancedCM(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green,
                                  int* blue) {
  const Rgb c = originalStandard(colour, bytesPerPixel, flags);
  *red = c.red;
  *green = c.green;
  *blue = c.blue;
}

void GetOriginalQVQRGB_AdvancedCM_HR(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green,
                                     int* blue) {
  const Rgb c = originalHighRes(colour, bytesPerPixel, flags);
  *red = c.red;
  *green = c.green;
  *blue = c.blue;
}

void MatQuickColor_NoWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                           signed char whiteView, uint32_t) {
  // Standard set: CalK2 for the black offset, and CalC, CalM, CalY for the three axes.
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, CalK2.data(), CalC, CalM, CalY);
}

void MatQuickColor_NoWhite_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                              signed char whiteView, uint32_t) {
  // High-resolution set: CalM_HR serves both the cyan and magenta axes, and CalY_HR is the CalY
  // storage.
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, CalK_HR, CalM_HR, CalM_HR, CalY_HR);
}

extern "C" {

void MatQuickColor_AdvancedCM(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                              int count, signed char whiteView, uint32_t underColour) {
  // A missing white plane is tested before white view. White view with white writes 3 bytes per
  // pixel; every other path writes 4.
  if (white == nullptr) return MatQuickColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  overWhiteDivided(out, colour, bytesPerPixel, flags, white, count, originalStandard);
}

void MatQuickColor_AdvancedCM_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                 const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) {
    return MatQuickColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  overWhiteDivided(out, colour, bytesPerPixel, flags, white, count, originalHighRes);
}

void MatQuickColor_AdvancedCM_WCMY(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                   const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) return MatQuickColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  wcmy(out, colour, bytesPerPixel, flags, white, count, originalStandard);
}

void MatQuickColor_AdvancedCM_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                      const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) {
    return MatQuickColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  wcmy(out, colour, bytesPerPixel, flags, white, count, originalHighRes);
}

void MatQuickColor_AdvancedCM_NoBKS(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                    const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) return MatQuickColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  // A lighter ink-only colour: magenta and yellow at 90 % darkness.
  overWhiteUndivided(out, colour, bytesPerPixel, white, count, [=](const uint8_t* px) {
    const Inks n = mixInks(px, bytesPerPixel, flags);
    const int k = blackOffset(n.k, CalK2.data());
    const int dc = std::min(curveAt(CalM2, n.c + k), 255);
    // An overflowing index gives full darkness 255 without the 90% factor. In range, a curve value
    // of 200 becomes 180. Cyan keeps its full CalM2 value.
    const int dm = n.m + k > 64 ? 255 : std::min(static_cast<int>(CalM2[n.m + k] * 0.9), 255);
    const int dy = n.y + k > 64 ? 255 : std::min(static_cast<int>(CalY2[n.y + k] * 0.9), 255);
    return Darkness{dc, dm, dy};
  });
}

void MatQuickColor_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                           int count, signed char whiteView, uint32_t underColour) {
  // The member is made for layers with white; without a white plane it shows
  // the high-resolution colour alone rather than reading nothing.
  if (white == nullptr) {
    return MatQuickColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  const int ur = static_cast<int>(underColour & 0xFF);
  const int ug = static_cast<int>((underColour >> 8) & 0xFF);
  const int ub = static_cast<int>((underColour >> 16) & 0xFF);
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, i);
    // a0 is the mean of the two white opacity curves at the direct count. The garment seen through
    // it is computed per pixel below.
    const int a0 = (CalW2[w] + CalW[w]) / 2;
    const int gr = ur + a0 * (255 - ur) / 255;
    const int gg = ug + a0 * (255 - ug) / 255;
    const int gb = ub + a0 * (255 - ub) / 255;
    // White view writes 3 bytes per pixel, blue, green, red, into the same buffer that the colour
    // path fills at 4.
    if (whiteView) {
      out[3 * static_cast<std::size_t>(i) + 0] = static_cast<uint8_t>(gb);
      out[3 * static_cast<std::size_t>(i) + 1] = static_cast<uint8_t>(gg);
      out[3 * static_cast<std::size_t>(i) + 2] = static_cast<uint8_t>(gr);
      continue;
    }
    const Inks n = mixInks(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    const int k = blackOffset(n.k, CalK_HR);
    // Integer division comes before the factor: both curves at 255 give 510 / 16 = 31, then 27.
    // Magenta's 2:1 blend at 255 gives 765 / 24 = 31, then 24. An overflowing index gives 32.
    auto cyanYellow = [](int idx) { return idx > 64 ? 32 : static_cast<int>(((CalY4[idx] + CalY3[idx]) / 16) * 0.9); };
    const int c = cyanYellow(n.c + k);
    const int m = n.m + k > 64 ? 32 : static_cast<int>(((2 * CalY3[n.m + k] + CalY4[n.m + k]) / 24) * 0.8);
    const int y = cyanYellow(n.y + k);
    const uint8_t* e = cubeAt(c, m, y);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // A white cube entry shows only the white, at alpha a0.
    if (e[0] == 255 && e[1] == 255 && e[2] == 255) {
      put4(o, 255, 255, 255, a0);
      continue;
    }
    const int p = kWhiteGammaIndex[w];
    // The sum is read at the gamma index, and its half is the alpha. s >= 2 guarantees a >= 1
    // before dividing; a smaller s leaves the scaled darkness at 0.
    const int s = CalW2[p] + CalW[p];
    const int a = s / 2;
    int vr = 0;
    int vg = 0;
    int vb = 0;
    if (s >= 2) {
      vr = std::min((255 - e[0]) * 255 / a, 255);
      vg = std::min((255 - e[1]) * 255 / a, 255);
      vb = std::min((255 - e[2]) * 255 / a, 255);
    }
    // The scaled colour is multiplied by the garment-through-white colour and rounded: 128 over gr
    // = 200 gives trunc(100.39 + 0.5) = 100.
    put4(o, static_cast<int>((255 - vb) * gb / 255.0 + 0.5), static_cast<int>((255 - vg) * gg / 255.0 + 0.5),
         static_cast<int>((255 - vr) * gr / 255.0 + 0.5), a);
  }
}

}  // extern "C"
