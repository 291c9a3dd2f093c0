// Job files for the reader's tests: real jobs written through the job stream
// writer and the sink from a small page description, and crafted byte
// streams for damaged jobs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/base/layer_info.h"
#include "qvr7m_option.h"

namespace qvr::test {

// A rectangle of one constant raster byte in one plane of one layer: lines
// [firstLine, firstLine + lines), raster bytes [firstByte, firstByte + bytes).
struct RasterBand {
  int layer = 0;
  int plane = 0;  // the writer's plane index: 0 K, 1 Y, 2 C, 3 M, 4/5 special, 6/7 white, 8/9 finishing
  int firstLine = 0;
  int lines = 1;
  int firstByte = 0;
  int bytes = 1;
  uint8_t value = 0xFF;
};

struct JobPlan {
  std::vector<LAYER_INFO> layers;
  PRINT_INFO print{};
  OUTPUT_INFO output{};
  std::vector<RasterBand> bands;
  int8_t checksumMode = 0;
  std::vector<uint8_t> previewPng;  // preview modes 1 and 2
  uint32_t counts[30] = {};
  float amounts[10] = {};
};

// Returns a job plan on a platen of widthInches x heightInches (600-dpi dots
// in the job) with the given ink mode (0 colour, 1 white, 2 white and colour,
// 3 black only): one colour layer, or white, white twice and colour for ink
// mode 2, or one white layer for ink mode 1. 600 x 600 dpi, 1-bit dots, raw
// raster lines, every setting a distinct value.
JobPlan makePlan(int inkMode, int widthInches = 2, int heightInches = 2);

// Returns a white, colour or white-and-colour layer description.
LAYER_INFO layerInfo(uint8_t colour, int32_t white1, int32_t white2 = -1, int32_t whiteMode = 0, int32_t repeat = 1);

// Bytes of one raster line of a plan's planes (600-dpi dots at the plan's
// horizontal resolution, by dot depth).
int lineBytes(const JobPlan& plan, int plane);

struct WrittenJob {
  int result = 0;  // first failure of the writer, else 0
  std::vector<uint8_t> bytes;
};

// Writes the plan in the order the image-process driver uses, with a fixed
// job time.
WrittenJob writeJob(const JobPlan& plan);

// Runs a page of width x height pixels (RGB, rows top-down; a made-up
// gradient when rgb is empty) through the image pipeline with a checked and
// normalised option record, on the generated driver folder. toFile: the
// output information's file flag.
WrittenJob pipelineJob(const _QVR7M_OPTION& option, int width, int height, std::vector<uint8_t> rgb = {},
                       int toFile = 1);

// A garment job on the 7 x 8 inch platen at 1212 with the ink mode, the
// settings every printing test starts from (highlight 5, mask 3, minimum
// white 1, choke 2).
_QVR7M_OPTION pageOption(uint8_t inkMode);

// Whole files, for the job-file tools' tests.
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool fileExists(const std::string& path);

// A raster command as a reader decodes it: its layer, line number,
// compression type in force, plane code and payload bytes.
struct RasterEntry {
  int layer;
  int line;
  int compression;
  int code;
  std::vector<uint8_t> payload;
  auto operator<=>(const RasterEntry&) const = default;
};
// Every raster command of a job file in file order; with a code filter, only
// those codes, their layer set to 0 (a transform renumbers layers).
std::vector<RasterEntry> rasterEntries(const std::string& path, bool (*codes)(int) = nullptr);

// The fixed job time of written jobs.
inline constexpr uint32_t kJobTime = 1700000000u;

// A temporary file holding bytes, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Crafted streams: pieces of a job in the job format, for damaged files.
namespace craft {
std::vector<uint8_t> startBlock(uint8_t inkFlags = 0x10, uint8_t layers = 1, uint8_t total = 1, uint8_t length = 12);
std::vector<uint8_t> endBlock();
std::vector<uint8_t> command(uint16_t code, const std::vector<uint8_t>& payload);
// The command frame with a length that differs from the payload it carries.
std::vector<uint8_t> commandWithLength(uint16_t code, uint32_t length, const std::vector<uint8_t>& payload);
std::vector<uint8_t> platen(uint16_t widthDots, uint16_t heightDots);
std::vector<uint8_t> graphicsStart(uint8_t colour, uint8_t whiteKind, uint16_t hDpi = 600, uint16_t vDpi = 600,
                                   uint8_t depth = 0, uint8_t repeat = 1, uint8_t direction = 0);
std::vector<uint8_t> graphicsEnd();
std::vector<uint8_t> line(uint16_t number);
std::vector<uint8_t> compression(uint8_t type);
// A raster command of a plane code with margins in dots and its coded data.
std::vector<uint8_t> raster(uint16_t code, uint16_t leftDots, uint16_t rightDots, const std::vector<uint8_t>& data);
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts);

// One dot-count record: channel (host order) and large, medium, small counts.
struct Dots {
  uint32_t channel;
  uint32_t large, medium, small;
};
// 0x0053 in its 136-byte form (records at 16 x i, amounts at 128 and 132),
// its 128-byte form (no amounts) or its old 64-byte form (8-byte records
// with the large count only).
std::vector<uint8_t> dotCounts(const std::vector<Dots>& records, uint32_t whiteAmount, uint32_t colourAmount,
                               uint32_t length = 136);
// 0x00A6: two records, special field and amount.
std::vector<uint8_t> specialDotCounts(const Dots& first, const Dots& second, uint32_t field, uint32_t amount);
// 0x00A7: the finishing-fluid record and amount.
std::vector<uint8_t> finishingDotCounts(const Dots& record, uint32_t amount);
}  // namespace craft

}  // namespace qvr::test
