// The line sender: halftone lines to line and raster commands of one layer,
// with margin trimming, raw / PackBits / zlib coding, dot counting and the
// finishing-fluid lines.
#include "pipeline/jobdata/line_sender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "pipeline/colour/trans_file.h"
#include "pipeline/halftone/dither.h"
#include "pipeline/jobdata/job_writer.h"
#include "platform/folders.h"

namespace {

constexpr int kLineBound = 0x7FFFFFFF;                       // lowest line sent before any line
constexpr int kLineFloor = std::numeric_limits<int>::min();  // highest line sent before any line
constexpr int kFinishingMax = 65280;
constexpr float kWhiteStepFactor[5] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};

// Returns how many of the four 2-bit dots of byte equal value; the dot
// tables below are built from it at compile time.
constexpr uint8_t dotsOfValue(unsigned byte, unsigned value) {
  uint8_t n = 0;
  for (int shift = 0; shift < 8; shift += 2) n += ((byte >> shift) & 3u) == value ? 1 : 0;
  return n;
}
// Returns the number of set bits of byte.
constexpr uint8_t setBits(unsigned byte) {
  uint8_t n = 0;
  for (; byte != 0; byte >>= 1) n += byte & 1u;
  return n;
}

// Returns true for the handles no open function hands out: null and the
// all-ones failure value.
bool invalid(const void* p) {
  return p == nullptr || p == reinterpret_cast<const void*>(~uintptr_t{0});
}

// Returns the all-ones handle a failed open gives back; nothing is owned.
_SET_NLINE_PARAM* allOnes() {
  return reinterpret_cast<_SET_NLINE_PARAM*>(~uintptr_t{0});
}

// 2-bit dots: every plane with methods 3 and 4, the colour planes (codes up
// to 5) with method 5.
bool twoBitCode(BINARIZATION_TYPE method, int code) {
  return method == 3 || method == 4 || (method == 5 && code <= 5);
}
// Finishing-fluid planes count 2-bit dots with every 2-bit method.
bool twoBitMethod(BINARIZATION_TYPE method) {
  return method == 3 || method == 4 || method == 5;
}

// Returns four bytes at p as one word (any alignment), for the margin scan.
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// An all-zero plane is empty even when the 2-bit alignment lowered its left
// margin below the plane's length (odd lengths).
bool emptyPlane(const uint8_t* data, int length, int left, int right) {
  return left >= length || (right == 0 && left == length - 1 && data[left] == 0);
}

// Adds the dots of n bytes at p to counters[0..2] (2-bit: sizes large,
// medium, small) or counters[0] (1-bit: set bits).
void countDots(const uint8_t* p, int n, bool twoBit, uint32_t* counters) {
  if (twoBit) {
    uint32_t l = 0, m = 0, s = 0;
    for (int i = 0; i < n; ++i) {
      l += ZECalDotTableL[p[i]];
      m += ZECalDotTableM[p[i]];
      s += ZECalDotTableS[p[i]];
    }
    counters[0] += l;
    counters[1] += m;
    counters[2] += s;
  } else {
    uint32_t b = 0;
    for (int i = 0; i < n; ++i) b += static_cast<uint32_t>(ZECalDotTable[p[i]]);
    counters[0] += b;
  }
}

// Keeps the 2-bit dots whose value v has bit v - 1 set in mask.
void maskDotSizes(uint8_t* p, int n, int mask) {
  uint8_t keep[4] = {0, static_cast<uint8_t>(mask & 1), static_cast<uint8_t>((mask >> 1) & 1),
                     static_cast<uint8_t>((mask >> 2) & 1)};
  for (int i = 0; i < n; ++i) {
    uint8_t b = p[i];
    for (int shift = 0; shift < 8; shift += 2) {
      if (!keep[(b >> shift) & 3u]) b = static_cast<uint8_t>(b & ~(3u << shift));
    }
    p[i] = b;
  }
}

// Plane mask bits: bit 0 cyan (plane 2), 1 magenta (3), 2 yellow (1), 3
// black (0), 4 and 5 the special planes.
bool planeKept(int mask, int code) {
  static constexpr int kBit[6] = {3, 2, 0, 1, 4, 5};
  if (mask == 0 || code < 0 || code > 5) return true;
  return (mask >> kBit[code]) & 1;
}

