// Preview colours of job-file layers: dot counts of cyan, magenta, yellow,
// black (and extra inks) through measured curves and the colour cube, laid
// over the white underbase's opacity.
#include "library/preview/preview_colours.h"

#include <algorithm>
#include <cmath>

#include "library/preview/preview_colour_steps.h"
#include "library/preview/preview_colour_tables.h"

namespace qvr {

// A reference, not a copy: CalY_HR names the storage of CalY itself, so any change to the CalY
// data also changes the high-resolution yellow curve.
const int32_t (&CalY_HR)[kCurveSize] = CalY;

// The table rises by 4 per dot count (0, 4, 8 … 252 at index 63) and ends at 255 at index 64,
// because 4 x 64 = 256 would not fit a byte.
const std::array<int32_t, kCurveSize> CalK2 = [] {
  std::array<int32_t, kCurveSize> t{};
  for (int i = 0; i < kCurveSize - 1; ++i) t[i] = 4 * i;
  t[kCurveSize - 1] = 255;
  return t;
}();

// Built once during static initialisation. The endpoints stay fixed (0 gives 0, 255 gives 255)
// while middle values sink slightly: 128 gives floor(255 x 0.50196^1.05) = floor(123.6) = 123.
const std::array<int32_t, 256> Pow105Table = [] {
  std::array<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<int32_t>(std::floor(255.0 * std::pow(i / 255.0, 1.05)));
  return t;
}();

// Both truncations must stay for the table to equal the per-pixel expression. b = 64 gives
// trunc(64 x 0.8) = 51, and b = 255 gives trunc(trunc(3.984^(2/3) x 64) x 0.8) = trunc(160 x 0.8)
// = 128.
const std::array<int32_t, 256> kExtraInkTerm = [] {
  std::array<int32_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[b] = static_cast<int32_t>(std::trunc(std::trunc(std::pow(b / 64.0, 2.0 / 3.0) * 64.0) * 0.8));
  }
  return t;
}();

// The exponent is 0.333, not 1/3, and results depend on it. w = 1 gives 16, w = 8 gives 32, and w
// = 64 gives exactly 64. The min keeps every entry a valid index into the 65-entry curves.
const std::array<int32_t, 65> kWhiteGammaIndex = [] {
  std::array<int32_t, 65> t{};
  for (int w = 0; w <= 64; ++w) {
    t[w] = std::min(static_cast<int32_t>(std::trunc(std::pow(w / 64.0, 0.333) * 64.0)), 64);
  }
  return t;
}();

// Positional initialisation follows PreviewColourSet's field order, so reordering either one swaps
// members. opaque is left false here.
const PreviewColourSet kQuickColours = {
    MatQuickColor_AdvancedCM,    MatQuickColor_AdvancedCM_WCMY,    MatQuickColor_AdvancedCM_NoBKS,
    MatQuickColor_AdvancedCM_HR, MatQuickColor_AdvancedCM_WCMY_HR, MatQuickColor_WCMY_HR,
};

namespace {

using namespace preview;

// Each output pixel is blue, green, red, alpha in that byte order, and the parameters take the
// same order, blue first.
inline void put4(uint8_t* o, int blue, int green, int red, int alpha) {
  o[0] = static_cast<uint8_t>(blue);
  o[1] = static_cast<uint8_t>(green);
  o[2] = static_cast<uint8_t>(red);
  o[3] = static_cast<uint8_t>(alpha);
}

void noWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count, signed char whiteView,
             const NoWhiteCurves& curves) {
  // In white view a layer without a white plane has nothing to show, so all 4 x count bytes are
  // zeroed, giving a fully transparent row.
  if (whiteView) {
    std::fill(out, out + 4 * static_cast<std::size_t>(count), uint8_t{0});
    return;
  }
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = noWhiteCube(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags, curves);
    const int dr = 255 - e[0];
    const int dg = 255 - e[1];
    const int db = 255 - e[2];
    // The strongest darkness becomes the alpha, and the colour is scaled so that this channel
    // reaches full strength. Laid over white, the pixel gives back the cube entry: entry (55, 155,
    // 255) gives darknesses 200, 100, 0, alpha 200, and red 0, green 128, blue 255.
    const int peak = std::max({dr, dg, db});
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // A pure-white cube entry has no darkness, so it is written as transparent white before any
    // division by peak.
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
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    const Rgb ink = original(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // A pixel whose ink-only colour is pure white shows only the underbase, at the alpha
    // directOpacity(w) returns.
    if (ink.red == 255 && ink.green == 255 && ink.blue == 255) {
      put4(o, 255, 255, 255, directOpacity(w));
      continue;
    }
    const int a = gammaOpacity(w);
    // A zero white count is answered before the division below and is written as white at alpha a.
    if (w == 0) {
      put4(o, 255, 255, 255, a);
      continue;
    }
    // The ink darkness is requantised through the cube. Each darkness is then divided by the
    // opacity a and capped, so that laid at alpha a the pixel shows about the cube's darkness:
    // darkness 100 at a = 200 gives 127.
    const uint8_t* e = cubeOfDarkness(255 - ink.red, 255 - ink.green, 255 - ink.blue);
    const int vr = std::min((255 - e[0]) * 255 / a, 255);
    const int vg = std::min((255 - e[1]) * 255 / a, 255);
    const int vb = std::min((255 - e[2]) * 255 / a, 255);
    put4(o, 255 - vb, 255 - vg, 255 - vr, a);
  }
}

