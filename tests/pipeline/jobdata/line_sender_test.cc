// Line sender: everything a layer's sender emits is decoded with libtiff's
// PackBits codec or zlib and compared with the planes it was handed; the dot
// counters are checked against the dots of the decoded planes.
#include "pipeline/jobdata/line_sender.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/colour_fixture.h"
#include "pipeline/halftone/dither.h"
#include "pipeline/jobdata/job_format.h"
#include "pipeline/jobdata/job_writer.h"
#include "pipeline/packbits_tiff_fixture.h"

namespace {

using qvr::test::libtiffDecode;

using Bytes = std::vector<uint8_t>;
namespace jf = qvr::jobformat;

// Stream 0 of the job-data sink as a writer sees it: bytes in order, zero
// padding to 4 when asked. Calls from failFrom on are refused.
struct Capture {
  // Every byte accepted so far, padding included.
  Bytes bytes;
  // Bytes written since the last 4-byte boundary.
  int pad = 0;
  // Counts calls only while failFrom is set, since the && skips the increment otherwise.
  int calls = 0;
  // -1 never refuses; 0 refuses the first call and every later one.
  int failFrom = -1;
  // The sender may use only stream 0 without flush; anything else answers -494. A refused call
  // adds nothing. With padding asked for, zeros fill to the next 4-byte boundary: after 10 bytes
  // pad is 2 and 2 zeros follow.
  static int write(const uint8_t* data, int length, void* user, int8_t padFlag, int stream, int8_t flush) {
    auto* c = static_cast<Capture*>(user);
    if (stream != 0 || flush != 0) return -494;
    if (c->failFrom >= 0 && c->calls++ >= c->failFrom) return -401;
    if (length > 0) c->bytes.insert(c->bytes.end(), data, data + length);
    c->pad = (c->pad + length) % 4;
    if (padFlag && c->pad != 0) {
      c->bytes.insert(c->bytes.end(), 4 - c->pad, 0);
      c->pad = 0;
    }
    return 0;
  }
};

struct Command {
  uint16_t code = 0;
  Bytes payload;
};

// Each command is two '#' bytes, a big-endian 16-bit code, a big-endian 32-bit payload length, the
// payload, and zeros to a 4-byte boundary: a 5-byte payload takes 8 + 5 = 13 bytes, padded to 16.
// No marker, or a short head or payload, adds a failure and returns the commands read so far.
std::vector<Command> commandsOf(const Bytes& b) {
  std::vector<Command> out;
  size_t o = 0;
  while (o < b.size()) {
    if (b.size() - o < 8 || b[o] != '#' || b[o + 1] != '#') {
      ADD_FAILURE() << "no command at offset " << o;
      return out;
    }
    Command c;
    c.code = static_cast<uint16_t>(b[o + 2] << 8 | b[o + 3]);
    const uint32_t len = uint32_t{b[o + 4]} << 24 | uint32_t{b[o + 5]} << 16 | uint32_t{b[o + 6]} << 8 | b[o + 7];
    if (b.size() - o - 8 < len) {
      ADD_FAILURE() << "command cut short at offset " << o;
      return out;
    }
    c.payload.assign(b.begin() + static_cast<long>(o + 8), b.begin() + static_cast<long>(o + 8 + len));
    out.push_back(std::move(c));
    o += jf::padded4(8 + len);
  }
  return out;
}

// Inflates one complete zlib stream that must use all of coded and give
// exactly m bytes.
Bytes zlibDecode(const Bytes& coded, uint32_t m) {
  // One byte more than expected, so an output that runs long shows as outLen above m instead of
  // being cut off.
  Bytes out(m + 1);
  uLongf outLen = m + 1;
  uLong inLen = coded.size();
  // uncompress2 sets inLen to the input it used; any error, a wrong output size or unused input
  // gives an empty result, which the caller's size check reports.
  if (uncompress2(out.data(), &outLen, coded.data(), &inLen) != Z_OK) return {};
  if (outLen != m || inLen != coded.size()) return {};
  out.resize(m);
  return out;
}

// Methods 3 and 4 make 2-bit planes throughout; method 5 only for planes up to 5, so its white
// plane 6 stays 1-bit. Any other method gives 1-bit planes.
bool twoBit(BINARIZATION_TYPE method, int plane) {
  return method == 3 || method == 4 || (method == 5 && plane <= 5);
}

// Raster plane (0 to 9) of a raster command code, or -1 for any other code.
int planeOfCode(uint16_t code) {
  for (int p = 0; p < 10; ++p)
    if (jf::kRasterCodes[p] == code) return p;
  return -1;
}

struct SentPlane {
  Bytes bytes;  // the whole plane rebuilt from margins and decoded data
  // Byte margins, converted from the dot margins in the command.
  int left = 0, right = 0;
  size_t payload = 0;  // data bytes in the command
};

// What a sequence of commands carried: line numbers, compression switches
// and the planes, each decoded with the coding in force.
struct Sent {
  std::vector<int> lines;
  std::vector<int> compressions;
  std::vector<std::map<int, SentPlane>> planesPerLine;
  std::vector<uint16_t> codes;  // every command in order
};

// Walks the commands in order. A line command opens a new map of planes; a compression command
// changes the coding for the planes after it; a raster command is decoded with the coding in force
// and rebuilt into a whole plane of planeLength bytes with zero margins. Other codes, or a raster
// before any line, add a failure.
Sent decode(const Bytes& bytes, int type, BINARIZATION_TYPE method, const std::function<int(int)>& planeLength,
            const std::string& dir) {
  Sent s;
  for (const Command& c : commandsOf(bytes)) {
    s.codes.push_back(c.code);
    if (c.code == jf::kCmdLine) {
      EXPECT_EQ(c.payload.size(), 8u);
      s.lines.push_back(c.payload[0] << 8 | c.payload[1]);
      s.planesPerLine.emplace_back();
      continue;
    }
    if (c.code == jf::kCmdCompression) {
      type = c.payload.at(0);
      s.compressions.push_back(type);
      continue;
    }
    const int plane = planeOfCode(c.code);
    if (plane < 0 || s.planesPerLine.empty()) {
      ADD_FAILURE() << "unexpected command " << c.code;
      continue;
    }
    // Margins are sent in dots: 8 dots to a byte in 1-bit planes, 4 in 2-bit ones, so 24 dots are
    // 3 or 6 bytes. Dot margins must be multiples of 8, so 2-bit byte margins are always even.
    const int shift = twoBit(method, plane) ? 2 : 3;
    const int leftDots = c.payload.at(0) << 8 | c.payload.at(1);
    const int rightDots = c.payload.at(2) << 8 | c.payload.at(3);
    EXPECT_EQ(leftDots % 8, 0);
    EXPECT_EQ(rightDots % 8, 0);
    SentPlane p;
    p.left = leftDots >> shift;
    p.right = rightDots >> shift;
    const int length = planeLength(plane);
    // m is the byte count between the margins, the length every decoding must give.
    const int m = length - p.left - p.right;
    EXPECT_GE(m, 0);
    const Bytes data(c.payload.begin() + 4, c.payload.end());
    p.payload = data.size();
    Bytes middle;
    // Coding 0 is raw, 1 PackBits through libtiff, anything else zlib.
    if (type == 0) {
      middle = data;
    } else if (type == 1) {
      middle = libtiffDecode(dir, data, static_cast<uint32_t>(m));
    } else {
      middle = zlibDecode(data, static_cast<uint32_t>(m));
    }
    EXPECT_EQ(middle.size(), static_cast<size_t>(m)) << "plane " << plane << " coding " << type;
    p.bytes.assign(static_cast<size_t>(length), 0);
    // Copying at most m bytes keeps a decode of the wrong length from writing past the plane; the
    // size check above already reports it.
    std::copy_n(middle.begin(), std::min<size_t>(middle.size(), static_cast<size_t>(m)), p.bytes.begin() + p.left);
    s.planesPerLine.back()[plane] = p;
  }
  return s;
}

// Dots by size of a plane: 2-bit values 3, 2, 1 or set bits (size 0).
std::array<uint32_t, 3> dotsOf(const Bytes& plane, bool twoBitDots) {
  std::array<uint32_t, 3> d{};
  for (uint8_t b : plane) {
    if (twoBitDots) {
      for (int s = 0; s < 8; s += 2) {
        const int v = (b >> s) & 3;
        // Value 3 counts in d[0], 2 in d[1], 1 in d[2]: the byte 0xE4 holds the pairs 0, 1, 2, 3
        // and gives {1, 1, 1}.
        if (v) d[3 - v] += 1;
      }
    } else {
      // In 1-bit planes every set bit is a dot, all counted in d[0].
      for (int s = 0; s < 8; ++s) d[0] += (b >> s) & 1;
    }
  }
  return d;
}

// A second white channel makes white mode 2, else 0; negative channels mean none.
LAYER_INFO layerOf(uint8_t colour, int32_t white1, int32_t white2 = -1, int32_t step = 0, int32_t repeat = 1) {
  LAYER_INFO l{};
  l.colorFlag = colour;
  l.whiteChannel1 = white1;
  l.whiteChannel2 = white2;
  l.whiteMode = white2 >= 0 ? 2 : 0;
  l.repeatCount = repeat;
  l.whiteStep = step;
  return l;
}

// Frees the one line each helper below allocates.
struct LineDeleter {
  void operator()(_LINE_ORDERING_DATA* l) const { ZEFree_N_LineOrderingData(l, 1); }
};
using Line = std::unique_ptr<_LINE_ORDERING_DATA, LineDeleter>;
// A line of 8-bit halftone planes (last argument 0), read through byteData.
Line byteLine(int bytes, int inks, int colours) {
  return Line(ZEAlloc_N_LineOrderingData(1, bytes, inks, colours, 0));
}
// A line of 16-bit samples (last argument 1), read through data16, for the finishing-fluid sender;
// ZESet_N_LineData refuses it.
Line wordLine(int pixels, int inks, int colours) {
  return Line(ZEAlloc_N_LineOrderingData(1, pixels, inks, colours, 1));
}

// One layer's writer and sender over a capture.
struct Rig {
  Capture capture;
  _SENDCMD_PARAM* writer = nullptr;
  _SET_NLINE_PARAM* sender = nullptr;
  int openErr = 1;
  // The writer opens on the capture first because the sender is given it to send through;
  // threshold, white use, both masks and the level go straight to OpenZESetNLineParam.
  Rig(LAYER_INFO layer, int lineBytes, BINARIZATION_TYPE method, COMPRESSION_TYPE type, int threshold = 99,
      uint8_t whiteUsed = 0, int planeMask = 0, int dotSizeMask = 0, int level = 0) {
    int err = 1;
    writer = OpenZESendCmd(&capture, Capture::write, 0, 0, 0, &err);
    EXPECT_EQ(err, 0);
    WHITEDATA_TYPE white{};
    white.whiteUsed = whiteUsed;
    sender = OpenZESetNLineParam(layer, lineBytes, method, type, threshold, white, planeMask, dotSizeMask, level,
                                 writer, &openErr);
  }
  ~Rig() {
    // openErr starts at 1, so a sender that did not open, left as the all-ones pointer, is never
    // closed.
    if (openErr == 0) CloseZESetNLineParam(sender);
    CloseZESendCmd(writer);
  }
};

// Curves of the fixtures: level 1 rises by 10, level 2 by 6 per point, level 3
// is 100 throughout; the white file's level 2 rises by 5.
constexpr char kColourZef[] =
    "# finishing curves for the tests\n"
    "1, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160\n"
    "2,0,6,12,18,24,30,36,42,48,54,60,66,72,78,84,90,96\n"
    "3, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100\n";
// The white file has no level 1, so a white job asking for it fails with -245.
constexpr char kWhiteZef[] =
    "# white jobs\n"
    "2, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80\n"
    "3, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100\n";

// Each test gets a temporary driver folder holding both curve files, QVR7m.zef read for colour
// jobs and QVR7m_W.zef for white jobs; folder_ is declared before driver_, so it exists when
// driver_ is built from its path.
class LineSender : public testing::Test {
 protected:
  LineSender() : driver_(folder_.path().string()) {
    folder_.writeText("QVR7m.zef", kColourZef);
    folder_.writeText("QVR7m_W.zef", kWhiteZef);
  }
  std::string dir() const { return folder_.path().string(); }
  qvr::test::TempFolder folder_;
  qvr::test::DriverDirOverride driver_;
};

// Linear congruential step; the top 8 bits of the new state are the result.
uint32_t next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

// --- line shapes ---------------------------------------------------------

struct Shape {
  const char* name;
  BINARIZATION_TYPE method;
  int colours;
  int inks;
  LAYER_INFO layer;
  int lineBytes;
  std::function<void(int plane, uint8_t* data, int bytes)> fill;
  int planeMask = 0;
  int dotSizeMask = 0;
};

// Leaves every plane as allocated; the test works out from the bytes themselves whether anything
// should be sent.
void zeros(int, uint8_t*, int) {}
// Sparse random bytes between margins that differ per plane (some odd).
void withMargins(int plane, uint8_t* d, int n) {
  uint32_t st = 77u + static_cast<uint32_t>(plane);
  const int left = plane == 0 ? n : 3 + 2 * plane;  // plane 0 stays zero
  const int right = 5 + plane;
  for (int i = left; i < n - right; ++i) d[i] = (next(st) % 3 == 0) ? 0 : static_cast<uint8_t>(next(st));
  // Plane 1 of 48 bytes: left 5, right 6, random bytes 5 to 41 with both ends 0x41, so the margins
  // are exact. Odd left margins of 2-bit planes must be sent rounded down to even.
  if (left < n - right) d[left] = d[n - right - 1] = 0x41;
}
// 200 distinct bytes (a literal run beyond 128), then one long repeat.
void literalThenRun(int plane, uint8_t* d, int n) {
  // 7 is odd, so i * 7 is distinct mod 256 over the first 200 bytes, a literal stretch longer than
  // the 128 bytes one PackBits literal holds.
  for (int i = 0; i < n; ++i) d[i] = i < 200 ? static_cast<uint8_t>(i * 7 + plane + 1) : 0x5A;
}
void allOnes(int, uint8_t* d, int n) {
  std::memset(d, 0xFF, static_cast<size_t>(n));
}
void halfWhite(int plane, uint8_t* d, int n) {
  const int used = plane >= 4 ? n / 2 : n;  // the white plane's second half stays zero
  uint32_t st = 5u + static_cast<uint32_t>(plane);
  // Bytes 0 and from used - 1 up stay zero, so every plane has margins.
  for (int i = 1; i < used - 1; ++i) d[i] = static_cast<uint8_t>(next(st));
}
void dense(int plane, uint8_t* d, int n) {
  uint32_t st = 900u + static_cast<uint32_t>(plane);
  // Setting the low bit keeps every byte nonzero: each plane is inked and, in 2-bit planes, every
  // byte has a dot.
  for (int i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(next(st) | 0x01);
}

// Fields in order: name, method, colours, inks, layer, bytes per plane, fill, plane mask, dot-size
// mask. Plane mask 1 keeps only cyan; 8 | 16 | 32 keeps black and planes 4 and 5; dot-size mask 4
// keeps value-3 dots, 3 keeps values 1 and 2.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"empty line", 6, 4, 5, layerOf(1, 6), 32, zeros},
      {"margins and an all-zero plane", 6, 4, 5, layerOf(1, 6), 48, withMargins},
      {"odd margins of 2-bit planes", 3, 4, 5, layerOf(1, 6), 48, withMargins},
      {"literal run past 128 and a long repeat", 6, 4, 5, layerOf(1, 6), 700, literalThenRun},
      {"repeats longer than 127", 4, 4, 4, layerOf(1, -1), 300, allOnes},
      {"method 5 halves the white plane", 5, 4, 5, layerOf(1, 6), 24, halfWhite},
      {"plane mask keeps cyan", 6, 4, 5, layerOf(1, 6), 40, dense, 1},
      {"plane mask keeps black and the specials", 6, 6, 7, layerOf(1, 6), 40, dense, 8 | 16 | 32},
      {"dot-size mask keeps large dots", 3, 4, 5, layerOf(1, 6), 40, dense, 0, 4},
      {"dot-size mask keeps small and medium", 4, 4, 4, layerOf(1, -1), 40, dense, 0, 3},
      {"dot-size mask leaves 1-bit planes alone", 6, 4, 4, layerOf(1, -1), 40, dense, 0, 4},
      {"white-only layer", 3, 4, 5, layerOf(0, 6), 40, dense},
      {"six colours and white", 6, 6, 7, layerOf(1, 6), 64, withMargins},
  };
  return all;
}

