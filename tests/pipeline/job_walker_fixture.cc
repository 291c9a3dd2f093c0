// Job-file walker: reads a job element by element as the job format lays it
// out and stops at the first fault. It shares no code with the job writer.
#include "pipeline/job_walker_fixture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qvr::test {
namespace {

// Reads a big-endian 16-bit value; every caller first checks that both bytes lie inside the input.
uint16_t be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
// Little-endian reader, used for the job time in the start and end blocks and for the channel word
// of each dot record.
uint32_t le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
std::size_t pad4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// Formats a code as at least four upper-case hex digits for error texts, e.g. 0x6F becomes
// "0x006F".
std::string hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

// One command as readCommand found it; payload points into the walked bytes, so an Element is only
// valid while that vector lives.
struct Element {
  uint16_t code = 0;
  uint32_t length = 0;
  std::size_t offset = 0;
  std::size_t span = 0;  // bytes up to the next element
  const uint8_t* payload = nullptr;
};

// PNG reading into RGB through libpng; only plain data crosses the longjmp.
struct PngSource {
  // Cursor over the PNG bytes; at only grows, by what readPng hands to libpng.
  const uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// libpng read callback: copies the next n bytes or raises a libpng error that ends in decodePng's
// setjmp branch. Comparing size - at with n cannot overflow, unlike at + n.
void readPng(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (src->size - src->at < n) png_error(png, "truncated");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

// libpng's own handlers print to standard error; failures are reported
// through the return value instead.
void pngError(png_structp png, png_const_charp) {
  // Jumps back to the setjmp in decodePng so that the failure turns into a false return; this
  // handler never returns normally.
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Accepts only 8-bit RGB images of 1 to 4096 pixels per side. On success rgb holds w*h*3 bytes,
// top row first, and width and height are set. On failure it returns false, and rgb may already
// have been resized.
bool decodePng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* rgb, int* width, int* height) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Kept volatile so that the jump branch sees the pointer as it was set after setjmp and can free
  // it.
  png_bytep* volatile rows = nullptr;
  // setjmp returns nonzero when pngError jumps back, including after readPng's truncation error;
  // that branch frees the rows and both libpng structs.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngSource src{bytes.data(), bytes.size(), 0};
  png_set_read_fn(png, &src, readPng);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  // Any other depth or colour type, palette and alpha included, is refused through png_error and
  // so takes the same cleanup path.
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || w == 0 || h == 0 ||
      w > 4096 || h > 4096)
    png_error(png, "not an 8-bit RGB preview");
  rgb->assign(static_cast<std::size_t>(w) * h * 3, 0);
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  // Each row pointer aims into rgb at y*w*3, so libpng decodes straight into the output; with w =
  // 10, row 2 starts at byte 60.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgb->data() + static_cast<std::size_t>(y) * w * 3;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Returns the decoded size of PackBits data, or -1 when a run overshoots.
long packBitsSize(const uint8_t* p, std::size_t n) {
  long out = 0;
  std::size_t i = 0;
  while (i < n) {
    // The control byte is read as signed. A value of 0..127 copies the next c+1 literal bytes; a
    // value of -1..-128 repeats one byte 1-c times, so 0xFD (-3) yields 4 bytes from a single data
    // byte.
    const int c = static_cast<int8_t>(p[i++]);
    if (c >= 0) {
      // A literal run that needs more bytes than remain is an overshoot, e.g. c = 4 with only 3
      // bytes left.
      if (n - i < static_cast<std::size_t>(c) + 1) return -1;
      i += static_cast<std::size_t>(c) + 1;
      out += c + 1;
    } else {
      // A repeat run still needs its one data byte to be present.
      if (i >= n) return -1;
      ++i;
      out += 1 - c;
    }
  }
  return out;
}

// Returns the decoded size of one complete zlib stream, or -1.
long zlibSize(const uint8_t* p, std::size_t n) {
  // Inflates into a 4096-byte scratch buffer only to count the output; the decoded bytes
  // themselves are thrown away.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = static_cast<uInt>(n);
  uint8_t buffer[4096];
  long total = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    total += static_cast<long>(sizeof buffer - z.avail_out);
    // Z_BUF_ERROR with no input left means the stream was cut short, so the loop stops here
    // instead of spinning.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // Success needs both the stream's end marker and no bytes left after it; a data error or a
  // truncation gives -1.
  const bool complete = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return complete ? total : -1;
}

// Walks one job front to back with the cursor at_. Each step checks its part and moves at_ past
// it, and the walk stops at the first fault, which fail() records together with the cursor offset.
class Walker {
 public:
  Walker(const std::vector<uint8_t>& bytes, const WalkAllowances& allow) : b_(bytes), allow_(allow) {}

