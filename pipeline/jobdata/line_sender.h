// The line sender: one per print layer. It picks the planes of a halftone line
// that the layer prints, trims zero bytes from both ends, codes each plane raw,
// PackBits or zlib, sends line and raster commands through the layer's stream
// writer and counts the dots by size. It also makes the finishing-fluid lines
// from 16-bit lines through the finishing curve of a ".zef" file.
//
// ".zef" files ("QVR7m_W.zef" for jobs that use white, else "QVR7m.zef", in
// the driver folder): text lines of at most 255 characters; a line starting
// with '#' is a comment; every other line is comma-separated decimal integers
// (leading blanks allowed): a key (the finishing level), then up to 17 curve
// points in percent for the amounts 0, 4096, ..., 65536.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pipeline/base/layer_info.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

struct _SENDCMD_PARAM;
struct _SET_NLINE_PARAM;

namespace qvr {

// Codes of the line sender.
inline constexpr int kSenderCloseInvalid = -240;  // close of a null or all-ones handle
inline constexpr int kSenderInvalid = -241;       // line call on an invalid handle, or a line without byte planes
inline constexpr int kSenderNoMemory = -243;      // buffers for the line bytes can't be had (or lineBytes < 0)
inline constexpr int kSenderCurveOpen = -244;     // the ".zef" file can't be opened
inline constexpr int kSenderCurveMissing = -245;  // the ".zef" file has no line for the finishing level

inline constexpr int kCurvePoints = 17;
inline constexpr int kDotCounters = 30;

// Slots of ZECalDotTable after the 256 bit counts.
inline constexpr int kWhiteScaleSlot = 256;   // + finishing level 0..3
inline constexpr int kColourScaleSlot = 260;  // + finishing level 0..3
inline constexpr int kScanDivisorSlot = 264;  // + white step 1..4, minus 1

// Returns the number of finishing-fluid dots per pixel (1 or 2) that planes of
// `bytes` bytes of halftoning method `method` hold for `pixels` pixels.
int finishingLayout(BINARIZATION_TYPE method, int bytes, int pixels);

// Planes a layer's line can send: six colour planes and two white channels.
inline constexpr int kPreparedPlanes = 8;

// One plane of a prepared line: raster code, margins, raw size and coded
// size (-1: sent raw).
struct PreparedPlane {
  int code;
  int left;
  int right;
  int size;
  int coded;
};

// A layer's halftone line made ready to send: the planes it sends, each
// coded or raw in its own stretch of `bytes`, and the dots it counts. Its
// buffer keeps its capacity from line to line.
struct PreparedLine {
  int result = 0;  // -241: the line cannot be sent
  bool blank = false;
  int planeCount = 0;
  PreparedPlane planes[kPreparedPlanes];
  std::vector<uint8_t> bytes;
  uint32_t dots[kDotCounters];
};

// A zlib stream of a thread that prepares lines of a sender coding zlib.
struct LineCoder {
  explicit LineCoder(const _SET_NLINE_PARAM* sender);
  ~LineCoder();
  LineCoder(const LineCoder&) = delete;
  LineCoder& operator=(const LineCoder&) = delete;
  z_stream* stream() { return ready ? &zlib : nullptr; }
  z_stream zlib{};
  bool ready = false;
};

// A line of a sender in two steps, which together are ZESet_N_LineData:
// prepareLine masks the line's planes as the layer wants them, finds the
// margins, codes the planes and counts the dots; it reads nothing of the
// sender that lines change, so lines of one sender can be prepared on any
// threads (in layer order per line: layers mask the line they share), each
// with its own zlib stream (null when the sender does not code zlib).
// sendPreparedLine then sends them, one by one in line order. Both return 0
// or the code ZESet_N_LineData returns; a line whose preparation failed
// sends nothing and returns its result (-243 when memory ran short).
int prepareLine(const _SET_NLINE_PARAM* sender, _LINE_ORDERING_DATA* line, z_stream* zlib, PreparedLine& out);
int sendPreparedLine(_SET_NLINE_PARAM* sender, const PreparedLine& line, int8_t lineFlag);

}  // namespace qvr

