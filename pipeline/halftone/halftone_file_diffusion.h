// Serpentine error diffusion with blue-noise modulated thresholds whose
// per-channel parameters come from a built-in row or a halftone parameter
// file (".zebh") of the driver folder: two levels (one bit per dot), four
// levels (two bits per dot), and four levels for the colour planes with two
// levels for the white plane. Inputs are 16-bit ink amounts (full ink 0xFF00),
// mapped to 0..1023 before diffusion.
#pragma once

#include <cstdint>

#include "pipeline/halftone/halftone_line.h"
#include "qvr7m_option.h"

// One ink channel of the halftoner.
struct _EDDATA {
  uint16_t input;          // current input value, 0..1023
  uint8_t output;          // dot accumulator of the current output byte
  int16_t* errorPosition;  // current entry of the error line
  // p0, p1, p2: thresholds of levels 3, 2, 1 (two levels use p0); p3, p4, p5:
  // values of levels 3, 2, 1; p6: threshold for zero input; p7: forced dot.
  int16_t p[8];
  int16_t* tableA;     // 256 x 256 blue noise 0..255 in this channel's orientation
  int16_t* tableB;     // 256 x 256 blue noise -256..255 in this channel's orientation
  int16_t* errorLine;  // 3 x W + 12 entries: three lines interleaved, two pixels of lead-in
  uint32_t mode;       // 0, 1, 2: the slot the current line writes
  uint32_t slotStart;  // 6, 8, 7 for mode 0, 1, 2
  uint32_t x;          // blue-noise column, 0..255
  uint32_t y;          // blue-noise row, 0..255
  int32_t tapB;        // current slot to the previous line's slot
  int32_t tapC;        // current slot to the slot of the line before that
  uint32_t lineCount;  // lines done: even left to right, odd right to left
  // Threshold shift per blue-noise cell, min(m, 255) x 4, worked out from
  // table B and the modulation parameters whenever those are set, so the
  // per-dot loop does one lookup instead of two and a few shifts.
  int16_t* shift;
};

// Halftoner state: the channels in the order K, C, M, Y, S1, S2, W, then the
// modulation parameters and the colour count.
struct _EDSTATE {
  _EDDATA channels[7];
  uint16_t a;            // added to strong modulation (128)
  int16_t b;             // table-B value from which modulation is strong (80)
  uint8_t c;             // right shift of table B for strong modulation (3)
  uint8_t d;             // right shift of table B for weak modulation (5)
  uint32_t colourCount;  // 4 or 6
  int32_t dots;          // W: dots per line (2 per pixel with hi-res)
};

// The halftoner handle.
struct _DEVDATA {
  _EDSTATE* state;
  int32_t parameterFlag;  // 1 once parameters were set from the table or a file
  uint8_t hiRes;          // two dots per input pixel
};

// Halftoning codes of the parameter sets.
constexpr int kHalftoneTwoLevel = 0x300;
constexpr int kHalftoneColour = 0x4300;
constexpr int kHalftoneWhiteColour = 0x4400;
constexpr int kHalftoneHiResColour = 0x4500;
constexpr int kHalftoneHiResWhiteColour = 0x4600;

// Returns a handle owned by the caller (free with CloseErrdiff_BH13v2), or null
// when memory is short or the parameters cannot be set. The two-level
// parameters are the built-in row, or the file at filePath when fileFlag is
// set. white = any layer of the job prints white.
void* OpenErrdiff_BH13v2(int8_t fileFlag, const char* filePath, RESOLUTION resolution, uint8_t hiRes, uint8_t white,
                         int width, int colourCount);
// As OpenErrdiff_BH13v2 for the four-level method, whose parameters come from
// "QVR7m_HR_WCMYK.zebh" (white) or "QVR7m_HR_CO.zebh" of the driver folder.
void* OpenErrdiff_BH13v4(int8_t fileFlag, const char* filePath, RESOLUTION resolution, uint8_t hiRes, uint8_t white,
                         int width, int colourCount);
