// Ink limit: caps the total colour ink of a pixel, black first, the other
// colour planes sharing what is left.
#pragma once

#include <cstdint>

// Returns a handle owned by the caller (free with CloseZEINKLimitParam) and
// *err = 0; or the all-ones pointer with *err = -124 for a percent outside
// 0..400, a black factor outside 1.0..1000.0 (or not a number) or no planes.
void* OpenZEINKLimitParam(int32_t planeCount, int32_t percent, int32_t* err, int8_t scale16, float blackFactor);

// Returns 0, or -123 for a null or all-ones handle; frees the handle.
int CloseZEINKLimitParam(void* handle);

// Returns 0, or -123 for an invalid handle or null planes; limits samples
// 0..count-1 of the handle's colour planes (plane 0 black) in place.
int ZEINKLimit16(void* handle, uint16_t** planes, int count);
