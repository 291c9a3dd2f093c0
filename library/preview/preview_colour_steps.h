// Steps shared by every preview-colour member, the library's and the
// viewer's: extra-ink mixing, black offset, ink-only colour, cube lookups and
// white opacities. The members differ only in how they lay the cube colour
// over the white and the garment, so these steps exist once. Internal to the
// library and the viewer; not part of the exported interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "library/preview/preview_colour_tables.h"
#include "library/preview/preview_colours.h"

namespace qvr::preview {

struct Rgb {
  int red;
  int green;
  int blue;
};

struct Inks {
  int c;
  int m;
  int y;
  int k;
};

struct Darkness {
  int c;
  int m;
  int y;
};

// The white count as a table index: the reader caps its planes at 64, an
// outside caller's larger count is read as full white.
inline int whiteAt(const uint8_t* white, std::size_t i) {
  return std::min<int>(white[i], 64);
}

// Curve value at a dot-count index; an index above 64 gives 255.
inline int curveAt(const int32_t* curve, int index) {
  return index > 64 ? 255 : curve[index];
}

// Cyan, magenta, yellow with the extra-ink pairs mixed in, and black. Pairs
// are read only where the pixel holds them.
inline Inks mixInks(const uint8_t* px, int bytesPerPixel, int flags) {
  Inks n{px[0], px[1], px[2], px[3]};
  if (bytesPerPixel != 6 && bytesPerPixel != 8) return n;
  auto addPair = [&n](int a, int b) {
    const int t = kExtraInkTerm[static_cast<std::size_t>(b)];
    n.c = static_cast<int>(n.c + 0.4 * a);
    n.m = static_cast<int>(0.3 * t + n.m);
    n.y = static_cast<int>(n.y + (0.7 * t + 0.4 * a));
  };
  if ((flags & 1) != 0 && bytesPerPixel == 8) addPair(px[6], px[7]);
  if ((flags & 2) != 0) addPair(px[4], px[5]);
  return n;
}

// Black offset of a black count through a curve.
inline int blackOffset(int k, const int32_t* curve) {
  return k <= 64 ? curve[k] / 4 : 64;
}

// Cube entry (red, green, blue) of three darknesses 0..255 (cyan, magenta,
// yellow).
inline const uint8_t* cubeOfDarkness(int dc, int dm, int dy) {
  const int qc = (dc + 4) >> 3;  // trunc(d x 0.125 + 0.5), exact for 0..255
  const int qm = (dm + 4) >> 3;
  const int qy = (dy + 4) >> 3;
  return ViewerColorTable + (qc * 1089 + qm * 33 + qy) * 3;
}

// Cube entry of quantised ink amounts 0..32.
inline const uint8_t* cubeAt(int c, int m, int y) {
  return ViewerColorTable + (c * 1089 + m * 33 + y) * 3;
}

inline int directOpacity(int w) {
  return CalW[w];
}

inline int gammaOpacity(int w) {
  return CalW[kWhiteGammaIndex[static_cast<std::size_t>(w)]];
}

// The colour of the colour inks alone, standard resolution.
inline Rgb originalStandard(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK2.data());
  const int dc = std::min(curveAt(CalM2, n.c + k), 255);
  const int dm = std::min(curveAt(CalM2, n.m + k), 255);
  const int dy = std::min(curveAt(CalY2, n.y + k), 255);
  return {255 - dc, 255 - dm, 255 - dy};
}

// The colour of the colour inks alone, finer resolutions.
inline Rgb originalHighRes(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK3);
  auto cyanLike = [](int i) {
    return std::min(Pow105Table[static_cast<std::size_t>((2 * curveAt(CalC3, i) + curveAt(CalY3, i)) / 3)], 255);
  };
  const int dc = cyanLike(n.c + k);
  const int dm = cyanLike(n.m + k);
  const int dy =
      std::min(Pow105Table[static_cast<std::size_t>((curveAt(CalC3, n.y + k) + curveAt(CalY4, n.y + k)) / 2)], 255);
  return {255 - dc, 255 - dm, 255 - dy};
}

using OriginalFunc = Rgb (*)(const uint8_t*, int, int);

inline Darkness darknessOf(Rgb ink) {
  return {255 - ink.red, 255 - ink.green, 255 - ink.blue};
}