// Returns the curve value at amount v (0..65280) by linear interpolation,
// in single precision as the printer's tables were made.
int32_t curveAt(const int32_t* curve, uint32_t v) {
  const uint32_t i = v >> 12;
  const uint32_t f = (v >> 8) & 15u;
  const float lo = static_cast<float>(curve[i]);
  const float step = static_cast<float>(static_cast<int64_t>(curve[i + 1]) - curve[i]);
  const float t = lo + static_cast<float>(f) * step * 0.0625f;
  if (!(t > -2147483520.0f)) return std::numeric_limits<int32_t>::min();
  if (t >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

// Returns the finishing-fluid amount of curve value t at scale k, within
// 0..65280 (a curve below 0 gives no fluid rather than a wrapped amount).
uint16_t amountOf(int32_t t, int32_t k) {
  const float a = static_cast<float>(static_cast<int64_t>(t) * k) / 100.0f;
  if (!(a > 0.0f)) return 0;
  return static_cast<uint16_t>(std::min(static_cast<float>(kFinishingMax), a));
}

// Codes m bytes at src with zlib into out (m bytes of room). Returns the
// coded length, or -1 when the stream does not fit.
int deflateInto(z_stream& z, const uint8_t* src, int m, uint8_t* out) {
  if (m <= 0) return -1;
  if (deflateReset(&z) != Z_OK) return -1;
  std::memset(out, 0, static_cast<size_t>(m));
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = static_cast<uInt>(m);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(m);
  for (;;) {
    const int rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_END) return m - static_cast<int>(z.avail_out);
    if (rc != Z_OK || z.avail_out == 0) return -1;
  }
}

// Codes m bytes at src by the sender's compression into out (room for
// packBitsBound(m) bytes). Returns the coded length, or -1 when the line goes
// raw (coding does not pay for itself or does not fit).
int codeBytes(const _SET_NLINE_PARAM* s, z_stream* zlib, const uint8_t* src, int m, uint8_t* out) {
  if (s->compression == 1) {
    const int n = qvr::packBitsEncode(src, m, out);
    // The coding has to pay for itself by the threshold's share.
    if (n >= 0 && static_cast<int64_t>(n) + 1 < static_cast<int64_t>(s->threshold) * m / 100) return n;
    return -1;
  }
  if (s->compression == 2 && zlib) return deflateInto(*zlib, src, m, out);
  return -1;
}

// Sends the line command once per line, keeping the bounds of the lines
// sent. Returns 0 or the writer's code.
int lineCommand(_SET_NLINE_PARAM* s, uint8_t* lineCommandSent) {
  if (*lineCommandSent) return 0;
  const int r = ZESendLineNoCmd(s->writer, static_cast<int>(s->lineCount));
  *lineCommandSent = 1;
  s->lowestLine = std::min(s->lowestLine, static_cast<int32_t>(s->lineCount));
  s->highestLine = std::max(s->highestLine, static_cast<int32_t>(s->lineCount));
  return r < 0 ? r : 0;
}

// Switches the layer block to the configured type (coded) or to raw, when it
// is not there yet. Returns 0 or the writer's code.
int switchCompression(_SET_NLINE_PARAM* s, bool coded) {
  if (coded && s->compressionState == 0) {
    const int r = ZESendCompressionCmd(s->writer, s->compression);
    if (r < 0) return r;
    s->compressionState = 1;
  } else if (!coded && s->compressionState == 1) {
    const int r = ZESendCompressionCmd(s->writer, 0);
    if (r < 0) return r;
    s->compressionState = 0;
  }
  return 0;
}

// Returns the path of the finishing curves of the job's kind (white used or not).
std::string curvePath(const WHITEDATA_TYPE& white) {
  return qvr::platform::driverFolder() + (white.whiteUsed ? "QVR7m_W.zef" : "QVR7m.zef");
}

// Closes the curve file on every path out of the reader.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Parses one decimal integer (leading blanks allowed) at p; false when no
// digit follows.
bool parseInt(const char* p, const char** end, int32_t* value) {
  char* e = nullptr;
  errno = 0;
  const long v = std::strtol(p, &e, 10);
  if (e == p) return false;
  *end = e;
  *value = static_cast<int32_t>(
      std::clamp<long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return true;
}

}  // namespace

#define QVR_R4(f, n) f(n), f(n + 1), f(n + 2), f(n + 3)
#define QVR_R16(f, n) QVR_R4(f, n), QVR_R4(f, n + 4), QVR_R4(f, n + 8), QVR_R4(f, n + 12)
#define QVR_R64(f, n) QVR_R16(f, n), QVR_R16(f, n + 16), QVR_R16(f, n + 32), QVR_R16(f, n + 48)
#define QVR_R256(f) QVR_R64(f, 0), QVR_R64(f, 64), QVR_R64(f, 128), QVR_R64(f, 192)
#define QVR_LARGE(b) dotsOfValue(b, 3)
#define QVR_MEDIUM(b) dotsOfValue(b, 2)
#define QVR_SMALL(b) dotsOfValue(b, 1)
#define QVR_BITS(b) setBits(b)

const uint8_t ZECalDotTableL[256] = {QVR_R256(QVR_LARGE)};
const uint8_t ZECalDotTableM[256] = {QVR_R256(QVR_MEDIUM)};
const uint8_t ZECalDotTableS[256] = {QVR_R256(QVR_SMALL)};
const int32_t ZECalDotTable[268] = {
    QVR_R256(QVR_BITS), 0, 32640, 65280, 65280, 0, 13056, 19584, 26112, 288, 288, 240, 240};

#undef QVR_R4
#undef QVR_R16
#undef QVR_R64
#undef QVR_R256
#undef QVR_LARGE
#undef QVR_MEDIUM
#undef QVR_SMALL
#undef QVR_BITS

namespace qvr {

int finishingLayout(BINARIZATION_TYPE method, int bytes, int pixels) {
  // 1-bit planes as wide as the pixels (600 dpi across) hold one dot per
  // pixel; every other layout two (1200 dpi across, or one 2-bit dot).
  if (twoBitMethod(method)) return 2;
  const int64_t oneBitBytes = (static_cast<int64_t>(std::max(pixels, 0)) + 7) / 8;
  return static_cast<int64_t>(bytes) >= 2 * oneBitBytes ? 2 : 1;
}

}  // namespace qvr

int ReadZEFFile(const char* path, int finishingLevel, int32_t curve[qvr::kCurvePoints]) {
  std::unique_ptr<std::FILE, FileCloser> f{std::fopen(path, "r")};
  if (!f) return qvr::kSenderCurveOpen;
  int32_t key = 0;  // until a line with a key is read
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(f.get())) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return qvr::kSenderCurveMissing;
    const char* p = line.c_str();
    const char* end = p;
    int32_t values[qvr::kCurvePoints];
    int count = 0;
    if (line[0] != '#' && parseInt(p, &end, &key)) {
      for (p = end; count < qvr::kCurvePoints; p = end) {
        p = std::strchr(p, ',');
        if (p == nullptr || !parseInt(p + 1, &end, &values[count])) break;
        ++count;
      }
    }
    if (key == finishingLevel) {
      if (count > 0) {
        std::fill(curve, curve + qvr::kCurvePoints, 0);
        std::copy(values, values + count, curve);
      }
      return 0;
    }
    if (c == EOF) return qvr::kSenderCurveMissing;
  }
}