  // Returns the summary even when the walk fails, filled up to the fault; totalBytes is set to the
  // input size either way.
  JobWalk run() {
    JobWalk walk;
    walk.ok = walkAll();
    walk.error = error_;
    job_.totalBytes = b_.size();
    walk.job = std::move(job_);
    return walk;
  }

 private:
  // Holds a reference to the caller's bytes, so a Walker must not outlive them.
  const std::vector<uint8_t>& b_;
  const WalkAllowances allow_;
  std::size_t at_ = 0;
  std::string error_;
  JobSummary job_;
  // Packet numbers run per writer: the main stream's run goes on through the
  // header, a layer it carries and the trailer; each side layer starts at 1.
  uint32_t mainPacket_ = 0;
  // Last packet number seen in the current side layer; it is reset to 0 whenever a layer starts
  // its own run.
  uint32_t sidePacket_ = 0;
  // Says which counter checked commands advance; it is decided at each graphics start and cleared
  // before a trailer preview.
  bool inSide_ = false;

  // Stores the message prefixed with the cursor offset and returns false, so callers can write
  // return fail(...).
  bool fail(const std::string& what) {
    std::ostringstream text;
    text << "offset " << at_ << ": " << what;
    error_ = text.str();
    return false;
  }
  // Bytes from the cursor to the end; at_ never moves past b_.size().
  std::size_t left() const { return b_.size() - at_; }

  // Reads the sharp command at the cursor, checks its padding and moves past it.
  bool readCommand(Element* e) {
    // A frame is the two-byte marker, a 16-bit code and a 32-bit payload length, all big-endian, 8
    // bytes in total.
    if (left() < 8) return fail("truncated command frame");
    if (b_[at_] != 0x23 || b_[at_ + 1] != 0x23) return fail("expected a sharp command, found byte " + hex(b_[at_]));
    e->offset = at_;
    e->code = be16(&b_[at_ + 2]);
    // Codes 0x31 and 0x32 belong to checksum packets and are never valid as commands.
    if (e->code == 0x31 || e->code == 0x32) return fail("checksum packet " + hex(e->code) + " where a command belongs");
    e->length = be32(&b_[at_ + 4]);
    // Written as length > left() - 8, which is safe because left() >= 8 here, so a huge length
    // cannot wrap around.
    if (e->length > left() - 8) return fail("command " + hex(e->code) + " runs past the end");
    e->payload = &b_[at_ + 8];
    // span is the frame plus the payload, rounded up to four. For example, length 13 gives 21 and
    // then 24, leaving three padding bytes that must be zero.
    e->span = pad4(8 + static_cast<std::size_t>(e->length));
    if (e->span > left()) return fail("padding of command " + hex(e->code) + " runs past the end");
    for (std::size_t i = 8 + e->length; i < e->span; ++i)
      if (b_[at_ + i] != 0) return fail("non-zero padding after command " + hex(e->code));
    // Logs every command read here (header, layer and trailer alike); checksum packets are never
    // logged.
    job_.commands.push_back({e->code, e->length, e->offset});
    at_ += e->span;
    return true;
  }

  // In checksum mode 1 a checked command is followed by its packet; the
  // packet numbers run on per stream, so a side layer may restart at 1.
  bool checkPacket(const uint8_t* checked, std::size_t n, bool mayRestart) {
    // Without checksum mode nothing follows a command, and the cursor stays where it is.
    if (!job_.checksumPackets) return true;
    if (left() < 16 || b_[at_] != 0x23 || b_[at_ + 1] != 0x23 || be16(&b_[at_ + 2]) != 0x31)
      return fail("checksum packet missing");
    const uint8_t* p = &b_[at_];
    // Packet layout: marker, code 0x31, 16-bit length 8, 32-bit number at byte 6, 32-bit checksum
    // at byte 10, then two zero bytes.
    if (be16(p + 4) != 8 || p[14] != 0 || p[15] != 0) return fail("malformed checksum packet");
    const uint32_t number = be32(p + 6);
    // Example: the main run is at 5 and a layer's graphics start carries packet 1. Since 1 != 6,
    // the layer is a side layer, its counter restarts at 0, and 1 follows it. Packet 6 there would
    // keep the layer on the main run.
    if (mayRestart) {
      inSide_ = number != mainPacket_ + 1;
      if (inSide_) sidePacket_ = 0;
    }
    // Taken by reference, so last = number below advances whichever counter applies.
    uint32_t& last = inSide_ ? sidePacket_ : mainPacket_;
    if (number != last + 1)
      return fail("checksum packet number " + std::to_string(number) + " after " + std::to_string(last));
    // The checksum covers the command's frame and payload, not its padding, because checkedCommand
    // passes 8 + length bytes.
    if (be32(p + 10) != formatWordChecksum(checked, n)) return fail("checksum packet value does not match its command");
    last = number;
    job_.packetCount += 1;
    at_ += 16;
    return true;
  }

