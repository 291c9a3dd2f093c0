// The viewer's preview colours: the cube colour of every pixel chosen as the
// library chooses it, then laid over the white and the garment colour.
#include "viewer/viewer_colours.h"

#include <algorithm>
#include <cstddef>

#include "library/preview/preview_colour_steps.h"

namespace {

using namespace qvr::preview;

// The ink-only colours as function objects of their own types, so each
// member's loop inlines its colour.
constexpr auto kStandard = [](const uint8_t* px, int bytesPerPixel, int flags) {
  // Both lambdas only forward to the library's ink-only colour. Having distinct types, each one
  // yields its own instantiation of the templates below.
  return originalStandard(px, bytesPerPixel, flags);
};
constexpr auto kHighRes = [](const uint8_t* px, int bytesPerPixel, int flags) {
  return originalHighRes(px, bytesPerPixel, flags);
};

// Output pixels are stored blue, green, red. Callers read cube entries red first (e[0] goes to
// red), and convertBitmap later swaps them to red first.
inline void put3(uint8_t* o, int blue, int green, int red) {
  o[0] = static_cast<uint8_t>(blue);
  o[1] = static_cast<uint8_t>(green);
  o[2] = static_cast<uint8_t>(red);
}

// Output is always 3 bytes a pixel, whatever bytesPerPixel the input has. The index is widened
// before the multiply so 3 * i cannot overflow int on large pictures.
inline uint8_t* pixelAt(uint8_t* out, int i) {
  return out + 3 * static_cast<std::size_t>(i);
}

// A cube colour on a garment darkened by the white's opacity a:
// max(e - (255 - u) + a (255 - u) / 255, 0).
inline int darken(int e, int u, int a) {
  // Full white hides the garment's darkening: e 200, u 100, a 255 gives 200 - 155 + 155 = 200,
  // while a 0 gives 45. The result clamps at 0, so e 100, u 50, a 0 gives 0 rather than -105.
  // Integer division truncates.
  return std::max(e - (255 - u) + a * (255 - u) / 255, 0);
}

// A cube colour blended with the garment at opacity a.
inline int blend(int e, int u, int a) {
  // With a 255 this gives e, and with a 0 it gives u. For e 200, u 100, a 128, the result is 25600
  // / 255 = 100 plus 12700 / 255 = 49, which is 149.
  return e * a / 255 + (255 - a) * u / 255;
}

inline void putWhiteOver(uint8_t* o, const Garment& u, int a) {
  put3(o, whiteOver(u.blue, a), whiteOver(u.green, a), whiteOver(u.red, a));
}

// In white view, every pixel is the bare garment colour. Otherwise each channel is max(e + u -
// 255, 0): no ink (e 255) leaves the garment, a white garment (u 255) leaves the cube colour, and
// e 100 on u 100 gives 0.
void noWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count, signed char whiteView,
             uint32_t underColour, const NoWhiteCurves& curves) {
  const Garment u = garmentOf(underColour);
  for (int i = 0; i < count; ++i) {
    if (whiteView) {
      put3(pixelAt(out, i), u.blue, u.green, u.red);
      continue;
    }
    const uint8_t* e = noWhiteCube(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags, curves);
    put3(pixelAt(out, i), std::max(e[2] + u.blue - 255, 0), std::max(e[1] + u.green - 255, 0),
         std::max(e[0] + u.red - 255, 0));
  }
}

// The AdvancedCM members: white over the garment where no colour ink lies,
// else the cube colour darkened by the garment through the white.
// (A template, so the ink-only colour inlines into the pixel loop.)
template <typename Original>
void darkened(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white, int count,
              uint32_t underColour, Original original) {
  // The no-ink test uses the ink-only colour, not the cube. The darkness passed on is 255 minus
  // each channel, so an ink channel of 55 becomes 200. Bare pixels use directOpacity of the white,
  // and inked ones use gammaOpacity.
  const Garment u = garmentOf(underColour);
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    const Rgb ink = original(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    if (ink.red == 255 && ink.green == 255 && ink.blue == 255) {
      putWhiteOver(pixelAt(out, i), u, directOpacity(w));
      continue;
    }
    const int a = gammaOpacity(w);
    const uint8_t* e = cubeOfDarkness(255 - ink.red, 255 - ink.green, 255 - ink.blue);
    put3(pixelAt(out, i), darken(e[2], u.blue, a), darken(e[1], u.green, a), darken(e[0], u.red, a));
  }
}

// The WCMY and NoBKS members: the cube colour over white blended with the
// garment at the white's gamma opacity.
template <typename DarknessOfPixel>
void blended(uint8_t* out, const uint8_t* colour, int bytesPerPixel, const uint8_t* white, int count,
             uint32_t underColour, DarknessOfPixel darknessOfPixel) {
  // Only c, m and y are tested to find a pixel without colour ink. Unlike darkened, the opacity
  // also picks the cube entry, and the same opacity then weights the blend with the garment.
  const Garment u = garmentOf(underColour);
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    const Darkness d = darknessOfPixel(colour + static_cast<std::size_t>(i) * bytesPerPixel);
    if (d.c == 0 && d.m == 0 && d.y == 0) {
      putWhiteOver(pixelAt(out, i), u, directOpacity(w));
      continue;
    }
    const int a = gammaOpacity(w);
    const uint8_t* e = cubeOverWhite(d, a);
    put3(pixelAt(out, i), blend(e[2], u.blue, a), blend(e[1], u.green, a), blend(e[0], u.red, a));
  }
}

