// The viewer's preview-colour members: the library's family, composited on
// the garment colour at once into opaque blue, green, red pixels (3 bytes)
// instead of carrying an alpha channel.
#pragma once

#include <cstdint>

#include "library/preview/preview_colours.h"

void MatViewerColor_AdvancedCM(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                               int count, signed char whiteView, uint32_t underColour);
void MatViewerColor_NoWhite(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                            signed char whiteView, uint32_t underColour);
void MatViewerColor_AdvancedCM_WCMY(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                    const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatViewerColor_AdvancedCM_NoBKS(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                     const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatViewerColor_AdvancedCM_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                  const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatViewerColor_NoWhite_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, int count,
                               signed char whiteView, uint32_t underColour);
void MatViewerColor_AdvancedCM_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                       const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatViewerColor_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                            int count, signed char whiteView, uint32_t underColour);

namespace qvr::viewer {

// The viewer's members as the reader's builder takes them (opaque output).
extern const PreviewColourSet kViewerColours;

}  // namespace qvr::viewer
