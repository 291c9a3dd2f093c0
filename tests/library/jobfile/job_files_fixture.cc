// Job files for the reader's tests.
#include "library/jobfile/job_files_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "pipeline/colour/trans_file.h"
#include "pipeline/image_process.h"
#include "pipeline/jobdata/job_sink.h"
#include "pipeline/jobdata/job_writer.h"
#include "pipeline/jobdata/preview_fit.h"
#include "platform/byte_order.h"
#include "qvr7m_job_commands.h"

namespace qvr::test {
namespace {

// Handed to setJobClock by writeJob, so the writer reads the fixed kJobTime rather than a live
// clock and repeated runs give the same bytes.
uint32_t fixedClock() {
  return kJobTime;
}

// True when a plane uses two bits per dot: binarization modes 3 and 4 for every plane, mode 5 only
// for planes 0 to 5, so planes 6 to 9 stay one bit under mode 5; lineBytes then packs four dots
// per byte instead of eight.
bool twoBit(const JobPlan& plan, int plane) {
  const BINARIZATION_TYPE m = plan.output.binarization;
  return m == 3 || m == 4 || (m == 5 && plane < 6);
}

}  // namespace

// Value-initialised, so every field other than these five is zero.
LAYER_INFO layerInfo(uint8_t colour, int32_t white1, int32_t white2, int32_t whiteMode, int32_t repeat) {
  LAYER_INFO l{};
  l.colorFlag = colour;
  l.whiteChannel1 = white1;
  l.whiteChannel2 = white2;
  l.whiteMode = whiteMode;
  l.repeatCount = repeat;
  return l;
}

// The platen is in 600-dpi dots, so the default 2 x 2 inches gives 1200 x 1200; ink modes 1 and 2
// set whiteUsed. Bands stay empty, so writeJob sends each layer as an empty layer until a test
// adds bands.
JobPlan makePlan(int inkMode, int widthInches, int heightInches) {
  JobPlan plan;
  PRINT_INFO& p = plan.print;
  OUTPUT_INFO& o = plan.output;
  p.inkMode = static_cast<uint32_t>(inkMode);
  // snprintf bounds the copy to the array and always ends it with a zero byte.
  std::snprintf(p.platenName, sizeof p.platenName, "%s", "14x16");
  p.platenWidth = 600 * widthInches;
  p.platenHeight = 600 * heightInches;
  p.platenX = -600;
  p.platenY = 1200;
  p.platenHeightGiven = 1;
  p.platenHeightValue = 3;
  p.copies = 3;
  std::snprintf(p.jobName, sizeof p.jobName, "%s", "Garment front");
  p.headFastMove = 1;
  p.uniDirection = 1;
  p.whiteKey = 4;
  p.finishingLevel = 2;
  o.fixedInkLimit = 2;
  const bool white = inkMode == 1 || inkMode == 2;
  o.white.whiteUsed = white ? 1 : 0;
  o.white.whiteCommand = 1;
  o.white.maskLevel = 3;
  o.white.passCount = 6;
  o.white.highlight = 9;
  o.white.whiteness = 120;
  o.white.minWhiteOption = 5;
  o.white.passMode = 2;
  o.white.whiteCorrection = 1;
  o.white.eco = 1;
  o.white.whiteEnhance = 7;
  o.white.antiBlur = 2;
  o.white.chokeX = 4;
  o.transparentOn = 1;
  o.transparentColor = 0x00336699;
  o.tolerance = 12;
  o.saturation = 21;
  o.brightness = 19;
  o.contrast = 23;
  o.balance[0] = 2;
  o.balance[1] = -3;
  o.balance[2] = 4;
  o.balance[3] = -5;
  o.specialBalance1 = -1;
  o.specialBalance2 = 3;
  o.naturalColor = 1;
  o.inkReduction = 2;
  o.binarization = BINARIZATION_ED_EQUAL;
  // Values wrap in uint8_t: i = 51 gives 256, stored as 0, and i = 75 gives 376, stored as 120.
  for (int i = 0; i < 76; ++i) o.environment[i] = static_cast<uint8_t>(i * 5 + 1);
  if (inkMode == 1) {
    // Colour flag 0 with white channel 6; the defaults give white channel 2 -1, white mode 0 and
    // repeat 1.
    plan.layers = {layerInfo(0, 6)};
  } else if (inkMode == 2) {
    plan.layers = {layerInfo(0, 6), layerInfo(0, 6, -1, 2), layerInfo(1, 6)};
  } else {
    plan.layers = {layerInfo(1, -1)};
  }
  // Counts run 500, 1000, ... 15000; amounts run 0, 25, ... 225.
  for (int k = 0; k < 30; ++k) plan.counts[k] = 500u * static_cast<uint32_t>(k + 1);
  for (int k = 0; k < 10; ++k) plan.amounts[k] = 25.0f * static_cast<float>(k);
  return plan;
}

// Horizontal code 0 means 600 dpi, 4 means 900 and any other value 1200; dots = platenWidth * dpi
// / 600, truncated. Example: platenWidth 1200 at code 0 gives 1200 dots, so 150 bytes at one bit
// or 300 at two bits.
int lineBytes(const JobPlan& plan, int plane) {
  const uint32_t h = plan.output.resolution.horizontal;
  const int dpi = h == 0 ? 600 : h == 4 ? 900 : 1200;
  const int dots = plan.print.platenWidth * dpi / 600;
  return twoBit(plan, plane) ? dots / 4 : dots / 8;
}

// Each layer gets its own writer on one sink over a tmpfile; with preview mode 1 an extra writer 0
// comes first and the layers shift up by one. The steps run: first commands, raster lines,
// preview, graphics ends, temp data, layout, dot counts, end job and the final null. The tmpfile
// is then read back into out.bytes.
WrittenJob writeJob(const JobPlan& plan) {
  WrittenJob out;
  // Keeps the previous clock so it can be put back at the end and other tests see their own clock.
  const JobClock previousClock = setJobClock(fixedClock);
  FILE* file = std::tmpfile();
  SENDDATA_PARAM* sink = OpenSendDataParam(file);
  const int count = static_cast<int>(plan.layers.size());
  const int shift = plan.output.previewMode == 1 ? 1 : 0;
  std::vector<_SENDCMD_PARAM*> writers;
  for (int i = 0; i < count + shift; ++i) {
    int err = 1;
    writers.push_back(OpenZESendCmd(sink, ZESendData, plan.checksumMode, 0, i, &err));
  }
  // Records only the first negative result; later failures and positive results are dropped, and
  // every step still runs.
  auto keep = [&out](int r) {
    if (r < 0 && out.result == 0) out.result = r;
  };
  const PRINT_INFO& print = plan.print;
  const OUTPUT_INFO& info = plan.output;
  uint8_t printed = 0;
  // Sum of repeat counts, wrapping modulo 256 in uint8_t.
  for (const LAYER_INFO& l : plan.layers) printed = static_cast<uint8_t>(printed + l.repeatCount);
  const uint8_t layers = static_cast<uint8_t>(count);
  // The preview writer's first command is built from layer 0's description, ahead of the layer
  // writers.
  if (shift) keep(ZESendFirstCmd(writers[0], plan.layers[0], print, info, layers, printed));
  for (int i = 0; i < count; ++i) {
    keep(ZESendFirstCmd(writers[i + shift], plan.layers[i], print, info, layers, printed));
  }

  for (int i = 0; i < count; ++i) {
    _SENDCMD_PARAM* w = writers[i + shift];
    // A set sorts and deduplicates, so overlapping bands send each line once, in rising order.
    std::set<int> lines;
    for (const RasterBand& b : plan.bands) {
      if (b.layer != i) continue;
      for (int y = b.firstLine; y < b.firstLine + b.lines; ++y) lines.insert(y);
    }
    if (lines.empty()) {
      // A layer that printed nothing: line 0 and margins only.
      keep(ZESendLineNoCmd(w, 0));
      // Plane 6 for a white layer (colour flag 0), plane 0 otherwise; no data, left margin 0 and
      // right margin a whole plane-0 line.
      keep(ZESendRasterCmd(w, nullptr, 0, plan.layers[i].colorFlag ? 0 : 6, 0, lineBytes(plan, 0), info.binarization,
                           0));
      continue;
    }
    for (int y : lines) {
      keep(ZESendLineNoCmd(w, y));
      for (int plane = 0; plane < 10; ++plane) {
        const int n = lineBytes(plan, plane);
        std::vector<uint8_t> buffer(static_cast<std::size_t>(n), 0);
        // lo starts at n and hi at 0, so after the merge [lo, hi) runs from the leftmost band
        // start to the rightmost band end; gaps inside stay zero. Example: bands [2,5) and [8,10)
        // on n = 150 send 8 bytes with left 2 and right 140.
        int lo = n;
        int hi = 0;
        for (const RasterBand& b : plan.bands) {
          if (b.layer != i || b.plane != plane || y < b.firstLine || y >= b.firstLine + b.lines) continue;
          // Clips each band to the line's [0, n) bytes.
          const int first = std::max(0, b.firstByte);
          const int last = std::min(n, b.firstByte + b.bytes);
          for (int x = first; x < last; ++x) buffer[static_cast<std::size_t>(x)] = b.value;
          lo = std::min(lo, first);
          hi = std::max(hi, last);
        }
        // No band covers this plane on this line, so no raster command is sent for it.
        if (hi <= lo) continue;
        const uint8_t* data = buffer.data() + lo;
        int length = hi - lo;
        std::vector<uint8_t> coded;
        // -1 keeps the raw path when compression is off; a negative encoder result means the line
        // did not pack.
        int codedLength = -1;
        if (print.compressionType == 1) {
          // packBitsBound sizes the buffer for the worst case of length input bytes.
          coded.resize(packBitsBound(static_cast<std::size_t>(length)));
          codedLength = packBitsEncode(data, length, coded.data());
        }
        if (codedLength >= 0) {
          // Margins are byte counts: lo before the data, n - hi after it.
          keep(ZESendRasterCmd(w, coded.data(), codedLength, plane, lo, n - hi, info.binarization, 0));
        } else if (print.compressionType == 1) {
          // A line that does not pack goes raw, as the line sender sends it.
          keep(ZESendCompressionCmd(w, 0));
          keep(ZESendRasterCmd(w, data, length, plane, lo, n - hi, info.binarization, 0));
          // Puts compression type 1 back so later lines of the layer are packed again.
          keep(ZESendCompressionCmd(w, 1));
        } else {
          keep(ZESendRasterCmd(w, data, length, plane, lo, n - hi, info.binarization, 0));
        }
      }
    }
  }

  // Filled by sendPreviewPng; the end-job command carries it only in preview mode 2.
  uint32_t previewSize = 0;
  if (info.previewMode == 1) {
    // Mode 1 puts the preview on writer 0 before the graphics ends; mode 2 puts it after the dot
    // counts.
    keep(sendPreviewPng(writers[0], plan.previewPng.data(), plan.previewPng.size(), &previewSize));
  }
  for (int i = 0; i < count; ++i) keep(ZESendEndGraphicCmd(writers[i + shift]));
  // Starts at index 1, so writer 0 gets no temp-data call.
  for (int i = 1; i < count + shift; ++i) keep(ZESendTempFileData(writers[i]));
  // One layout head on writer 0 with the layer count, then one layout body from each layer writer.
  keep(ZESendJobLayoutCmd(writers[0], count));
  for (int i = 0; i < count; ++i) keep(ZESendJobLayoutCmd_BODY(writers[i + shift]));
  keep(ZESendDotNumCmd(writers[0], plan.counts, plan.amounts, 0));
  const PRINT_SUBMODE mode = print.subMode;
  // Special-finishing falls in both tests, so it gets both the second and the third dot-count
  // command.
  if (mode == PRINT_SUBMODE_SPECIAL || mode == PRINT_SUBMODE_FLUOR || mode == PRINT_SUBMODE_SPECIAL_FINISHING) {
    keep(ZESendDotNum2Cmd(writers[0], plan.counts, plan.amounts, mode, 0));
  }
  if (mode == PRINT_SUBMODE_FINISHING || mode == PRINT_SUBMODE_SPECIAL_FINISHING) {
    keep(ZESendDotNum3Cmd(writers[0], plan.counts, plan.amounts, mode, 0));
  }
  if (info.previewMode == 2) {
    keep(sendPreviewPng(writers[0], plan.previewPng.data(), plan.previewPng.size(), &previewSize));
  }
  keep(ZESendEndJobCmd(writers[0], count, mode, info.previewMode == 2 ? previewSize : 0));
  uint32_t size = 0;
  // The final null command is given the total of every writer's send size, cast to int.
  for (auto* w : writers) size += GetZESendSize(w);
  keep(ZESendLastNULL(writers[0], static_cast<int>(size)));
  // Writers close before the sink they share.
  for (auto* w : writers) CloseZESendCmd(w);
  CloseZESendDataParam(sink);
  // Flush and rewind before reading back; the file is read in 64 KiB chunks until fread returns 0.
  std::fflush(file);
  std::rewind(file);
  uint8_t chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.bytes.insert(out.bytes.end(), chunk, chunk + n);
  std::fclose(file);
  setJobClock(previousClock);
  return out;
}

// mkstemp replaces the XXXXXX in place, so the template must be a writable array. A failed mkstemp
// or a short write shows as a test failure through EXPECT, not as an exception. The loop repeats
// because write may write fewer bytes than asked, and it stops on 0 or -1.
TempFile::TempFile(const std::vector<uint8_t>& bytes) {
  char path[] = "/tmp/qvr7m-reader-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  path_ = path;
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(done, bytes.size());
  if (fd >= 0) close(fd);
}

TempFile::~TempFile() {
  unlink(path_.c_str());
}

// Value-initialised, so fields not set here are zero; "page" fits in jobName through strcpy.
_QVR7M_OPTION pageOption(uint8_t inkMode) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  std::strcpy(o.jobName, "page");
  o.pageSize = 4;
  o.inkMode = inkMode;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  o.choke = 2;
  return o;
}

