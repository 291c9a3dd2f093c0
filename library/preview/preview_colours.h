// Preview colours of job-file layers: the exported MatQuickColor members, the
// members internal to the library, and the set of members a layer-picture
// builder chooses from.
#pragma once

#include <array>
#include <cstdint>

#include "qvr7m_reader.h"

// The member signature shared by every colour function of the family.
using MatColorFunc = void (*)(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                              int count, signed char whiteView, uint32_t underColour);

// Internal members: the colour with no white plane, and the colour of the
// colour inks alone (red, green, blue 0..255).
void MatQuickColor_NoWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                           signed char whiteView, uint32_t underColour);
void MatQuickColor_NoWhite_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                              signed char whiteView, uint32_t underColour);
void GetOriginalQVQRGB_AdvancedCM(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green, int* blue);
void GetOriginalQVQRGB_AdvancedCM_HR(const uint8_t* colour, int bytesPerPixel, int flags, int* red, int* green,
                                     int* blue);

namespace qvr {

// The members a layer picture is made with: the library passes its own, the
// viewer its variants that composite on the garment colour.
struct PreviewColourSet {
  MatColorFunc advancedCM;        // 600 x 600 dpi: colour over white divided by its opacity
  MatColorFunc advancedCMWcmy;    // 600 x 600 dpi: colour laid over white
  MatColorFunc advancedCMNoBks;   // 600 x 600 dpi, grey LUT: the lighter colour laid over white
  MatColorFunc advancedCMHr;      // finer resolutions, as advancedCM
  MatColorFunc advancedCMWcmyHr;  // finer resolutions, as advancedCMWcmy
  MatColorFunc wcmyHr;            // finer resolutions, grey LUT
  // Members that always write 3 opaque bytes per pixel (composited on the
  // garment) rather than the library's 4 with alpha.
  bool opaque = false;
};

// The library's members.
extern const PreviewColourSet kQuickColours;

// The pow steps as tables, filled with the very expressions the members
// would evaluate per pixel: the extra-ink term t of a second-ink count
// (0..255), and the gamma index min(trunc(pow(w / 64, 0.333) x 64), 64) of a
// white count (0..64).
extern const std::array<int32_t, 256> kExtraInkTerm;
extern const std::array<int32_t, 65> kWhiteGammaIndex;

}  // namespace qvr