void AnalyzeOffset(int code, const uint8_t* data, int length, BINARIZATION_TYPE method, int* left, int* right) {
  *left = length;
  *right = length;
  int l = 0;
  while (l + 4 <= length && load32(data + l) == 0) l += 4;
  while (l < length && data[l] == 0) ++l;
  if (l >= length) {
    *left = length;
    *right = 0;
  } else {
    int r = 0;
    while (r + 4 <= length - l && load32(data + length - r - 4) == 0) r += 4;
    while (data[length - r - 1] == 0) ++r;
    *left = l;
    *right = r;
  }
  // Margins of 2-bit planes stay whole multiples of 8 dots.
  if (twoBitCode(method, code)) {
    if (*left & 1) *left -= 1;
    if (*right & 1) *right -= 1;
  }
}

namespace {

// Sends one plane after the line command: raw with no compression
// configured, else after switching the layer to coded (coded >= 0) or raw.
int sendPlane(_SET_NLINE_PARAM* s, const uint8_t* bytes, int m, int coded, int code, int left, int right,
              int8_t lineFlag) {
  if (s->compression != 1 && s->compression != 2) {
    return ZESendRasterCmd(s->writer, bytes, m, code, left, right, s->method, lineFlag);
  }
  const int r = switchCompression(s, coded >= 0);
  if (r < 0) return r;
  return ZESendRasterCmd(s->writer, bytes, coded >= 0 ? coded : m, code, left, right, s->method, lineFlag);
}

}  // namespace