// Return nothing; restart the line order (mode and line count) of every
// channel. Error lines and the blue-noise position carry on.
void ResetErrdiff_BH13v2(void* handle);
void ResetErrdiff_BH13v4(void* handle);
// Return nothing; free the handle and everything it holds (null allowed).
void CloseErrdiff_BH13v2(void* handle);
void CloseErrdiff_BH13v4(void* handle);
// Return 0; halftone planes firstPlane..lastPlane of one line (pixels per
// plane) from the 16-bit planes in into the byte planes out. Two levels fill
// pixels / 8 bytes (pixels / 4 with hi-res), four levels pixels / 4 (/ 2).
// outBytes is not used. The v4v2 form does colour planes four-level and the
// white plane two-level.
int WriteErrdiff_From_BH13v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                    int firstPlane, int lastPlane);
int WriteErrdiff_From_BH13v4_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                    int firstPlane, int lastPlane);
int WriteErrdiff_From_BH13v4v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int outBytes,
                                      int firstPlane, int lastPlane);

// Set-up steps of the open. Returns nothing; fills the error lines of the
// first `channels` channels (W entries in use) with their initial errors,
// restarts their line order and lays out their blue-noise tables.
void ErrorDiffusionPageStart(_DEVDATA* handle, int channels, int W);
// Return 1 on success, 0 on failure: parameters by code (files for 0x4300 to
// 0x4600, else the built-in row or, with fileFlag, the file at filePath); the
// built-in row of a code; a ".zebh" file at path.
int sethalftonerun(_DEVDATA* handle, int code, int8_t fileFlag, const char* filePath);
int sethalftone(_DEVDATA* handle, int code);
int readhalftone(_DEVDATA* handle, const char* path);

// Returns the channel index (0..6) of a line plane (0..6).
int ColorTable(int plane, const _EDSTATE* state);

// One kernel run over planes firstPlane..endPlane-1 (endPlane exclusive) at the
// error positions, blue-noise position and taps the range's first channel
// holds; each plane's level enters its accumulator.
void outlevel1a_forward(_EDSTATE* state, int firstPlane, int endPlane);
void outlevel1a_reverse(_EDSTATE* state, int firstPlane, int endPlane);
void outlevel3a_forward(_EDSTATE* state, int firstPlane, int endPlane);
void outlevel3a_reverse(_EDSTATE* state, int firstPlane, int endPlane);

namespace qvr {

// Returns the 0..1023 input value of a 16-bit sample (full ink 65280).
inline uint16_t halftoneInput(uint16_t sample) {
  const uint32_t s = sample > 65280 ? 65280u : sample;
  return static_cast<uint16_t>((s * 1023u + 32640u) / 65280u);
}

// Returns the ".zebh" file name of a halftoning code, or null for a code
// without file.
const char* halftoneFileName(int code);

// Where one line of a plane range starts: the slot cycle's mode, the
// blue-noise column and row, the direction and the pixels (cut to the error
// line; 0 for a line that is skipped).
struct HalftoneLineStart {
  uint32_t mode;
  uint32_t x0;
  uint32_t y;
  bool reverse;
  int pixels;
};

// Band halftoning in two steps, which together give what the write entry
// points give line by line: first the range's lead channel takes `count`
// lines in order (one start each), then the planes of the range, alone or in
// any grouping and on any thread, halftone those lines from their starts.
// The handle must be valid and the range cut to the seven channels; a range
// of type 5 must not cross the colour count.
void halftoneStartLines(void* handle, int firstPlane, const HalftoneLine* lines, int count, HalftoneLineStart* starts);
void halftonePlaneLines(void* handle, bool fourLevel, int firstPlane, int lastPlane, const HalftoneLine* lines,
                        int count, const HalftoneLineStart* starts);
// Returns whether the planes from `plane` on are four-level for a handle of
// dispatcher type 2, 3 or 5.
bool halftoneFourLevel(const void* handle, int type, int plane);

}  // namespace qvr