  bool checkedCommand(Element* e, bool mayRestart = false) {
    // readCommand has already moved at_ past the padding, so the packet is expected right after
    // the padded command.
    return readCommand(e) && checkPacket(&b_[e->offset], 8 + e->length, mayRestart);
  }

  // Fixed order of the job's parts; && stops at the first part that fails, leaving its message in
  // error_.
  bool walkAll() {
    return leadIn() && startBlock() && header() && earlyPreview() && layerBlocks() && trailer() && endBlock() &&
           zeroFill();
  }

  // Consumes every leading zero, so the cursor ends on the first nonzero byte; exactly 2432 zeros
  // must come before the start block.
  bool leadIn() {
    while (at_ < b_.size() && b_[at_] == 0) ++at_;
    if (at_ != 2432) return fail("lead-in of " + std::to_string(at_) + " zero bytes, expected 2432");
    return true;
  }

  bool startBlock() {
    // Fixed first eight bytes of the 32-byte start block. Bytes 8..15 carry the job fields read
    // below, and bytes 16..31 must be zero.
    static const uint8_t kStart[8] = {0x1B, 0x7C, 0x31, 0x30, 0x40, 12, 0x50, 0};
    if (left() < 32 || std::memcmp(&b_[at_], kStart, 8) != 0) return fail("job start block expected");
    const uint8_t* s = &b_[at_];
    for (int i = 16; i < 32; ++i)
      if (s[i] != 0) return fail("non-zero tail in the job start block");
    job_.jobTime = le32(s + 8);
    job_.inkFlags = s[12];
    job_.layerCount = s[13];
    job_.printedLayerTotal = s[14];
    job_.previewMode = s[15];
    if (job_.previewMode > 2) return fail("preview mode " + std::to_string(job_.previewMode));
    at_ += 32;
    // Checksum mode is inferred from the bytes: a checksum packet right after the start block
    // turns it on for the whole job.
    job_.checksumPackets = left() >= 4 && b_[at_] == 0x23 && b_[at_ + 1] == 0x23 && be16(&b_[at_ + 2]) == 0x31;
    // The start block's own packet covers all 32 bytes and is the first on the main run, so its
    // number must be 1.
    return checkPacket(s, 32, false);
  }

