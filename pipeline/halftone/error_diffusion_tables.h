// Built-in tables of the error-diffusion halftoners (read-only, shared by every
// handle and thread). Written by tools/gen_diffusion_tables.cc.
#pragma once

#include <cstdint>

// Initial errors of the two-neighbour diffusions; entry e counts as e x 65536.
extern const int16_t INITERR[256];
// Threshold offsets of the two-neighbour diffusions, walked from a random start
// per line; an offset t counts as t x 65536.
extern const uint8_t THREOK[4096];
// Initial errors of the halftone-file diffusion, one value per error entry.
extern const int16_t _INITERR[1024];
// Blue-noise arrangements of the halftone-file diffusion, 256 x 256 row by
// row: BN_p256 holds 0..255 (each 256 times), BN_pm256 -256..255 (each 128
// times).
extern const int16_t BN_p256[256 * 256];
extern const int16_t BN_pm256[256 * 256];