int TiffAndSend(_SET_NLINE_PARAM* s, uint8_t* lineCommandSent, const uint8_t* data, int length, int code, int left,
                int right, int8_t lineFlag) {
  if (const int r = lineCommand(s, lineCommandSent); r < 0) return r;
  const uint8_t* src = data + left;
  const int m = std::max(length - left - right, 0);
  const int coded = codeBytes(s, s->zlibReady ? &s->zlib : nullptr, src, m, s->code.get());
  return sendPlane(s, coded >= 0 ? s->code.get() : src, m, coded, code, left, right, lineFlag);
}

namespace qvr {

int prepareLine(const _SET_NLINE_PARAM* s, _LINE_ORDERING_DATA* line, z_stream* zlib, PreparedLine& out) {
  out.result = 0;
  out.blank = false;
  out.planeCount = 0;
  std::fill(std::begin(out.dots), std::end(out.dots), 0u);
  if (invalid(s) || line == nullptr) return out.result = kSenderInvalid;
  if (ZEGetNull_LineOrderingData(line)) {
    // A blank line still takes its place on the page.
    out.blank = true;
    return 0;
  }
  if (line->byteData == nullptr) return out.result = kSenderInvalid;
  const int c = static_cast<int>(line->colorNum);
  const int n = static_cast<int>(line->inkNum);
  const int bytes = std::min(s->lineBytes, static_cast<int>(line->size));
  // White planes are 1-bit with method 5 and fill half the line.
  auto planeLength = [&](int p) { return p >= c && s->method == 5 ? bytes / 2 : bytes; };
  const size_t room = packBitsBound(static_cast<size_t>(std::max(bytes, 0)));
  if (out.bytes.size() < room * kPreparedPlanes) out.bytes.resize(room * kPreparedPlanes);
  for (int p = 0; p < n && out.planeCount < kPreparedPlanes; ++p) {
    int code = -1;
    if (p < c) {
      if (s->layer.colorFlag) code = p;
    } else if (p == c) {
      code = s->layer.whiteChannel1;
    } else if (p == c + 1) {
      code = s->layer.whiteChannel2;
    }
    if (code < 0 || code > 9) continue;
    uint8_t* data = line->byteData[p];
    if (data == nullptr) continue;
    const int length = planeLength(p);
    if (code != 6 && code != 7) {
      if (!planeKept(s->planeMask, code)) {
        std::memset(data, 0, static_cast<size_t>(bytes));
        continue;
      }
      // Dot sizes exist only in 2-bit planes; bits of 1-bit planes stay.
      if (s->dotSizeMask != 0 && twoBitCode(s->method, code)) maskDotSizes(data, length, s->dotSizeMask);
    }
    int left = 0, right = 0;
    AnalyzeOffset(code, data, length, s->method, &left, &right);
    if (emptyPlane(data, length, left, right)) continue;
    const int m = std::max(length - left - right, 0);
    // The plane's bytes are kept, coded or raw: a later layer may mask the
    // line before this one is sent.
    uint8_t* kept = out.bytes.data() + room * static_cast<size_t>(out.planeCount);
    const int coded = codeBytes(s, zlib, data + left, m, kept);
    if (coded < 0) std::memcpy(kept, data + left, static_cast<size_t>(m));
    out.planes[out.planeCount++] = PreparedPlane{code, left, right, m, coded};
  }
  // Dots are counted as the line holds them, also when a send fails.
  for (int p = 0; p < n; ++p) {
    int plane = -1;
    int slot = 6;
    if (p < c) {
      if (s->layer.colorFlag) plane = slot = p;
    } else if (p == c) {
      if (s->layer.whiteChannel1 != -1) plane = c + (s->layer.whiteChannel1 - 6);
    } else if (p == c + 1 && s->layer.whiteMode != 0) {
      const int w = s->layer.whiteChannel2 != -1 ? s->layer.whiteChannel2 : s->layer.whiteChannel1;
      plane = c + (w - 6);
    }
    if (plane < 0 || plane >= n || line->byteData[plane] == nullptr) continue;
    const bool twoBit = s->method == 3 || s->method == 4 || (s->method == 5 && p < c);
    countDots(line->byteData[plane], planeLength(p), twoBit, &out.dots[3 * slot]);
  }
  return 0;
}

int sendPreparedLine(_SET_NLINE_PARAM* s, const PreparedLine& line, int8_t lineFlag) {
  if (invalid(s)) return kSenderInvalid;
  if (line.result < 0) return line.result;
  if (line.blank) {
    s->lineCount += 1;
    return 0;
  }
  const size_t room = line.bytes.size() / kPreparedPlanes;
  uint8_t lineCommandSent = 0;
  int result = 0;
  for (int i = 0; i < line.planeCount; ++i) {
    const PreparedPlane& plane = line.planes[i];
    int r = lineCommand(s, &lineCommandSent);
    if (r >= 0) {
      r = sendPlane(s, line.bytes.data() + room * static_cast<size_t>(i), plane.size, plane.coded, plane.code,
                    plane.left, plane.right, lineFlag);
    }
    if (r < 0) {
      result = r;
      break;
    }
  }
  for (int k = 0; k < kDotCounters; ++k) s->dotCount[k] += line.dots[k];
  s->lineCount += 1;
  return result;
}

LineCoder::LineCoder(const _SET_NLINE_PARAM* s) {
  if (!invalid(s) && s->compression == 2) ready = deflateInit(&zlib, Z_DEFAULT_COMPRESSION) == Z_OK;
}

LineCoder::~LineCoder() {
  if (ready) deflateEnd(&zlib);
}

}  // namespace qvr