// A missing or unreadable file gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream flushes and closes at the end of the statement; failures are not reported.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// Layer counts each 0x0050, so it is -1 before the first one; compression comes from 0x000B and
// the line number from 0x0056, and each holds until the next such command. A file that fails to
// open gives no entries.
std::vector<RasterEntry> rasterEntries(const std::string& path, bool (*codes)(int)) {
  std::vector<RasterEntry> entries;
  CZepCmd cmd;
  if (cmd.Open(path.c_str(), 0) != 0) return entries;
  int layer = -1;
  int line = 0;
  int compression = 0;
  while (cmd.Read() > 0) {
    if (cmd.mHeader.GetByte(0) != '#') continue;
    const int code = static_cast<int>(cmd.mHeader.GetWord(2));
    // The length is clamped to the payload actually read: a header claiming 100 bytes over a
    // 12-byte payload copies 12.
    const std::size_t length = std::min<std::size_t>(cmd.mHeader.GetDWord(4), cmd.mPayload.GetSize());
    if (code == 0x0050) ++layer;
    if (code == 0x000B) compression = static_cast<int>(cmd.mPayload.GetByte(0));
    if (code == 0x0056) line = static_cast<int>(cmd.mPayload.GetWord(0));
    const bool raster =
        (code >= 0x57 && code <= 0x64) || (code >= 0x93 && code <= 0x96) || (code >= 0xAB && code <= 0xAE);
    if (raster && codes != nullptr && !codes(code)) continue;
    if (raster)
      entries.push_back({codes != nullptr ? 0 : layer, line, compression, code,
                         std::vector<uint8_t>(cmd.mPayload.GetData(), cmd.mPayload.GetData() + length)});
  }
  return entries;
}