  bool header() {
    struct Slot {
      uint16_t code;
      bool required;
      uint32_t minLength;
      uint32_t maxLength;
    };
    // Header commands in their only allowed order, each with a payload length range. Optional
    // slots may be skipped; required ones may not.
    static const Slot kOrder[] = {
        {0x006F, true, 4, 4},    {0x0070, true, 16, 16}, {0x0071, true, 64, 64}, {0x0033, true, 32, 32},
        {0x002D, true, 32, 32},  {0x002C, true, 32, 32}, {0x0004, true, 32, 32}, {0x0034, false, 1, 32},
        {0x002B, false, 8, 8},   {0x0024, false, 2, 2},  {0x00B5, false, 8, 8},  {0x0005, true, 8, 8},
        {0x0022, false, 1, 128}, {0x0090, false, 8, 8},  {0x0008, true, 8, 8},
    };
    std::size_t slot = 0;
    for (;;) {
      // The header ends at the first graphics start, preview or layout command, or at any byte
      // that does not begin a command. Any required slots still left are reported after the loop.
      if (left() >= 4 && b_[at_] == 0x23 && b_[at_ + 1] == 0x23) {
        const uint16_t next = be16(&b_[at_ + 2]);
        if (next == 0x0050 || next == 0x0065 || next == 0x0054) break;
      } else {
        break;
      }
      Element e;
      if (!checkedCommand(&e)) return false;
      // Moves the slot forward to this code. After 0x0004, a 0x0005 skips the optional 0x0034,
      // 0x002B, 0x0024 and 0x00B5. A 0x0008 in that place fails because it passes the required
      // 0x0005. A repeated code also fails, since its slot is already behind.
      while (slot < std::size(kOrder) && kOrder[slot].code != e.code) {
        if (kOrder[slot].required)
          return fail("header command " + hex(kOrder[slot].code) + " missing before " + hex(e.code));
        ++slot;
      }
      if (slot == std::size(kOrder)) return fail("header command " + hex(e.code) + " out of order or unknown");
      if (e.length < kOrder[slot].minLength || e.length > kOrder[slot].maxLength)
        return fail("header command " + hex(e.code) + " has length " + std::to_string(e.length));
      // A code cannot pass the slot check twice, so each code maps to exactly one payload.
      job_.headerPayloads[e.code].assign(e.payload, e.payload + e.length);
      // headerFields indexes payload bytes directly, relying on the length having been checked
      // against the slot's range.
      if (!headerFields(e)) return false;
      ++slot;
    }
    for (; slot < std::size(kOrder); ++slot)
      if (kOrder[slot].required) return fail("header command " + hex(kOrder[slot].code) + " missing");
    return true;
  }

  bool headerFields(const Element& e) {
    const uint8_t* p = e.payload;
    switch (e.code) {
      case 0x006F:
        // The output kind must be 1 when the preview comes early (mode 1) and 0 otherwise, unless
        // the allowance lifts the check.
        if (!allow_.outputKindKept && p[0] != (job_.previewMode == 1 ? 1 : 0))
          return fail("output kind does not match the preview mode");
        break;
      case 0x0071:
        if (p[58] != 1) return fail("environment record without its closing 1");
        break;
      case 0x0004:
        if (p[0] != 1) return fail("platen command [0] must be 1");
        break;
      case 0x0034:
        // Keeps the platen name as raw bytes of its full length, zero bytes included.
        job_.platenName.assign(reinterpret_cast<const char*>(p), e.length);
        break;
      case 0x0005:
        job_.copies = be16(p);
        // Read big-endian from the first two bytes; values 0 to 999 pass.
        if (job_.copies > 999) return fail("print count above 999");
        break;
      case 0x0022:
        // Its slot guarantees a length of at least 1, so the last byte exists. The name must end
        // in exactly one zero: "ab\0" stores "ab".
        if (p[e.length - 1] != 0 || e.length > 128) return fail("job name without its zero byte or too long");
        if (std::memchr(p, 0, e.length - 1) != nullptr) return fail("zero byte inside the job name");
        job_.hasJobName = true;
        job_.jobName.assign(reinterpret_cast<const char*>(p), e.length - 1);
        break;
      case 0x0008:
        if (p[0] > 1) return fail("head move mode above 1");
        break;
      default:
        break;
    }
    return true;
  }

  // Reads the preview command and its packet, then decodes the PNG into the summary. It reports
  // the command's padded span, packet excluded.
  bool preview(bool inTrailer, std::size_t* commandBytes) {
    Element e;
    if (!checkedCommand(&e)) return false;
    if (e.code != 0x0065) return fail("preview command expected, found " + hex(e.code));
    job_.hasPreview = true;
    job_.previewInTrailer = inTrailer;
    job_.previewPng.assign(e.payload, e.payload + e.length);
    if (!decodePng(job_.previewPng, &job_.previewRgb, &job_.previewWidth, &job_.previewHeight))
      return fail("preview is not an 8-bit RGB PNG that libpng reads");
    *commandBytes = e.span;
    return true;
  }

  bool earlyPreview() {
    // Mode 1 puts the preview between the header and the layers, mode 2 puts it in the trailer,
    // and mode 0 has none.
    if (job_.previewMode != 1) return true;
    std::size_t ignored = 0;
    return preview(false, &ignored);
  }