extern "C" {

_SET_NLINE_PARAM* OpenZESetNLineParam(LAYER_INFO layer, int lineBytes, BINARIZATION_TYPE method, COMPRESSION_TYPE type,
                                      int threshold, WHITEDATA_TYPE white, int planeMask, int dotSizeMask,
                                      int finishingLevel, void* writer, int* err) {
  int dummy = 0;
  if (err == nullptr) err = &dummy;
  try {
    if (lineBytes < 0) {
      *err = qvr::kSenderNoMemory;
      return allOnes();
    }
    std::unique_ptr<_SET_NLINE_PARAM> s(new _SET_NLINE_PARAM{});
    const size_t n = static_cast<size_t>(lineBytes);
    s->lineCount = 0;
    s->writer = static_cast<_SENDCMD_PARAM*>(writer);
    s->method = method;
    s->compression = type;
    s->threshold = threshold;
    s->lineBytes = lineBytes;
    // A full literal run adds one count byte per 128 bytes beyond the line.
    s->code.reset(new uint8_t[qvr::packBitsBound(n)]());
    s->compressionState = 1;
    s->planeMask = planeMask;
    s->dotSizeMask = dotSizeMask;
    s->layer = layer;
    s->white = white;
    s->lowestLine = kLineBound;
    s->highestLine = kLineFloor;
    s->finishingLevel = finishingLevel;
    s->amount.reset(new uint16_t[n * 8 + 1]());
    s->ffA.reset(new uint8_t[n + 1]());
    s->ffB.reset(new uint8_t[n + 1]());
    s->prepared = std::make_unique<qvr::PreparedLine>();
    // One stream kept for the job and reset per line: the same bytes as a
    // fresh stream at the default level, without allocating per line.
    if (type == 2) {
      if (deflateInit(&s->zlib, Z_DEFAULT_COMPRESSION) != Z_OK) {
        *err = qvr::kSenderNoMemory;
        return allOnes();
      }
      s->zlibReady = true;
    }
    const int r = ReadZEFFile(curvePath(white).c_str(), finishingLevel, s->curve);
    if (r < 0) {
      CloseZESetNLineParam(s.release());
      *err = r;
      return allOnes();
    }
    *err = 0;
    return s.release();
  } catch (...) {
    *err = qvr::kSenderNoMemory;
    return allOnes();
  }
}

int CloseZESetNLineParam(_SET_NLINE_PARAM* s) {
  if (invalid(s)) return qvr::kSenderCloseInvalid;
  if (s->zlibReady) deflateEnd(&s->zlib);
  delete s;
  return 0;
}

int ZESet_N_LineData(_SET_NLINE_PARAM* s, _LINE_ORDERING_DATA* line, int8_t lineFlag) {
  try {
    if (invalid(s)) return qvr::kSenderInvalid;
    qvr::PreparedLine& prepared = *s->prepared;
    if (qvr::prepareLine(s, line, s->zlibReady ? &s->zlib : nullptr, prepared) < 0) return qvr::kSenderInvalid;
    return qvr::sendPreparedLine(s, prepared, lineFlag);
  } catch (...) {
    return qvr::kSenderInvalid;
  }
}

int ZESet_N_LineData_FF(_SET_NLINE_PARAM* s, int lineBytes, _LINE_ORDERING_DATA* source, int8_t lineFlag) {
  try {
    if (invalid(s) || source == nullptr) return qvr::kSenderInvalid;
    if (ZEGetNull_LineOrderingData(source)) {
      s->lineCount += 1;
      return 0;
    }
    if (source->data16 == nullptr || source->inkNum == 0) return qvr::kSenderInvalid;
    const int bytes = std::clamp(lineBytes, 0, s->lineBytes);
    const int pixels = static_cast<int>(std::min<int64_t>(source->size, static_cast<int64_t>(s->lineBytes) * 8));
    uint16_t* amount = s->amount.get();
    std::fill(amount, amount + pixels, uint16_t{0});
    const int level = s->finishingLevel;
    const bool known = level >= 0 && level <= 3;
    if (!s->white.whiteUsed) {
      const int32_t k = known ? ZECalDotTable[qvr::kColourScaleSlot + level] : 0;
      const int planes = static_cast<int>(source->inkNum);
      for (int x = 0; x < pixels; ++x) {
        uint32_t v = 0;
        for (int p = 0; p < planes; ++p) v = std::max<uint32_t>(v, source->data16[p][x]);
        if (v != 0) amount[x] = amountOf(curveAt(s->curve, v), k);
      }
    } else {
      const int step = s->layer.whiteStep;
      const float f = step >= 0 && step <= 4 ? kWhiteStepFactor[step] : 1.0f;
      const int32_t k = known ? ZECalDotTable[qvr::kWhiteScaleSlot + level] : 0;
      const uint16_t* w = source->data16[source->inkNum - 1];
      for (int x = 0; x < pixels; ++x) {
        if (w[x] == 0) continue;
        const uint32_t v = static_cast<uint32_t>(std::min(static_cast<float>(kFinishingMax), w[x] * f));
        amount[x] = amountOf(curveAt(s->curve, v), k);
      }
    }
    uint8_t* a = s->ffA.get();
    uint8_t* b = s->ffB.get();
    qvr::ditherBlueNoiseFF(amount, a, b, bytes, pixels, static_cast<int>(s->lineCount),
                           qvr::finishingLayout(s->method, bytes, pixels));

    uint8_t lineCommandSent = 0;
    int result = 0;
    int leftA = 0, rightA = 0, leftB = 0, rightB = 0;
    AnalyzeOffset(8, a, bytes, s->method, &leftA, &rightA);
    AnalyzeOffset(9, b, bytes, s->method, &leftB, &rightB);
    if (!emptyPlane(a, bytes, leftA, rightA))
      result = TiffAndSend(s, &lineCommandSent, a, bytes, 8, leftA, rightA, lineFlag);
    if (result >= 0 && !emptyPlane(b, bytes, leftB, rightB)) {
      result = TiffAndSend(s, &lineCommandSent, b, bytes, 9, leftB, rightB, lineFlag);
    }
    const bool twoBit = twoBitMethod(s->method);
    countDots(a, bytes, twoBit, &s->dotCount[24]);
    countDots(b, bytes, twoBit, &s->dotCount[27]);
    s->lineCount += 1;
    return result < 0 ? result : 0;
  } catch (...) {
    return qvr::kSenderInvalid;
  }
}

int ZESet_N_EmpryLineData(_SET_NLINE_PARAM* s, _LINE_ORDERING_DATA* line, int8_t lineFlag) {
  try {
    if (invalid(s)) return qvr::kSenderInvalid;
    if (s->highestLine != kLineFloor) return 0;
    const LAYER_INFO& l = s->layer;
    int code = -1;
    if (l.whiteChannel1 != -1) {
      if (!l.colorFlag) code = 6;
    } else if (l.colorFlag && l.whiteChannel2 == -1) {
      code = 0;
    } else if (!l.colorFlag && l.whiteChannel2 != -1) {
      code = 6;
    }
    if (code < 0) return 0;
    // The caller's line buffer lends its plane 0 when it is a byte line of
    // the layer's width; otherwise a zeroed plane of our own stands in.
    uint8_t* data = s->ffA.get();
    if (line != nullptr && line->byteData != nullptr && line->inkNum > 0 &&
        static_cast<int>(line->size) >= s->lineBytes) {
      data = line->byteData[0];
    }
    std::memset(data, 0, static_cast<size_t>(s->lineBytes));
    int left = 0, right = 0;
    AnalyzeOffset(code, data, s->lineBytes, s->method, &left, &right);
    s->lineCount = 0;
    uint8_t lineCommandSent = 0;
    return TiffAndSend(s, &lineCommandSent, data, s->lineBytes, code, left, right, lineFlag);
  } catch (...) {
    return qvr::kSenderInvalid;
  }
}

uint32_t* ZEGetDotNum(_SET_NLINE_PARAM* s) {
  return invalid(s) ? nullptr : s->dotCount;
}

int ZEAddFlushing_scanCount(_SET_NLINE_PARAM* s, PRINT_INFO print, OUTPUT_INFO out) {
  if (invalid(s)) return 0;
  // A layer that sent no line yet spans no lines.
  const int64_t span =
      s->highestLine == kLineFloor ? 0 : static_cast<int64_t>(s->highestLine) - static_cast<int64_t>(s->lowestLine);
  const uint32_t v = out.resolution.vertical;
  const LAYER_INFO& l = s->layer;
  const bool hasWhite = l.whiteChannel1 != -1 || l.whiteChannel2 != -1;
  int64_t value = 0;
  bool addOn = true;
  if (l.colorFlag && hasWhite) {
    const int64_t t = span + 1;
    int64_t limit = 3427, knee = 2587, early = 1680, late = 840;
    if (v == 4) {
      limit = 5140, knee = 3880, early = 2520, late = 1260;
    } else if (v == 3) {
      limit = 6853, knee = 5173, early = 3360, late = 1680;
    }
    if (t < limit) {
      value = 2 * t + (t < knee ? early : late);
      addOn = false;
    } else {
      value = span + limit;
    }
  } else {
    value = span + (v == 2 ? 421 : v == 4 ? 1261 : v == 3 ? 1681 : 841);
  }
  constexpr uint32_t kInkWhiteOnly = 1;
  const bool multiPass = print.multiplePass && (l.colorFlag || print.inkMode == kInkWhiteOnly);
  int64_t divisor = 336;
  if (!multiPass) {
    if (!out.white.whiteUsed) {
      divisor = 420;
    } else if (l.whiteStep >= 1 && l.whiteStep <= 4) {
      divisor = ZECalDotTable[qvr::kScanDivisorSlot + l.whiteStep - 1];
    }
  }
  int64_t count = (value + divisor - 1) / divisor;
  if (addOn) count += out.pause ? (v == 3 ? 3 : 2) : (v == 3 ? 2 : 1);
  if (multiPass) count *= 2;
  count *= l.repeatCount;
  return static_cast<int>(std::clamp<int64_t>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ZEAddFlushing(_SET_NLINE_PARAM* s, float amounts[10], PRINT_INFO print, OUTPUT_INFO out) {
  if (invalid(s) || amounts == nullptr) return;
  const int64_t count = ZEAddFlushing_scanCount(s, print, out);
  const float f = static_cast<float>(((count - 1) / 22) * 1050000);
  for (int i = 0; i < 6; ++i) amounts[i] += f * 1.6e-5f;
  for (int i = 6; i < 10; ++i) amounts[i] += f * 2e-5f / 0.95f;
}
}
