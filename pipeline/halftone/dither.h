// Halftoners without error lines: the random dither, the four-level sampling
// quantiser and the blue-noise threshold-matrix dither with its finishing-fluid
// form. Inputs are 16-bit ink amounts (full ink 0xFF00); outputs are bit
// streams, most significant bit first, a trailing partial byte top-aligned.
#pragma once

#include <cstdint>

#include "qvr7m_option.h"

// Random dither. The generator is one process-wide xoshiro128++ state shared
// by every handle and thread, under the pipeline's only lock.

// Returns a handle owned by the caller (free with CloseZEDitherParam), or null
// when memory is short. hiRes: two output dots per input pixel.
void* OpenZEDitherParam(uint8_t hiRes);
// Returns 0, or -160 for a null or all-ones handle; frees the handle.
int CloseZEDitherParam(void* handle);
// Returns nothing; the random dither keeps no per-handle state to reset.
void ResetZEDither(void* handle);
// Returns 0, or -161 for an invalid handle; dithers planes firstPlane..lastPlane
// of in (16-bit, pixels each) into out. outBytes is not used.
int ZEDither(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes, int firstPlane, int lastPlane);

// Four-level sampling quantiser.

// Returns a handle owned by the caller (free with CloseCase_BH13v4), or null
// when memory is short.
void* OpenCase_BH13v4(int width, uint8_t hiRes, int inkCount);
// Returns nothing; frees the handle (null and all-ones are ignored).
void CloseCase_BH13v4(void* handle);
// Returns nothing; the quantiser keeps no state.
void ResetCase_BH13v4(void* handle);
// Returns 0 (nothing is written for an invalid handle); one byte per four input
// pixels (two with hi-res), from the last pixel of each group.
int WriteCase_BH13v4(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes, int firstPlane,
                     int lastPlane);

// Blue-noise threshold-matrix dither.

// Returns the stateless handle 1; nothing to free.
void* OpenZEDither_BlueNoise(RESOLUTION resolution);
// Returns 0.
int CloseZEDither_BlueNoise(void* handle);
// Returns 0, or -161 for a null or all-ones handle; dithers planes 0..3 of in
// against the K, Y, C, M matrices, one dot per pixel.
int ZEDither_BlueNoise(void* handle, uint16_t** in, uint8_t** out, int pixels, int line);
// Returns 0, or -161 when a pointer is null (nothing written then). Makes the two
// finishing-fluid planes A (K matrix) and B (Y matrix) of `bytes` bytes each from
// one 16-bit amount plane; the layout follows from the plane size (see
// qvr::finishingDotsPerPixel).
int ZEDither_BlueNoise_FF(const uint16_t* in, uint8_t* outA, uint8_t* outB, int bytes, int pixels, int line);

namespace qvr {

// Returns the next output of the shared random-dither generator and advances it.
uint32_t next();

// Copies the shared generator's state (s0..s3) into the caller's array; lets
// tests follow the sequence, which never restarts within a process.
void randomDitherState(uint32_t state[4]);

// Returns the finishing-fluid dots per pixel that planes of `bytes` bytes hold
// for `pixels` pixels: 2 (two dots of one pixel side by side, four pixels per
// byte: 1200 dpi across, or one 2-bit dot at 600 dpi) when they fit, else 1
// (one dot per pixel, eight pixels per byte: 1-bit planes at 600 dpi across).
int finishingDotsPerPixel(int bytes, int pixels);

// Returns 0, or -161 when a pointer is null; ZEDither_BlueNoise_FF with the
// dots per pixel (1 or 2) given. Every write stays inside the `bytes` bytes.
int ditherBlueNoiseFF(const uint16_t* in, uint8_t* outA, uint8_t* outB, int bytes, int pixels, int line,
                      int dotsPerPixel);

}  // namespace qvr