// Every shape under raw, PackBits and zlib: the test works out the planes the layer should print,
// sends one line, decodes the captured commands, and compares planes, margins and dot counters.
TEST_F(LineSender, LineShapesDecodeToThePlanesAndCountTheirDots) {
  for (const Shape& shape : shapes()) {
    for (COMPRESSION_TYPE type : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(shape.name) + ", compression " + std::to_string(type));
      const int c = shape.colours, n = shape.inks;
      Line line = byteLine(shape.lineBytes, n, c);
      for (int p = 0; p < n; ++p) shape.fill(p, line->byteData[p], shape.lineBytes);

      // What the layer should print, worked out here: raster plane -> bytes.
      std::map<int, Bytes> expected;
      std::map<int, bool> expectedTwoBit;
      // In method 5 planes from 6 up are half a line: 24 bytes become 12.
      auto lengthOf = [&](int plane) {
        return plane >= 6 && shape.method == 5 ? shape.lineBytes / 2 : shape.lineBytes;
      };
      for (int p = 0; p < n; ++p) {
        // Line planes below the colour count map to the same raster plane when the layer prints
        // colour; the plane right after the colours maps to the layer's first white channel;
        // anything else is not printed. With 4 colours and 5 inks, line plane 4 becomes raster
        // plane 6.
        const int code = p < c ? (shape.layer.colorFlag ? p : -1) : p == c ? shape.layer.whiteChannel1 : -1;
        if (code < 0) continue;
        Bytes b(line->byteData[p], line->byteData[p] + lengthOf(code));
        // Mask bit per raster plane 0 to 5: plane 2 is bit 1, plane 0 bit 8, planes 4 and 5 bits
        // 16 and 32; a masked-out plane is expected all zero.
        static constexpr int kMaskBit[6] = {8, 4, 1, 2, 16, 32};
        if (code < 6 && shape.planeMask != 0 && !(shape.planeMask & kMaskBit[code])) b.assign(b.size(), 0);
        // Dot-size mask bit v - 1 keeps 2-bit value v and the other values are cleared, so mask 4
        // keeps only value 3. 1-bit planes are left as they are.
        if (code < 6 && shape.dotSizeMask != 0 && twoBit(shape.method, code)) {
          for (uint8_t& byte : b) {
            for (int s = 0; s < 8; s += 2) {
              const int v = (byte >> s) & 3;
              if (v && !(shape.dotSizeMask >> (v - 1) & 1)) byte = static_cast<uint8_t>(byte & ~(3 << s));
            }
          }
        }
        expected[code] = b;
        expectedTwoBit[code] = twoBit(shape.method, code);
      }

      Rig rig(shape.layer, shape.lineBytes, shape.method, type, 99, 0, shape.planeMask, shape.dotSizeMask);
      ASSERT_EQ(rig.openErr, 0);
      ASSERT_EQ(ZESet_N_LineData(rig.sender, line.get(), 0), 0);
      const Sent sent = decode(rig.capture.bytes, static_cast<int>(type), shape.method, lengthOf, dir());

      bool anyInk = false;
      for (const auto& [code, bytes] : expected)
        anyInk |= std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b; });
      // A line with no ink sends nothing at all, not even its line command.
      ASSERT_EQ(sent.lines.size(), anyInk ? 1u : 0u);
      if (anyInk) {
        EXPECT_EQ(sent.lines[0], 0);
      }
      const std::map<int, SentPlane> got = anyInk ? sent.planesPerLine[0] : std::map<int, SentPlane>{};

      // Three counters per raster plane, largest dot first: plane p uses 3p to 3p + 2, and every
      // white plane counts in slot 6, counters 18 to 20.
      uint32_t counted[30] = {};
      for (const auto& [code, bytes] : expected) {
        const bool empty = std::none_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b; });
        auto it = got.find(code);
        if (empty) {
          EXPECT_EQ(it, got.end()) << "all-zero plane " << code << " was sent";
        } else if (it == got.end()) {
          ADD_FAILURE() << "plane " << code << " not sent";
        } else {
          EXPECT_EQ(it->second.bytes, bytes) << "plane " << code;
          // Margins: every leading / trailing zero byte, even for 2-bit planes.
          int lead = 0, trail = 0;
          while (bytes[lead] == 0) ++lead;
          while (bytes[bytes.size() - 1 - trail] == 0) ++trail;
          // 2-bit margins go down to an even byte count, since the dot margins must be multiples
          // of 8.
          if (expectedTwoBit[code]) lead &= ~1, trail &= ~1;
          EXPECT_EQ(it->second.left, lead) << "plane " << code;
          EXPECT_EQ(it->second.right, trail) << "plane " << code;
        }
        // A plane not sent is counted from the expected bytes, which are then all zero.
        const std::array<uint32_t, 3> d = dotsOf(it == got.end() ? bytes : it->second.bytes, expectedTwoBit[code]);
        const int slot = code >= 6 ? 6 : code;
        for (int k = 0; k < 3; ++k) counted[3 * slot + k] += d[k];
      }
      const uint32_t* counters = ZEGetDotNum(rig.sender);
      ASSERT_NE(counters, nullptr);
      // All 30 counters are compared, so dots counted in a wrong slot show up too.
      for (int k = 0; k < 30; ++k) EXPECT_EQ(counters[k], counted[k]) << "counter " << k;
      // Planes the mask dropped are zeroed in the line as well.
      for (int p = 0; p < std::min(c, 6); ++p) {
        if (shape.planeMask == 0 || !shape.layer.colorFlag) continue;
        const Bytes now(line->byteData[p], line->byteData[p] + shape.lineBytes);
        if (expected[p] == Bytes(expected[p].size(), 0)) {
          EXPECT_EQ(now, Bytes(now.size(), 0)) << "plane " << p;
        }
      }
    }
  }
}