// One layer's sender. Open fills it; the line calls change the counters, the
// line bounds, the compression state and the scratch buffers only.
struct _SET_NLINE_PARAM {
  uint32_t dotCount[qvr::kDotCounters];  // 3 × plane + size (0 large/only, 1 medium, 2 small)
  uint32_t lineCount;                    // line number of the next line
  _SENDCMD_PARAM* writer;
  BINARIZATION_TYPE method;
  COMPRESSION_TYPE compression;
  int32_t threshold;                // percent
  int32_t lineBytes;                // bytes of each byte plane
  std::unique_ptr<uint8_t[]> code;  // coded line, m + m/128 + 4 bytes
  uint8_t compressionState;         // 1 while the layer's current compression command has the configured type
  int32_t planeMask;                // 0 means all planes
  int32_t dotSizeMask;              // 0 means all dot sizes
  LAYER_INFO layer;
  WHITEDATA_TYPE white;
  int32_t lowestLine;  // of the line commands sent
  int32_t highestLine;
  int32_t finishingLevel;
  int32_t curve[qvr::kCurvePoints];
  std::unique_ptr<uint16_t[]> amount;  // finishing-fluid amount per pixel, lineBytes × 8
  std::unique_ptr<uint8_t[]> ffA;      // finishing-fluid planes A and B
  std::unique_ptr<uint8_t[]> ffB;
  z_stream zlib;  // reset for every line: one complete stream per coded line
  bool zlibReady;
  std::unique_ptr<qvr::PreparedLine> prepared;  // the line being sent
};

// Dot tables: 2-bit dots of value 3, 2, 1 per byte; set bits per byte, then
// the finishing scale factors (white jobs, colour jobs) by finishing level and
// the scan-count divisors for white steps 1 to 4.
extern const uint8_t ZECalDotTableL[256];
extern const uint8_t ZECalDotTableM[256];
extern const uint8_t ZECalDotTableS[256];
extern const int32_t ZECalDotTable[268];

// Reads the finishing curve of `finishingLevel` from the ".zef" file at path
// into curve (entries the line does not give stay 0). Returns 0, -244 or -245.
// Blank lines and lines without a leading integer count as comments.
int ReadZEFFile(const char* path, int finishingLevel, int32_t curve[qvr::kCurvePoints]);

// Margins of one plane of `length` bytes: *left leading and *right trailing
// zero bytes (left = length, right = 0 for an all-zero plane); margins of
// 2-bit planes are lowered to even byte counts.
void AnalyzeOffset(int code, const uint8_t* data, int length, BINARIZATION_TYPE method, int* left, int* right);

// Sends data[left .. length-right) as raster code `code`, with the line
// command first when *lineCommandSent is 0. Returns 0 or the writer's code.
int TiffAndSend(_SET_NLINE_PARAM* sender, uint8_t* lineCommandSent, const uint8_t* data, int length, int code, int left,
                int right, int8_t lineFlag);

extern "C" {

// Returns a sender owned by the caller (free with CloseZESetNLineParam) and
// *err = 0; on failure the all-ones handle and *err = -243, -244 or -245.
_SET_NLINE_PARAM* OpenZESetNLineParam(LAYER_INFO layer, int lineBytes, BINARIZATION_TYPE method, COMPRESSION_TYPE type,
                                      int threshold, WHITEDATA_TYPE white, int planeMask, int dotSizeMask,
                                      int finishingLevel, void* writer, int* err);

// Frees the sender. Returns 0, or -240 for a null or all-ones handle.
int CloseZESetNLineParam(_SET_NLINE_PARAM* sender);

// Sends one halftone line (planes the mask drops are zeroed in the line).
// Returns 0, -241 or the first failure of the writer.
int ZESet_N_LineData(_SET_NLINE_PARAM* sender, _LINE_ORDERING_DATA* line, int8_t lineFlag);

// Makes and sends the finishing-fluid line of one 16-bit line. Returns 0,
// -241 or the first failure of the writer.
int ZESet_N_LineData_FF(_SET_NLINE_PARAM* sender, int lineBytes, _LINE_ORDERING_DATA* source, int8_t lineFlag);

// Page end: sends line 0 with one empty raster command when the layer sent no
// line yet (plane 0 of line is zeroed). Returns 0, -241 or the writer's code.
int ZESet_N_EmpryLineData(_SET_NLINE_PARAM* sender, _LINE_ORDERING_DATA* line, int8_t lineFlag);

// Returns the sender's 30 dot counters (owned by the sender), null for an
// invalid handle.
uint32_t* ZEGetDotNum(_SET_NLINE_PARAM* sender);

// Returns the number of flushing scans the layer's printed lines take; 0 for
// an invalid handle.
int ZEAddFlushing_scanCount(_SET_NLINE_PARAM* sender, PRINT_INFO print, OUTPUT_INFO out);

// Adds the flushing ink of the layer's scans to amounts[0..9]; nothing for an
// invalid handle.
void ZEAddFlushing(_SET_NLINE_PARAM* sender, float amounts[10], PRINT_INFO print, OUTPUT_INFO out);
}
