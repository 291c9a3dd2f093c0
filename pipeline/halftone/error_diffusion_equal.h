// Equal-weight two-neighbour error diffusion: the sister of the variable-weight
// halftoner (same state, line order, phase and double mode), averaging its two
// incoming errors 1:1 and restarting blank dots from the initial errors.
#pragma once

#include <cstdint>

#include "pipeline/halftone/error_diffusion_variable.h"

// Returns a state owned by the caller (free with CloseErrdiff_Halden), or null
// when memory is short or an argument is out of range. The layer arguments are
// accepted and not used.
void* OpenErrdiff_Halden(int width, int8_t doubleDots, int planeCount, int layerCount, const LAYER_INFO* layers);
// Returns nothing; puts every plane's error line, direction, cursor and rows
// back to their open values. The generators carry on.
void ResetErrdiff_Halden(void* state);
// Returns nothing; frees the state (null allowed).
void CloseErrdiff_Halden(void* state);
// Returns 0; halftones planes first..last of one line, as
// WriteErrdiff_From2_Variable_InFF00.
int WriteErrdiff_From2_Halden_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                     int last);

// Line routines of one plane record, as their ErrVariable counterparts.
void ErrHalden_Forward(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrHalden_Reverse(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrHalden_Forward_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrHalden_Reverse_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