// Turns the ink-only colour into darkness per pixel. The lambda copies bytesPerPixel, flags and
// the colour object.
template <typename Original>
void wcmy(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white, int count,
          uint32_t underColour, Original original) {
  blended(out, colour, bytesPerPixel, white, count, underColour,
          [=](const uint8_t* px) { return darknessOf(original(px, bytesPerPixel, flags)); });
}

}  // namespace

// Uses the standard curves. With no white buffer, whiteView alone chooses between bare garment and
// ink.
void MatViewerColor_NoWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                            signed char whiteView, uint32_t underColour) {
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour, standardNoWhiteCurves());
}

// The same as the standard member, with the high-resolution curves.
void MatViewerColor_NoWhite_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                               signed char whiteView, uint32_t underColour) {
  noWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour, highResNoWhiteCurves());
}

// The null-white check comes first, so a layer without white never reaches whiteOverGarment, which
// takes the white buffer. Such a layer falls to the no-white member even in white view.
void MatViewerColor_AdvancedCM(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                               int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) return MatViewerColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  darkened(out, colour, bytesPerPixel, flags, white, count, underColour, kStandard);
}

// The high-resolution counterpart: both the no-white fallback and the darkened path use the HR
// variants.
void MatViewerColor_AdvancedCM_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                  const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) {
    return MatViewerColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  darkened(out, colour, bytesPerPixel, flags, white, count, underColour, kHighRes);
}

// Differs from AdvancedCM only in the last step, which composes through darkness and blend instead
// of darken.
void MatViewerColor_AdvancedCM_WCMY(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                    const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) return MatViewerColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  wcmy(out, colour, bytesPerPixel, flags, white, count, underColour, kStandard);
}

void MatViewerColor_AdvancedCM_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                       const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) {
    return MatViewerColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  wcmy(out, colour, bytesPerPixel, flags, white, count, underColour, kHighRes);
}

// Darkness comes straight from the raw pixel through lighterDarkness, with no ink-only colour in
// between.
void MatViewerColor_AdvancedCM_NoBKS(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                     const uint8_t* white, int count, signed char whiteView, uint32_t underColour) {
  if (white == nullptr) return MatViewerColor_NoWhite(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  if (whiteView) return whiteOverGarment(out, white, count, underColour);
  blended(out, colour, bytesPerPixel, white, count, underColour,
          [=](const uint8_t* px) { return lighterDarkness(px, bytesPerPixel, flags); });
}

// White view is handled here per pixel, not by whiteOverGarment. Each pixel shows the garment
// under white at its base opacity, and that same colour stands in for pixels whose cube entry is
// white.
void MatViewerColor_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                            int count, signed char whiteView, uint32_t underColour) {
  // Made for layers with white, as its library namesake.
  if (white == nullptr) {
    return MatViewerColor_NoWhite_HR(out, colour, bytesPerPixel, flags, count, whiteView, underColour);
  }
  const Garment u = garmentOf(underColour);
  for (int i = 0; i < count; ++i) {
    const int w = whiteAt(white, static_cast<std::size_t>(i));
    const int a0 = greyHighResBaseOpacity(w);
    const Garment g{whiteOver(u.red, a0), whiteOver(u.green, a0), whiteOver(u.blue, a0)};
    uint8_t* o = pixelAt(out, i);
    if (whiteView) {
      put3(o, g.blue, g.green, g.red);
      continue;
    }
    const uint8_t* e = greyHighResCube(colour + static_cast<std::size_t>(i) * bytesPerPixel, bytesPerPixel, flags);
    if (isWhiteEntry(e)) {
      put3(o, g.blue, g.green, g.red);
      continue;
    }
    // Inked pixels are darkened with half the gamma sum, then scaled by the white-covered garment
    // channel and rounded. For example, a darkened 200 on a channel of 128 gives 200 * 128 / 255 +
    // 0.5 = 100.9, which is stored as 100.
    const int a = greyHighResGammaSum(w) / 2;
    auto onWhite = [a](int ec, int uc, int gc) { return static_cast<int>(darken(ec, uc, a) * gc / 255.0 + 0.5); };
    put3(o, onWhite(e[2], u.blue, g.blue), onWhite(e[1], u.green, g.green), onWhite(e[0], u.red, g.red));
  }
}

namespace qvr::viewer {

// Aggregate initialisation binds by position, so the six members must keep the order of
// PreviewColourSet's fields. The no-white members are not listed; here they are reached through
// the null-white fallbacks.
const PreviewColourSet kViewerColours = {
    MatViewerColor_AdvancedCM,
    MatViewerColor_AdvancedCM_WCMY,
    MatViewerColor_AdvancedCM_NoBKS,
    MatViewerColor_AdvancedCM_HR,
    MatViewerColor_AdvancedCM_WCMY_HR,
    MatViewerColor_WCMY_HR,
    true,
};

}  // namespace qvr::viewer