WrittenJob pipelineJob(const _QVR7M_OPTION& option, int width, int height, std::vector<uint8_t> rgb, int toFile) {
  WrittenJob job;
  ::setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 0);
  _QVR7M_OPTION o = option;
  // A rejected option returns its code with no bytes.
  if ((job.result = QVR7m_CheckOption(1, o)) != 0) return job;
  QVR7m_ModifyOption(&o);
  if (rgb.empty()) {
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // Pixel i at column x and row y gets R = 7i, G = 255 - 4x and B = 8y, each wrapped to a byte.
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
      rgb[3 * i] = static_cast<uint8_t>(i * 7);
      rgb[3 * i + 1] = static_cast<uint8_t>(255 - i % static_cast<std::size_t>(width) * 4);
      rgb[3 * i + 2] = static_cast<uint8_t>(i / static_cast<std::size_t>(width) * 8);
    }
  }
  char* buffer = nullptr;
  size_t size = 0;
  // buffer and size hold the stream's contents only after the fclose; the buffer is freed once
  // copied.
  FILE* out = open_memstream(&buffer, &size);
  SENDDATA_PARAM* sink = OpenSendDataParam(out);
  int err = 0;
  _IMG_PROCESS_PARAM* handle = OpenZEImgProcessParam(static_cast<uint32_t>(width), QVR7m_OptionToPrintInfo(o),
                                                     QVR7m_OptionToOutputInfo(toFile, o), sink, ZESendData, &err);
  if (err == 0) {
    const uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0};
    job.result = ZEImgProcess(handle, rgb.data(), header, 0, 0, 0);
    const int end = ZEEndPage(handle, 0);
    const int closed = CloseZEImgProcessParam(handle);
    // The processing error wins, then ZEEndPage's, then the close result; end and close run even
    // after a failure.
    if (job.result == 0) job.result = end != 0 ? end : closed;
  } else {
    job.result = err;
  }
  CloseZESendDataParam(sink);
  std::fclose(out);
  job.bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return job;
}