  bool layerBlocks() {
    unsigned printedTotal = 0;
    // Reads exactly layerCount blocks, as given by the start block; a surplus block makes the
    // trailer's layout check fail.
    for (unsigned i = 0; i < job_.layerCount; ++i) {
      WalkedLayer layer;
      const std::size_t start = at_;
      Element e;
      // mayRestart lets each graphics start decide whether its layer stays on the main packet run
      // or starts its own.
      if (!checkedCommand(&e, true)) return false;
      if (e.code != 0x0050 || e.length != 16) return fail("graphics start of layer " + std::to_string(i) + " expected");
      std::memcpy(layer.graphicsStart, e.payload, 16);
      if (layer.graphicsStart[5] > 1) return fail("raster direction above 1");
      // Byte 3 of each graphics start counts toward the printed-layer total.
      printedTotal += layer.graphicsStart[3];
      if (!layerBody(&layer)) return false;
      // Counts everything from the graphics start through the graphics end, padding and packets
      // included; the trailer's layout records must repeat this value.
      layer.blockBytes = static_cast<uint32_t>(at_ - start);
      job_.layers.push_back(std::move(layer));
    }
    // The total is stored in one byte, so the sum is compared mod 256: repeat counts of 200 and
    // 100 sum to 300 and must match 44.
    if (printedTotal % 256 != job_.printedLayerTotal)
      return fail("printed-layer total " + std::to_string(job_.printedLayerTotal) + " but the repeat counts sum to " +
                  std::to_string(printedTotal));
    return true;
  }

  // After one compression command, the body mixes line, compression and raster commands until the
  // graphics end 0x0051.
  bool layerBody(WalkedLayer* layer) {
    Element e;
    if (!checkedCommand(&e)) return false;
    if (e.code != 0x000B) return fail("compression command must follow the graphics start");
    int compression = -1;
    if (!compressionType(e, layer, &compression)) return false;
    bool sawLine = false;
    bool printed = false;
    uint16_t currentLine = 0;
    uint16_t expectedFirst = 0;
    for (;;) {
      if (!checkedCommand(&e)) return false;
      if (e.code == 0x0051) break;
      if (e.code == 0x000B) {
        if (!compressionType(e, layer, &compression)) return false;
      } else if (e.code == 0x0056) {
        if (e.length != 8) return fail("line command of length " + std::to_string(e.length));
        currentLine = be16(e.payload);
        if (!printed) expectedFirst = currentLine;
        sawLine = true;
        layer->lineCommands += 1;
        layer->lines.push_back(currentLine);
      } else if (e.code >= 0x57 && (e.code <= 0x64 || e.code == 0x93 || e.code == 0x94 ||
                                    (allow_.finishingRasterCodes9596 && (e.code == 0x95 || e.code == 0x96)) ||
                                    (e.code >= 0xAB && e.code <= 0xAE))) {
        // A raster command applies to the current line, so some line command must come before it.
        if (!sawLine) return fail("raster command before any line command");
        if (e.length < 4) return fail("raster command shorter than its margins");
        // The two margins are the dots cut from either end of the plane, so
        // they need not be ordered; their sum is bounded only by the plane.
        const uint8_t* data = e.payload + 4;
        // The bytes after the 4 margin bytes are line data, measured under the latest compression
        // type.
        const std::size_t n = e.length - 4;
        // Type 0 counts the stored bytes as they are. Type 2 with no data counts 0 without running
        // zlib. Types 16 and 17 count 0 decoded bytes.
        long decoded = static_cast<long>(n);
        if (compression == 1) decoded = packBitsSize(data, n);
        if (compression == 2 && n > 0) decoded = zlibSize(data, n);
        if (compression >= 16) decoded = 0;
        if (decoded < 0) return fail("raster data do not decode with compression " + std::to_string(compression));
        printed = true;
        layer->rasterCommands[e.code] += 1;
        layer->rasterBytes[e.code] += static_cast<uint64_t>(decoded);
        // Counts commands per code across all layers, unlike the per-layer maps.
        job_.rasterLinesPerPlane[e.code] += 1;
      } else {
        return fail("command " + hex(e.code) + " inside a layer block");
      }
    }
    // After the break, e holds the graphics end; its 16-byte payload names the first printed line
    // in bytes 2..3.
    if (e.length != 16) return fail("graphics end of length " + std::to_string(e.length));
    layer->firstPrintedLine = be16(e.payload + 2);
    if (layer->firstPrintedLine != expectedFirst)
      return fail("graphics end names line " + std::to_string(layer->firstPrintedLine) + ", first printed line is " +
                  std::to_string(expectedFirst));
    return true;
  }

