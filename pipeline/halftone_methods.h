// The error-diffusion halftoners the dispatcher reaches: the variable-weight
// and equal-weight families and the BH13 halftoners with halftone files.
// Every handle is owned by the caller and released by its family's close.
#pragma once

#include <cstdint>

#include "pipeline/layer_info.h"
#include "qvr7m_option.h"

// Variable weights.

// Returns the state, or null when memory runs out; the layer arguments are not used.
void* OpenErrdiff_Variable(int width, int8_t doubleDots, int planeCount, int layerCount, const LAYER_INFO* layers);
// Returns nothing; error lines back to their initial values, directions and rows restarted.
void ResetErrdiff_Variable(void* state);
// Returns nothing; frees the state (null allowed).
void CloseErrdiff_Variable(void* state);
// Returns 0; halftones planes first..last of one line into dots / 8 bytes per
// plane (a trailing partial byte only when outBytes holds it).
int WriteErrdiff_From2_Variable_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                       int last);

// Equal weights.

// Returns the state, or null when memory runs out; the layer arguments are not used.
void* OpenErrdiff_Halden(int width, int8_t doubleDots, int planeCount, int layerCount, const LAYER_INFO* layers);
// Returns nothing; as the variable family's reset, cursors back to 0 as well.
void ResetErrdiff_Halden(void* state);
// Returns nothing; frees the state (null allowed).
void CloseErrdiff_Halden(void* state);
// Returns 0; halftones planes first..last of one line, as the variable family.
int WriteErrdiff_From2_Halden_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                     int last);

// BH13 halftoners: two levels (v2) and four levels (v4).

// Returns the handle, or null when the parameters cannot be set.
void* OpenErrdiff_BH13v2(int8_t fileFlag, const char* filePath, RESOLUTION resolution, uint8_t hiRes, uint8_t white,
                         int width, int colourCount);
void* OpenErrdiff_BH13v4(int8_t fileFlag, const char* filePath, RESOLUTION resolution, uint8_t hiRes, uint8_t white,
                         int width, int colourCount);
// Return nothing; restart the serpentine modes and line counts.
void ResetErrdiff_BH13v2(void* handle);
void ResetErrdiff_BH13v4(void* handle);
// Return nothing; free everything the handle holds.
void CloseErrdiff_BH13v2(void* handle);
void CloseErrdiff_BH13v4(void* handle);
// Return 0; halftone planes firstPlane..lastPlane of one line (outBytes is not used).
int WriteErrdiff_From_BH13v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                    int firstPlane, int lastPlane);
int WriteErrdiff_From_BH13v4_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                    int firstPlane, int lastPlane);
int WriteErrdiff_From_BH13v4v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                      int firstPlane, int lastPlane);