// Colour over white without division by the opacity (the WCMY members).
template <typename DarknessOfPixel>
void overWhiteUndivided(uint8_t* out, const uint8_t* colour, int bytesPerPixel, const uint8_t* white, int count,
                        DarknessOfPixel darknessOfPixel) {
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    const Darkness d = darknessOfPixel(colour + static_cast<std::size_t>(i) * bytesPerPixel);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    if (d.c == 0 && d.m == 0 && d.y == 0) {
      put4(o, 255, 255, 255, directOpacity(w));
      continue;
    }
    const int a = gammaOpacity(w);
    // Unlike overWhiteDivided, the cube entry is written undivided, with its red, green, blue
    // reversed into blue, green, red, and with alpha a.
    const uint8_t* e = cubeOverWhite(d, a);
    put4(o, e[2], e[1], e[0], a);
  }
}

void wcmy(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white, int count,
          OriginalFunc original) {
  // The lambda captures bytesPerPixel, flags and the colour function by value, so standard and
  // high-resolution layers share one compositing loop.
  overWhiteUndivided(out, colour, bytesPerPixel, white, count,
                     [=](const uint8_t* px) { return darknessOf(original(px, bytesPerPixel, flags)); });
}

}  // namespace
}  // namespace qvr

using namespace qvr;
using namespace qvr::preview;

void GetOriginalQVQRGB_AdvancedCM(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green,
                                  int* blue) {
  // Passes the standard ink-only colour, 0..255 per channel, out through the three pointers.
  const Rgb c = originalStandard(colour, bytesPerPixel, flags);
  *red = c.red;
  *green = c.green;
  *blue = c.blue;
}

void GetOriginalQVQRGB_AdvancedCM_HR(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green,
                                     int* blue) {
  // Same as the standard wrapper, but with the high-resolution curves.
  const Rgb c = originalHighRes(colour, bytesPerPixel, flags);
  *red = c.red;
  *green = c.green;
  *blue = c.blue;
}

void MatQuickColor_NoWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                           signed char whiteView, uint32_t) {
  // The garment colour is ignored here: output is always 4 bytes per pixel with alpha.
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, standardNoWhiteCurves());
}

void MatQuickColor_NoWhite_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                              signed char whiteView, uint32_t) {
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, highResNoWhiteCurves());
}

extern "C" {

void MatQuickColor_AdvancedCM(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                              int count, signed char whiteView, uint32_t underColour) {
  // The order of tests matters. A missing white plane is handled first, so white view without
  // white gives noWhite's transparent zeros. With white, white view writes 3 bytes per pixel
  // instead of 4.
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
  // The darkness comes from lighterDarkness instead of an original colour; flags and bytesPerPixel
  // reach it through the by-value capture.
  overWhiteUndivided(out, colour, bytesPerPixel, white, count,
                     [=](const uint8_t* px) { return lighterDarkness(px, bytesPerPixel, flags); });
}

void MatQuickColor_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                           int count, signed char whiteView, uint32_t underColour) {
  // The member is made for layers with white; without a white plane it shows
  // the high-resolution colour alone rather than reading nothing.
  if (white == nullptr) {
    return MatQuickColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  // The garment colour is unpacked once for the whole row.
  const Garment u = garmentOf(underColour);
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    // a0 is the opacity at the direct white count. gr, gg, gb are the garment seen through that
    // white; they serve both white view and the ink tint below.
    const int a0 = greyHighResBaseOpacity(w);
    const int gr = whiteOver(u.red, a0);
    const int gg = whiteOver(u.green, a0);
    const int gb = whiteOver(u.blue, a0);
    // White view writes 3 bytes per pixel (blue, green, red), while the colour path writes 4, so
    // the buffer layout depends on whiteView.
    if (whiteView) {
      out[3 * static_cast<std::size_t>(i) + 0] = static_cast<uint8_t>(gb);
      out[3 * static_cast<std::size_t>(i) + 1] = static_cast<uint8_t>(gg);
      out[3 * static_cast<std::size_t>(i) + 2] = static_cast<uint8_t>(gr);
      continue;
    }
    const uint8_t* e = greyHighResCube(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    uint8_t* o = out + 4 * static_cast<std::size_t>(i);
    // A white cube entry means no visible ink, so the pixel is written as white at alpha a0.
    if (isWhiteEntry(e)) {
      put4(o, 255, 255, 255, a0);
      continue;
    }
    const int s = greyHighResGammaSum(w);
    const int a = s / 2;
    int vr = 0;
    int vg = 0;
    int vb = 0;
    // When s >= 2, a = s / 2 is at least 1 before the division. A smaller s leaves the darknesses
    // at 0, so the pixel takes the garment-through-white colour.
    if (s >= 2) {
      vr = std::min((255 - e[0]) * 255 / a, 255);
      vg = std::min((255 - e[1]) * 255 / a, 255);
      vb = std::min((255 - e[2]) * 255 / a, 255);
    }
    // The scaled colour is multiplied by the garment-through-white colour and rounded: 255 - vr =
    // 128 over gr = 200 gives trunc(128 x 200 / 255 + 0.5) = 100.
    put4(o, static_cast<int>((255 - vb) * gb / 255.0 + 0.5), static_cast<int>((255 - vg) * gg / 255.0 + 0.5),
         static_cast<int>((255 - vr) * gr / 255.0 + 0.5), a);
  }
}

}  // extern "C"