// --- coding choice --------------------------------------------------------

// Sends lines whose plane 0 holds `plane` (the rest zero) and returns the
// commands, with raster payloads kept as sent.
std::vector<Command> sendPlane0(Rig& rig, const std::vector<Bytes>& planes) {
  for (const Bytes& p : planes) {
    // A 4-ink, 4-colour line the width of the plane; planes 1 to 3 stay zero.
    Line line = byteLine(static_cast<int>(p.size()), 4, 4);
    std::copy(p.begin(), p.end(), line->byteData[0]);
    EXPECT_EQ(ZESet_N_LineData(rig.sender, line.get(), 0), 0);
  }
  return commandsOf(rig.capture.bytes);
}

// Bytes 1 to n with no two neighbours equal, which PackBits cannot shorten.
Bytes distinct(int n) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// PackBits sender (method 6, coding 1) on one plane: incompressible data switches to raw before
// its raster command; runs become PackBits repeats. 0x9D is -99 as a signed count, 1 + 99 = 100
// copies; 128 equal bytes need a 127-copy run (0x82 is -126) and a one-byte literal (0x00, then
// 0x77).
TEST_F(LineSender, PackBitsPinnedCodingsAndTheThreshold) {
  struct Case {
    const char* name;
    Bytes plane;
    std::vector<uint16_t> codes;  // commands after the line command
    Bytes payload;                // data bytes of the raster command
  };
  const Bytes hundred(100, 0x33), run128(128, 0x77);
  const std::vector<Case> cases = {
      {"100 distinct bytes go raw", distinct(100), {jf::kCmdCompression, 0x57}, distinct(100)},
      {"100 equal bytes", hundred, {0x57}, {0x9D, 0x33}},
      {"128 equal bytes", run128, {0x57}, {0x82, 0x77, 0x00, 0x77}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig(layerOf(1, -1), static_cast<int>(k.plane.size()), 6, 1);
    const std::vector<Command> cmds = sendPlane0(rig, {k.plane});
    ASSERT_EQ(cmds.size(), 1 + k.codes.size());
    EXPECT_EQ(cmds[0].code, jf::kCmdLine);
    for (size_t i = 0; i < k.codes.size(); ++i) EXPECT_EQ(cmds[i + 1].code, k.codes[i]);
    if (k.codes[0] == jf::kCmdCompression) {
      EXPECT_EQ(cmds[1].payload[0], 0);
    }
    // The data bytes follow the 4 bytes of margins in the raster payload.
    EXPECT_EQ(Bytes(cmds.back().payload.begin() + 4, cmds.back().payload.end()), k.payload);
  }
}

TEST_F(LineSender, CompressionSwitchesOnlyWhenTheCodingChanges) {
  // coded, raw, raw, coded, coded: one switch to 0 and one back.
  const Bytes good(120, 0x11), bad = distinct(120);
  for (COMPRESSION_TYPE type : {1u, 2u}) {
    SCOPED_TRACE(type);
    Rig rig(layerOf(1, -1), 120, 6, type);
    sendPlane0(rig, {good, bad, bad, good, good});
    const Sent sent = decode(
        rig.capture.bytes, static_cast<int>(type), 6, [](int) { return 120; }, dir());
    EXPECT_EQ(sent.lines, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sent.compressions, (std::vector<int>{0, static_cast<int>(type)}));
    // 0x56 is the line command, 0x0B the compression switch, 0x57 plane 0's raster.
    const std::vector<uint16_t> order = {0x56, 0x57, 0x56, 0x0B, 0x57, 0x56, 0x57, 0x56, 0x0B, 0x57, 0x56, 0x57};
    EXPECT_EQ(sent.codes, order);
    ASSERT_EQ(sent.planesPerLine.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sent.planesPerLine[i].at(0).bytes, (i == 1 || i == 2) ? bad : good);
    // 120 equal bytes code to under 20 bytes; the distinct line goes raw at its full 120.
    EXPECT_LT(sent.planesPerLine[0].at(0).payload, 20u);
    EXPECT_EQ(sent.planesPerLine[1].at(0).payload, 120u);
  }
}

// --- line numbers, blank lines, placeholder, failures ----------------------

TEST_F(LineSender, BlankLinesKeepTheirPlaceAndTheBoundsFollowTheLinesSent) {
  // Raw coding, 8-byte lines: an inked line with one dot in plane 2, a line marked blank through
  // ZESetNull_LineOrderingData, and a line that is merely all zero.
  Rig rig(layerOf(1, -1), 8, 6, 0);
  Line ink = byteLine(8, 4, 4);
  ink->byteData[2][3] = 0x80;
  Line blank = byteLine(8, 4, 4);
  ZESetNull_LineOrderingData(blank.get(), 1);
  Line empty = byteLine(8, 4, 4);
  for (auto* l : {blank.get(), ink.get(), empty.get(), blank.get(), ink.get()}) {
    ASSERT_EQ(ZESet_N_LineData(rig.sender, l, 0), 0);
  }
  const Sent sent = decode(
      rig.capture.bytes, 0, 6, [](int) { return 8; }, dir());
  EXPECT_EQ(sent.lines, (std::vector<int>{1, 4}));
  EXPECT_EQ(rig.sender->lineCount, 5u);
  EXPECT_EQ(rig.sender->lowestLine, 1);
  EXPECT_EQ(rig.sender->highestLine, 4);
  EXPECT_EQ(ZEGetDotNum(rig.sender)[6], 2u);  // cyan, one dot per inked line
  // The layer printed: page end adds nothing.
  const size_t before = rig.capture.bytes.size();
  // The layer already printed, so the page-end call adds no placeholder.
  EXPECT_EQ(ZESet_N_EmpryLineData(rig.sender, ink.get(), 0), 0);
  EXPECT_EQ(rig.capture.bytes.size(), before);
}

TEST_F(LineSender, ALayerThatPrintedNothingGetsLineZeroAndOneRasterCommand) {
  struct Case {
    const char* name;
    LAYER_INFO layer;
    BINARIZATION_TYPE method;
    int lineBytes;
    COMPRESSION_TYPE type;
    std::vector<uint16_t> codes;
    size_t payload;  // bytes of the raster command's payload
  };
  const std::vector<Case> cases = {
      {"colour layer", layerOf(1, -1), 6, 16, 0, {0x56, 0x57}, 4},
      {"white layer", layerOf(0, 6), 6, 16, 0, {0x56, 0x63}, 4},
      {"white layer, second channel only", layerOf(0, -1, 6), 6, 16, 0, {0x56, 0x63}, 4},
      {"PackBits switches to raw for it", layerOf(1, -1), 6, 16, 1, {0x56, 0x0B, 0x57}, 4},
      {"odd 2-bit line keeps one byte", layerOf(1, -1), 3, 15, 0, {0x56, 0x57}, 5},
      {"colour and white: nothing", layerOf(1, 6), 6, 16, 0, {}, 0},
      {"finishing layer: nothing", layerOf(0, -1), 6, 16, 0, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig(k.layer, k.lineBytes, k.method, k.type);
    Line buffer = byteLine(k.lineBytes, 5, 4);
    // Plane 0 of the buffer is filled so the test can see the call clear it.
    std::memset(buffer->byteData[0], 0xAA, static_cast<size_t>(k.lineBytes));
    ASSERT_EQ(ZESet_N_EmpryLineData(rig.sender, buffer.get(), 0), 0);
    const std::vector<Command> cmds = commandsOf(rig.capture.bytes);
    std::vector<uint16_t> codes;
    for (const Command& c : cmds) codes.push_back(c.code);
    EXPECT_EQ(codes, k.codes);
    if (k.codes.empty()) continue;
    EXPECT_EQ(cmds[0].payload[0] << 8 | cmds[0].payload[1], 0);
    EXPECT_EQ(cmds.back().payload.size(), k.payload);
    EXPECT_EQ(buffer->byteData[0][0], 0) << "plane 0 of the buffer is zeroed";
  }
}

TEST_F(LineSender, InvalidHandlesAndFailedSends) {
  // Null and the all-ones pointer are both refused by each entry point: -240 to close, -241 to
  // send, a null counter pointer, a scan count of 0, and amounts left untouched.
  auto* ones = reinterpret_cast<_SET_NLINE_PARAM*>(~uintptr_t{0});
  Line line = byteLine(8, 4, 4);
  for (_SET_NLINE_PARAM* h : {static_cast<_SET_NLINE_PARAM*>(nullptr), ones}) {
    EXPECT_EQ(CloseZESetNLineParam(h), -240);
    EXPECT_EQ(ZESet_N_LineData(h, line.get(), 0), -241);
    EXPECT_EQ(ZESet_N_LineData_FF(h, 8, line.get(), 0), -241);
    EXPECT_EQ(ZESet_N_EmpryLineData(h, line.get(), 0), -241);
    EXPECT_EQ(ZEGetDotNum(h), nullptr);
    EXPECT_EQ(ZEAddFlushing_scanCount(h, PRINT_INFO{}, OUTPUT_INFO{}), 0);
    float amounts[10] = {};
    ZEAddFlushing(h, amounts, PRINT_INFO{}, OUTPUT_INFO{});
    EXPECT_EQ(amounts[0], 0.0f);
  }
  // A failed line command ends the line with the writer's code; the dots
  // the line holds are counted all the same.
  Rig rig(layerOf(1, -1), 8, 6, 0);
  // The capture refuses the first write; the sender reports -440, its own code, not the capture's
  // -401.
  rig.capture.failFrom = 0;
  line->byteData[1][0] = 0x0F;
  EXPECT_EQ(ZESet_N_LineData(rig.sender, line.get(), 0), -440);
  // 0x0F in plane 1 is 4 dots, counted in counter 3 (plane 1, first slot) even though the line
  // failed.
  EXPECT_EQ(ZEGetDotNum(rig.sender)[3], 4u);
  // A 16-bit line is no halftone line.
  Line words = wordLine(8, 4, 4);
  EXPECT_EQ(ZESet_N_LineData(rig.sender, words.get(), 0), -241);
}

// --- finishing curves -----------------------------------------------------

TEST_F(LineSender, FinishingCurveFiles) {
  // Curve lines are a level key then comma-separated values, spaces allowed; the first 17 values
  // after the key fill the curve and the remaining entries come out 0. Lines starting with # are
  // comments, and level 0 matches a file that starts with one. A level the file lacks gives -245,
  // a file that does not exist -244.
  struct Case {
    const char* name;
    std::string text;
    int level;
    int result;
    std::vector<int32_t> curve;  // leading values; the rest 0
  };
  const std::vector<Case> cases = {
      {"level found after a comment", "# c\n1, 5, 6\n2, 7,  8 , 9\n", 2, 0, {7, 8, 9}},
      {"level 0 matches a leading comment", "# c\n1, 5\n", 0, 0, {}},
      {"level 0 with no leading comment", "1, 5\n", 0, -245, {}},
      {"key without values", "3\n", 3, 0, {}},
      {"more than 17 values",
       "1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\n",
       1,
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"last line without a newline", "# c\n4,  -3, 2", 4, 0, {-3, 2}},
      {"CRLF lines", "# c\r\n1, 10, 20\r\n", 1, 0, {10, 20}},
      {"level missing", "# c\n1, 5\n2, 6\n", 3, -245, {}},
      {"empty file", "", 1, -245, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = folder_.writeText("curve.zef", k.text);
    int32_t curve[17];
    // Pre-filled with zeros, so entries the file does not set read 0.
    std::fill(curve, curve + 17, 0);
    EXPECT_EQ(ReadZEFFile(path.c_str(), k.level, curve), k.result);
    std::vector<int32_t> want = k.curve;
    want.resize(17, 0);
    EXPECT_EQ(std::vector<int32_t>(curve, curve + 17), want);
  }
  EXPECT_EQ(ReadZEFFile(folder_.file("none.zef").c_str(), 1, std::array<int32_t, 17>{}.data()), -244);
}

TEST_F(LineSender, OpenReadsTheCurveOfItsJobKind) {
  struct Case {
    uint8_t whiteUsed;
    int level;
    int err;
  };
  // whiteUsed picks the file: 0 the colour file, 1 the white one. The white file has no level 1
  // and neither has a level 4, so those give -245 and leave the sender at the all-ones pointer.
  for (const Case& k : {Case{0, 1, 0}, Case{0, 0, 0}, Case{1, 2, 0}, Case{1, 1, -245}, Case{0, 4, -245}}) {
    Rig rig(layerOf(0, -1), 8, 6, 1, 99, k.whiteUsed, 0, 0, k.level);
    EXPECT_EQ(rig.openErr, k.err) << int{k.whiteUsed} << " level " << k.level;
    if (k.err != 0) {
      EXPECT_EQ(rig.sender, reinterpret_cast<_SET_NLINE_PARAM*>(~uintptr_t{0}));
    }
  }
  {
    // The generated driver folder serves every finishing level of both kinds.
    qvr::test::DriverDirOverride generated(qvr::test::generatedDriverFolder());
    for (uint8_t white : {0, 1}) {
      for (int level = 0; level <= 3; ++level) {
        Rig rig(layerOf(0, -1), 8, 6, 1, 99, white, 0, 0, level);
        EXPECT_EQ(rig.openErr, 0) << int{white} << " level " << level;
      }
    }
  }
  // Once the colour file is removed, opening a colour-job sender fails with -244, the code
  // ReadZEFFile gives for a file that does not exist.
  std::filesystem::remove(folder_.file("QVR7m.zef"));
  Rig missing(layerOf(0, -1), 8, 6, 1);
  EXPECT_EQ(missing.openErr, -244);
}

// --- finishing-fluid lines ------------------------------------------------

TEST_F(LineSender, FinishingFluidLinesDecodeToTheDitheredAmounts) {
  // The fluid sender turns 16-bit samples into two 1-bit or 2-bit planes, raster planes 8 and 9,
  // through the finishing curve and the blue-noise dither.
  struct Case {
    const char* name;
    uint8_t whiteUsed;
    int level;
    int step;
    BINARIZATION_TYPE method;
    int pixels;
    int lineBytes;
    uint16_t sample;  // every pixel; colour jobs put it in the last colour plane
    uint16_t amount;  // the amount the curve makes of it
    int dotsPerPixel;
  };
  const std::vector<Case> cases = {
      // t = 90 + 15 * 6 / 16 = 95.625 -> 95; 95 * 19584 / 100 = 18604.8.
      {"colour job, 1-bit 600 dpi", 0, 2, 0, 6, 203, 26, 0xFF00, 18604, 1},
      {"colour job, 1-bit 1200 dpi", 0, 2, 0, 6, 203, 52, 0xFF00, 18604, 2},
      {"colour job, 2-bit", 0, 3, 0, 3, 100, 26, 0x1234, 26112, 2},
      {"tiny 1-bit line", 0, 3, 0, 6, 4, 1, 0x8000, 26112, 1},
      // w = 0x8000: t = 40, 40 * 65280 / 100; step 2: 40960 -> t = 50.
      {"white job", 1, 2, 0, 6, 100, 13, 0x8000, 26112, 1},
      {"white job, white step 2", 1, 2, 2, 5, 100, 26, 0x8000, 32640, 2},
      {"level 0 makes no fluid", 0, 0, 0, 6, 100, 13, 0xFF00, 0, 1},
  };
  for (const Case& k : cases) {
    for (COMPRESSION_TYPE type : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(k.name) + ", compression " + std::to_string(type));
      Rig rig(layerOf(0, -1, -1, k.step), k.lineBytes, k.method, type, 99, k.whiteUsed, 0, 0, k.level);
      ASSERT_EQ(rig.openErr, 0);
      // White jobs have a fifth ink; the sample goes in the last ink plane.
      const int inks = k.whiteUsed ? 5 : 4;
      Line source = wordLine(k.pixels, inks, 4);
      for (int x = 0; x < k.pixels; ++x) source->data16[inks - 1][x] = k.sample;
      Line blank = wordLine(k.pixels, inks, 4);
      ZESetNull_LineOrderingData(blank.get(), 1);
      ASSERT_EQ(ZESet_N_LineData_FF(rig.sender, k.lineBytes, blank.get(), 0), 0);
      ASSERT_EQ(ZESet_N_LineData_FF(rig.sender, k.lineBytes, source.get(), 0), 0);

      // The planes the dither makes of the amount on line 1, covering the width.
      std::vector<uint16_t> amounts(static_cast<size_t>(k.pixels), k.amount);
      Bytes a(static_cast<size_t>(k.lineBytes)), b(static_cast<size_t>(k.lineBytes));
      // The reference planes: ditherBlueNoiseFF on the expected amount for every pixel, over the
      // full line width.
      ASSERT_EQ(qvr::ditherBlueNoiseFF(amounts.data(), a.data(), b.data(), k.lineBytes, k.pixels, 1, k.dotsPerPixel),
                0);
      const Sent sent = decode(
          rig.capture.bytes, static_cast<int>(type), k.method, [&](int) { return k.lineBytes; }, dir());
      const bool twoBitDots = k.method == 3 || k.method == 4 || k.method == 5;
      const uint32_t* counters = ZEGetDotNum(rig.sender);
      // At level 0 the amount is 0: nothing is written, not even a line command, and every counter
      // stays 0.
      if (k.amount == 0) {
        EXPECT_TRUE(rig.capture.bytes.empty());
        for (int i = 0; i < 30; ++i) EXPECT_EQ(counters[i], 0u);
        continue;
      }
      ASSERT_EQ(sent.lines, std::vector<int>{1});
      const auto& planes = sent.planesPerLine[0];
      ASSERT_EQ(planes.size(), 2u);
      EXPECT_EQ(planes.at(8).bytes, a);
      EXPECT_EQ(planes.at(9).bytes, b);
      // Dots reach the last pixels: the whole width is covered.
      const int lastByte = (k.pixels - 1) * k.dotsPerPixel / 8;
      EXPECT_NE(a[lastByte] | b[lastByte] | a[std::max(lastByte - 1, 0)] | b[std::max(lastByte - 1, 0)], 0);
      const auto da = dotsOf(planes.at(8).bytes, twoBitDots), db = dotsOf(planes.at(9).bytes, twoBitDots);
      for (int s = 0; s < 3; ++s) {
        // Plane 8's dots go in counters 24 to 26, plane 9's in 27 to 29.
        EXPECT_EQ(counters[24 + s], da[s]);
        EXPECT_EQ(counters[27 + s], db[s]);
      }
      EXPECT_EQ(rig.sender->lineCount, 2u);
    }
  }
}

TEST_F(LineSender, ColourFinishingFluidFollowsTheLargestSampleOfAnyPlane) {
  // Plane 0 holds a little ink everywhere; the largest sample moves from
  // plane to plane. The fluid must be that of a line of largest samples.
  const int pixels = 64;
  Rig rig(layerOf(0, -1), 8, 6, 0, 99, 0, 0, 0, 1);
  Line source = wordLine(pixels, 4, 4);
  for (int x = 0; x < pixels; ++x) {
    source->data16[0][x] = 0x1000;
    // Plane x % 4 gets 0xF000, so every pixel's largest sample is 0xF000; the line with only plane
    // 2 at 0xF000 must give the same bytes.
    source->data16[x % 4][x] = 0xF000;
  }
  ASSERT_EQ(ZESet_N_LineData_FF(rig.sender, 8, source.get(), 0), 0);
  Line flat = wordLine(pixels, 4, 4);
  for (int x = 0; x < pixels; ++x) flat->data16[2][x] = 0xF000;
  Rig other(layerOf(0, -1), 8, 6, 0, 99, 0, 0, 0, 1);
  ASSERT_EQ(ZESet_N_LineData_FF(other.sender, 8, flat.get(), 0), 0);
  EXPECT_EQ(rig.capture.bytes, other.capture.bytes);
  EXPECT_FALSE(rig.capture.bytes.empty());
}

// --- flushing estimate ----------------------------------------------------

TEST_F(LineSender, ScanCountAndFlushing) {
  // Two inked lines, 0 and lastLine, with blank lines between give the layer its span; the cases
  // vary the layer, the vertical resolution code, white use, multiple pass and pause.
  struct Case {
    const char* name;
    LAYER_INFO layer;
    uint32_t vertical;
    uint8_t whiteUsed;
    uint8_t multiplePass;
    uint8_t pause;
    int lastLine;  // lines 0 and lastLine are sent
    int count;
  };
  const std::vector<Case> cases = {
      // t = 10: 2t + 1680 = 1700 over 336 -> 6, no add-on.
      {"colour and white, short", layerOf(1, 6), 0, 1, 0, 0, 9, 6},
      // 9 + 1681 = 1690 over 336 -> 6, + 3 with pause at code 3, doubled, twice printed.
      {"colour, multiple pass", layerOf(1, -1, -1, 0, 2), 3, 0, 1, 1, 9, 36},
      // 9 + 1261 = 1270 over 288 (white step 2) -> 5, + 1.
      {"white only, step 2", layerOf(0, 6, -1, 2), 4, 1, 0, 0, 9, 6},
      // 10000 + 841 = 10841 over 420 -> 26, + 1.
      {"colour only, long", layerOf(1, -1), 0, 0, 0, 0, 10000, 27},
      // t = 4000 >= 3880 at code 4: 2t + 1260 = 9260 over 336 -> 28.
      {"colour and white, past the knee", layerOf(1, 6), 4, 1, 0, 0, 3999, 28},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig(k.layer, 4, 6, 0, 99, k.whiteUsed);
    Line ink = byteLine(4, 5, 4);
    for (int p = 0; p < 5; ++p) ink->byteData[p][0] = 0x80;
    Line blank = byteLine(4, 5, 4);
    ZESetNull_LineOrderingData(blank.get(), 1);
    ASSERT_EQ(ZESet_N_LineData(rig.sender, ink.get(), 0), 0);
    for (int y = 1; y < k.lastLine; ++y) ASSERT_EQ(ZESet_N_LineData(rig.sender, blank.get(), 0), 0);
    ASSERT_EQ(ZESet_N_LineData(rig.sender, ink.get(), 0), 0);
    PRINT_INFO print{};
    print.multiplePass = k.multiplePass;
    OUTPUT_INFO out{};
    out.resolution.vertical = k.vertical;
    out.white.whiteUsed = k.whiteUsed;
    out.pause = k.pause;
    EXPECT_EQ(ZEAddFlushing_scanCount(rig.sender, print, out), k.count);
    float amounts[10] = {};
    ZEAddFlushing(rig.sender, amounts, print, out);
    // Flushing follows whole groups of 22 scans beyond the first: 27 scans give 26 / 22 = 1, so
    // amounts[0] = 1050000 * 1.6e-5 = 16.8; 6 scans give 0.
    const float f = static_cast<float>(((k.count - 1) / 22) * 1050000);
    EXPECT_FLOAT_EQ(amounts[0], f * 1.6e-5f);
    EXPECT_FLOAT_EQ(amounts[9], f * 2e-5f / 0.95f);
  }
}

// The 2-bit tables count pairs of value 3, 2 and 1 in each byte, and ZECalDotTable's first 256
// entries count set bits; twelve further entries are checked as listed.
TEST(LineSenderTables, DotTables) {
  for (int b = 0; b < 256; ++b) {
    int l = 0, m = 0, s = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = (b >> (2 * k)) & 3;
      l += v == 3, m += v == 2, s += v == 1;
    }
    EXPECT_EQ(ZECalDotTableL[b], l);
    EXPECT_EQ(ZECalDotTableM[b], m);
    EXPECT_EQ(ZECalDotTableS[b], s);
    EXPECT_EQ(ZECalDotTable[b], __builtin_popcount(static_cast<unsigned>(b)));
  }
  EXPECT_EQ(std::vector<int32_t>(ZECalDotTable + 256, ZECalDotTable + 268),
            (std::vector<int32_t>{0, 32640, 65280, 65280, 0, 13056, 19584, 26112, 288, 288, 240, 240}));
}

}  // namespace
