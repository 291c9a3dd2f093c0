/* Preview colours of job files: the ink dot counts of a run of pixels turned
 * into screen colours, as the job-file reader's layer pictures use them. */
#ifndef QVR7M_READER_H
#define QVR7M_READER_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Every member writes `count` pixels to out and never fails.
 *   colour        bytesPerPixel bytes per pixel (4, 6 or 8): cyan, magenta,
 *                 yellow, black dot counts 0..64, then the second and the
 *                 first extra-ink pair (bytes 4-5 and 6-7);
 *   flags         bit 0 mixes in the pair at bytes 6-7, bit 1 the pair at 4-5;
 *   white         one white dot count 0..64 per pixel, or NULL;
 *   whiteView     non-zero: only the white laid over the garment colour;
 *   underColour   the garment colour, 0x00BBGGRR.
 * Output: blue, green, red, alpha per pixel; 3 bytes (blue, green, red) in
 * white view with a white plane; 4 zero bytes in white view without one.
 * The caller owns both buffers. */
void MatQuickColor_AdvancedCM(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                              int count, signed char whiteView, uint32_t underColour);
void MatQuickColor_AdvancedCM_WCMY(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                   const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatQuickColor_AdvancedCM_NoBKS(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                    const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
/* The same for jobs above 600 x 600 dpi. */
void MatQuickColor_AdvancedCM_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                 const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatQuickColor_AdvancedCM_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags,
                                      const uint8_t* white, int count, signed char whiteView, uint32_t underColour);
void MatQuickColor_WCMY_HR(uint8_t* out, const uint8_t* colour, int bytesPerPixel, int flags, const uint8_t* white,
                           int count, signed char whiteView, uint32_t underColour);

QVR7M_EXTERN_C_END

#endif