  bool compressionType(const Element& e, WalkedLayer* layer, int* type) {
    if (e.length != 8) return fail("compression command of length " + std::to_string(e.length));
    const uint8_t t = e.payload[0];
    // Accepted types are 0, 1, 2, 16 and 17; each one is logged in order, so tests can see
    // switches in the middle of a layer.
    if (t > 2 && t != 16 && t != 17) return fail("compression type " + std::to_string(t));
    layer->compressions.push_back(t);
    *type = t;
    return true;
  }

  // Unchecked trailer commands carry no checksum packet.
  bool uncheckedCommand(Element* e) {
    if (!readCommand(e)) return false;
    // A packet marker here means a checksum was written for a command that takes none.
    if (left() >= 4 && b_[at_] == 0x23 && b_[at_ + 1] == 0x23 && be16(&b_[at_ + 2]) == 0x31)
      return fail("checksum packet after an unchecked command " + hex(e->code));
    return true;
  }

  // Each 16-byte record holds the channel (little-endian), then the large, medium and small counts
  // (big-endian).
  static void dotRecords(const uint8_t* p, int count, std::vector<DotRecord>* out) {
    for (int i = 0; i < count; ++i, p += 16) out->push_back({le32(p), be32(p + 4), be32(p + 8), be32(p + 12)});
  }

  // Bytes from the layout command through the dot-count commands, plus the span of any trailer
  // preview; endBlock compares this with the size stored in the end block.
  std::size_t trailerBytes_ = 0;

  bool trailer() {
    Element e;
    const std::size_t layoutAt = at_;
    // The layout command is framed by hand and checked for no packet. Its payload is one 32-byte
    // body per layer, so no padding is involved.
    if (left() < 8 || b_[at_] != 0x23 || b_[at_ + 1] != 0x23 || be16(&b_[at_ + 2]) != 0x0054)
      return fail("layout command expected after the layer blocks");
    e.code = 0x0054;
    e.length = be32(&b_[at_ + 4]);
    job_.commands.push_back({e.code, e.length, at_});
    // Three layers, for example, need a length of 96.
    if (e.length != 32u * job_.layerCount) return fail("layout length " + std::to_string(e.length));
    at_ += 8;
    if (left() < e.length) return fail("layout bodies run past the end");
    for (unsigned i = 0; i < job_.layerCount; ++i) {
      const uint8_t* body = &b_[at_ + 32 * i];
      const WalkedLayer& layer = job_.layers[i];
      const std::string which = "layout body " + std::to_string(i) + ": ";
      // Body layout: 16 bytes copying the graphics start, block bytes at byte 16, two zero bytes,
      // the first printed line at 22, the line-command count at 24, then four zero bytes.
      if (!allow_.layoutRecordsDifferFromStarts && std::memcmp(body, layer.graphicsStart, 16) != 0)
        return fail(which + "graphics start copy differs");
      if (be32(body + 16) != layer.blockBytes)
        return fail(which + "block bytes " + std::to_string(be32(body + 16)) + ", measured " +
                    std::to_string(layer.blockBytes));
      if (be16(body + 22) != layer.firstPrintedLine) return fail(which + "first printed line differs");
      if (be32(body + 24) != layer.lineCommands) return fail(which + "line command count differs");
      if (body[20] != 0 || body[21] != 0 || be32(body + 28) != 0) return fail(which + "non-zero reserved bytes");
    }
    at_ += e.length;
    if (!uncheckedCommand(&e)) return false;
    // 136 bytes hold eight 16-byte records for channels 0..7 in order, then the white and colour
    // amounts at bytes 128 and 132.
    if (e.code != 0x0053 || e.length != 136) return fail("dot-count command of 136 bytes expected");
    dotRecords(e.payload, 8, &job_.dots);
    for (uint32_t i = 0; i < 8; ++i)
      if (job_.dots[i].channel != i) return fail("dot-count record " + std::to_string(i) + " names another channel");
    job_.whiteAmount = be32(e.payload + 128);
    job_.colourAmount = be32(e.payload + 132);

    // Peeks at the next command code without moving the cursor, giving -1 when no command follows.
    auto nextCode = [this]() -> int {
      return left() >= 4 && b_[at_] == 0x23 && b_[at_ + 1] == 0x23 ? be16(&b_[at_ + 2]) : -1;
    };
    if (nextCode() == 0x00A6) {
      if (!uncheckedCommand(&e)) return false;
      if (e.length != 40) return fail("special dot counts of length " + std::to_string(e.length));
      dotRecords(e.payload, 2, &job_.specialDots);
      const uint32_t first = job_.specialDots[0].channel;
      // The two records must name channels 11 and 12 or 13 and 14, unless the allowance lifts the
      // check.
      if (!allow_.specialCountsAnyChannels &&
          !((first == 11 || first == 13) && job_.specialDots[1].channel == first + 1))
        return fail("special dot counts name channels " + std::to_string(first));
      job_.hasSpecialDots = true;
      job_.specialAmount = be32(e.payload + 36);
    }
    if (nextCode() == 0x00A7) {
      if (!uncheckedCommand(&e)) return false;
      if (e.length != 68) return fail("finishing dot counts of length " + std::to_string(e.length));
      dotRecords(e.payload, 2, &job_.finishingDots);
      const DotRecord& second = job_.finishingDots[1];
      // With the allowance, an all-zero second record stands in place of channel 16.
      const bool emptySecond = allow_.finishingCountsChannel15Only && second.channel == 0 && second.large == 0 &&
                               second.medium == 0 && second.small == 0;
      if (job_.finishingDots[0].channel != 15 || (second.channel != 16 && !emptySecond))
        return fail("finishing dot counts name other channels");
      job_.hasFinishingDots = true;
      job_.finishingAmount = be32(e.payload + 64);
    }
    std::size_t previewBytes = 0;
    const std::size_t beforePreview = at_;
    if (job_.previewMode == 2) {
      // The trailer preview continues the main packet run, whatever run the last layer used.
      inSide_ = false;
      if (!preview(true, &previewBytes)) return false;
    }
    // The preview's packet is not in previewBytes, since span covers only frame, payload and
    // padding.
    trailerBytes_ = (beforePreview - layoutAt) + previewBytes;
    return true;
  }