namespace craft {

// 32 bytes: the escape lead, the length byte, 'P', the time little-endian at 8, then ink flags,
// layers and total at 12 to 14.
std::vector<uint8_t> startBlock(uint8_t inkFlags, uint8_t layers, uint8_t total, uint8_t length) {
  std::vector<uint8_t> b(32, 0);
  const uint8_t head[] = {0x1B, '|', '1', '0', '@', length, 'P', 0};
  std::copy(std::begin(head), std::end(head), b.begin());
  store_le32(b.data() + 8, kJobTime);
  b[12] = inkFlags;
  b[13] = layers;
  b[14] = total;
  return b;
}

// Bytes 14 and 15 stay zero, where buildJobFile stores 32 + 152.
std::vector<uint8_t> endBlock() {
  std::vector<uint8_t> b(16, 0);
  const uint8_t head[] = {0x1B, '|', '1', '0', '$'};
  std::copy(std::begin(head), std::end(head), b.begin());
  store_le32(b.data() + 8, kJobTime);
  return b;
}

// The length field may differ from the payload, but padding follows the real payload: 5 bytes give
// 13, padded to 16.
std::vector<uint8_t> commandWithLength(uint16_t code, uint32_t length, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(8);
  c[0] = '#';
  c[1] = '#';
  store_be16(c.data() + 2, code);
  store_be32(c.data() + 4, length);
  c.insert(c.end(), payload.begin(), payload.end());
  while (c.size() % 4 != 0) c.push_back(0);
  return c;
}

std::vector<uint8_t> command(uint16_t code, const std::vector<uint8_t>& payload) {
  return commandWithLength(code, static_cast<uint32_t>(payload.size()), payload);
}

std::vector<uint8_t> platen(uint16_t widthDots, uint16_t heightDots) {
  std::vector<uint8_t> p(32, 0);
  p[0] = 1;
  store_be16(p.data() + 2, widthDots);
  store_be16(p.data() + 4, heightDots);
  return command(0x0004, p);
}

std::vector<uint8_t> graphicsStart(uint8_t colour, uint8_t whiteKind, uint16_t hDpi, uint16_t vDpi, uint8_t depth,
                                   uint8_t repeat, uint8_t direction) {
  std::vector<uint8_t> p(16, 0);
  p[0] = colour;
  p[1] = whiteKind;
  p[3] = repeat;
  p[5] = direction;
  store_be16(p.data() + 6, hDpi);
  store_be16(p.data() + 8, vDpi);
  p[13] = depth;
  return command(0x0050, p);
}

std::vector<uint8_t> graphicsEnd() {
  return command(0x0051, std::vector<uint8_t>(16, 0));
}

std::vector<uint8_t> line(uint16_t number) {
  std::vector<uint8_t> p(8, 0);
  store_be16(p.data(), number);
  return command(0x0056, p);
}

std::vector<uint8_t> compression(uint8_t type) {
  std::vector<uint8_t> p(8, 0);
  p[0] = type;
  return command(0x000B, p);
}

// Payload is left and right margins big-endian, then the data, so it is 4 + data.size() bytes
// before padding.
std::vector<uint8_t> raster(uint16_t code, uint16_t leftDots, uint16_t rightDots, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> p(4);
  store_be16(p.data(), leftDots);
  store_be16(p.data() + 2, rightDots);
  p.insert(p.end(), data.begin(), data.end());
  return command(code, p);
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

namespace {
// Channel little-endian, counts big-endian; the old form writes only the first 8 bytes.
void putDots(uint8_t* p, const Dots& d, bool old) {
  store_le32(p, d.channel);
  store_be32(p + 4, d.large);
  if (old) return;
  store_be32(p + 8, d.medium);
  store_be32(p + 12, d.small);
}
}  // namespace

std::vector<uint8_t> dotCounts(const std::vector<Dots>& records, uint32_t whiteAmount, uint32_t colourAmount,
                               uint32_t length) {
  // Only 64 selects the 8-byte stride; other lengths use 16. At most 8 records are written and any
  // beyond are dropped. Amounts are written only when the length is at least 136.
  const bool old = length == 64;
  std::vector<uint8_t> p(length, 0);
  for (std::size_t i = 0; i < records.size() && i < 8; ++i) putDots(p.data() + (old ? 8 : 16) * i, records[i], old);
  if (length >= 136) {
    store_be32(p.data() + 128, whiteAmount);
    store_be32(p.data() + 132, colourAmount);
  }
  return command(0x0053, p);
}

// Two 16-byte records at 0 and 16, then field at 32 and amount at 36, both big-endian.
std::vector<uint8_t> specialDotCounts(const Dots& first, const Dots& second, uint32_t field, uint32_t amount) {
  std::vector<uint8_t> p(40, 0);
  putDots(p.data(), first, false);
  putDots(p.data() + 16, second, false);
  store_be32(p.data() + 32, field);
  store_be32(p.data() + 36, amount);
  return command(0x00A6, p);
}

// The record fills bytes 0 to 15, bytes 16 to 63 stay zero, and the amount goes at 64.
std::vector<uint8_t> finishingDotCounts(const Dots& record, uint32_t amount) {
  std::vector<uint8_t> p(68, 0);
  putDots(p.data(), record, false);
  store_be32(p.data() + 64, amount);
  return command(0x00A7, p);
}

}  // namespace craft
}  // namespace qvr::test