// The lighter ink-only darkness of the grey-LUT members: magenta and yellow
// at 90 %.
inline Darkness lighterDarkness(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK2.data());
  const int dc = std::min(curveAt(CalM2, n.c + k), 255);
  const int dm = n.m + k > 64 ? 255 : std::min(static_cast<int>(CalM2[n.m + k] * 0.9), 255);
  const int dy = n.y + k > 64 ? 255 : std::min(static_cast<int>(CalY2[n.y + k] * 0.9), 255);
  return {dc, dm, dy};
}

// Cube entry of a colour laid over white of gamma opacity a (the WCMY
// members): each ink's remaining darkness max(a - d, 0).
inline const uint8_t* cubeOverWhite(Darkness d, int a) {
  const int fc = std::max(a - d.c, 0);
  const int fm = std::max(a - d.m, 0);
  const int fy = std::max(a - d.y, 0);
  return cubeOfDarkness(255 - fc, 255 - fm, 255 - fy);
}

// The curves of a no-white member.
struct NoWhiteCurves {
  const int32_t* k;
  const int32_t* c;
  const int32_t* m;
  const int32_t* y;
};

inline NoWhiteCurves standardNoWhiteCurves() {
  return {CalK2.data(), CalC, CalM, CalY};
}

inline NoWhiteCurves highResNoWhiteCurves() {
  return {CalK_HR, CalM_HR, CalM_HR, CalY_HR};
}

// Cube entry of a pixel without white: the ink counts through the cube
// coordinate curves.
inline const uint8_t* noWhiteCube(const uint8_t* px, int bytesPerPixel, int flags, const NoWhiteCurves& curves) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, curves.k);
  const int c = n.c + k > 64 ? 32 : curves.c[n.c + k] / 8;
  const int m = n.m + k > 64 ? 32 : curves.m[n.m + k] / 8;
  const int y = n.y + k > 64 ? 32 : curves.y[n.y + k] / 8;
  return cubeAt(c, m, y);
}

// Cube entry of the grey-LUT high-resolution member.
inline const uint8_t* greyHighResCube(const uint8_t* px, int bytesPerPixel, int flags) {
  const Inks n = mixInks(px, bytesPerPixel, flags);
  const int k = blackOffset(n.k, CalK_HR);
  auto cyanYellow = [](int idx) { return idx > 64 ? 32 : static_cast<int>(((CalY4[idx] + CalY3[idx]) / 16) * 0.9); };
  const int c = cyanYellow(n.c + k);
  const int m = n.m + k > 64 ? 32 : static_cast<int>(((2 * CalY3[n.m + k] + CalY4[n.m + k]) / 24) * 0.8);
  const int y = cyanYellow(n.y + k);
  return cubeAt(c, m, y);
}

// The two white opacities of the grey-LUT high-resolution member: the mean of
// both curves at the white count, and (s = their sum) at its gamma index.
inline int greyHighResBaseOpacity(int w) {
  return (CalW2[w] + CalW[w]) / 2;
}

inline int greyHighResGammaSum(int w) {
  const std::size_t p = static_cast<std::size_t>(kWhiteGammaIndex[static_cast<std::size_t>(w)]);
  return CalW2[p] + CalW[p];
}

inline bool isWhiteEntry(const uint8_t* e) {
  return e[0] == 255 && e[1] == 255 && e[2] == 255;
}

// A garment colour 0x00BBGGRR as components.
struct Garment {
  int red;
  int green;
  int blue;
};

inline Garment garmentOf(uint32_t under) {
  return {static_cast<int>(under & 0xFF), static_cast<int>((under >> 8) & 0xFF),
          static_cast<int>((under >> 16) & 0xFF)};
}

// White of opacity a over the garment, one component.
inline int whiteOver(int u, int a) {
  return u + a * (255 - u) / 255;
}

// White laid over the garment at the direct opacity: 3 bytes per pixel.
inline void whiteOverGarment(uint8_t* out, const uint8_t* white, int count, uint32_t under) {
  const Garment u = garmentOf(under);
  for (int i = 0; i < count; ++i) {
    const int a = directOpacity(whiteAt(white, static_cast<std::size_t>(i)));
    uint8_t* o = out + 3 * static_cast<std::size_t>(i);
    o[0] = static_cast<uint8_t>(whiteOver(u.blue, a));
    o[1] = static_cast<uint8_t>(whiteOver(u.green, a));
    o[2] = static_cast<uint8_t>(whiteOver(u.red, a));
  }
}

}  // namespace qvr::preview