  bool endBlock() {
    static const uint8_t kEnd[8] = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0};
    // The 16-byte end block holds its fixed first 8 bytes, the job time again, two zero bytes and
    // the big-endian 16-bit trailer size.
    if (left() < 16 || std::memcmp(&b_[at_], kEnd, 8) != 0) return fail("job end block expected");
    const uint8_t* s = &b_[at_];
    if (le32(s + 8) != job_.jobTime) return fail("job time of the end block differs from the start block");
    if (s[12] != 0 || s[13] != 0) return fail("non-zero bytes 12..13 of the end block");
    job_.trailerSize = be16(s + 14);
    if (job_.trailerSize != trailerBytes_)
      return fail("trailer size " + std::to_string(job_.trailerSize) + ", trailer holds " +
                  std::to_string(trailerBytes_));
    job_.endBlockOffset = at_;
    at_ += 16;
    return true;
  }

  bool zeroFill() {
    const std::size_t end = at_;
    for (; at_ < b_.size(); ++at_)
      if (b_[at_] != 0) return fail("non-zero byte in the final zero fill");
    job_.zeroFill = b_.size() - end;
    // The fill pads the job to the next 2048 boundary and then adds one more full 2048 block. If
    // the end block ends at 5000, then 5000 % 2048 = 904, so 1144 + 2048 = 3192 zeros follow, for
    // a total of 8192. An end at 4096 needs exactly 2048 zeros.
    const std::size_t expected = (end % 2048 == 0 ? 0 : 2048 - end % 2048) + 2048;
    if (job_.zeroFill != expected)
      return fail("zero fill of " + std::to_string(job_.zeroFill) + " bytes, expected " + std::to_string(expected));
    if (b_.size() % 2048 != 0) return fail("job length is not a multiple of 2048");
    return true;
  }
};

}  // namespace

// Sums big-endian 32-bit words mod 2^32, zero-padding a short tail; 6 bytes count as p0..p3 plus
// p4 p5 00 00.
uint32_t formatWordChecksum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; i += 4) {
    uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, p + i, n - i < 4 ? n - i : 4);
    sum += be32(word);
  }
  return sum;
}

JobWalk walkJob(const std::vector<uint8_t>& bytes, const WalkAllowances& allow) {
  return Walker(bytes, allow).run();
}

// A file that cannot be opened gives ok false with only that message; an empty file walks and
// fails at the lead-in.
JobWalk walkJobFile(const std::string& path, const WalkAllowances& allow) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    JobWalk walk;
    walk.error = "cannot open " + path;
    return walk;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return walkJob(bytes, allow);
}

}  // namespace qvr::test
