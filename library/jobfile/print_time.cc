// Print-time estimate of a job file (CPrintTime) and its export QVPrintTime.
#include "library/jobfile/print_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "pipeline/jobdata/job_format.h"
#include "qvr7m_job_file.h"

namespace {

namespace jf = qvr::jobformat;

// -1 is for an output not written or an exception, -101 for a path that isn't an openable regular
// file, and -201 for a header that ends early.
constexpr int kOutputFailed = -1;
constexpr int kNotOpened = -101;
constexpr int kHeaderCut = -201;

// Seconds of one scan across a platen of that width.
double scanSeconds(int widthInches) {
  // Scan time is the width / 16.65 plus 0.6 s: a 64-inch platen gives about 4.44 s per scan.
  return widthInches / 16.65 + 0.15 + 0.15 + 0.3;
}

// A sharp command has an 8-byte header with '#' first and the command code as the word at offset
// 2.
bool isSharp(const CZepCmd& cmd, uint16_t code) {
  return cmd.mHeader.GetSize() == 8 && cmd.mHeader.GetByte(0) == '#' && cmd.mHeader.GetWord(2) == code;
}

}  // namespace

int CPrintTime::Open(const char* path) {
  struct stat st;
  // stat comes first so that a directory, which would read as an empty file, or any other
  // non-regular path gives -101.
  if (path == nullptr || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kNotOpened;
  return CZepCmd::Open(path, 0);
}

// Only these commands' payloads are loaded; the reader steps over all others.
bool CPrintTime::payloadWanted(uint16_t code) const {
  return code == jf::kCmdPlaten || code == jf::kCmdDriverSettings2 || code == jf::kCmdGraphicsStart ||
         code == jf::kCmdLine;
}

int CPrintTime::ProcessHeader(int* layers, int* widthInches, int* pauseFlag) {
  *layers = 0;
  *widthInches = 0;
  *pauseFlag = 0;
  for (;;) {
    const int n = ReadCommand();
    if (n < 0) return n;
    if (n == 0) return kHeaderCut;
    // An escape command with '@' in header byte 4 carries the layer count in payload byte 8. The
    // platen word is divided by 600 and truncated: 7200 and 7799 both give 12. A repeated command
    // overwrites the earlier value.
    if (mHeader.GetByte(0) == 0x1B && mHeader.GetByte(4) == '@') {
      *layers = static_cast<int>(mPayload.GetByte(8));
    } else if (isSharp(*this, jf::kCmdPlaten)) {
      *widthInches = static_cast<int>(mPayload.GetWord(2) / 600);
    } else if (isSharp(*this, jf::kCmdDriverSettings2)) {
      *pauseFlag = static_cast<int>(mPayload.GetByte(2));
    } else if (isSharp(*this, jf::kCmdHeadMoveMode)) {
      return 0;
    }
  }
}

int CPrintTime::ProcessGraphic_One(_PRINT_TIME_LAYER* layer) {
  *layer = _PRINT_TIME_LAYER{};
  // anyLine marks that lowest and highest hold real line numbers; a block with no lines keeps
  // lines = 2.
  bool anyLine = false;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  for (;;) {
    const int n = ReadCommand();
    if (n < 0) return n;
    // If the file ends inside the block, lines is forced to 2 and 1 is returned; ProcessGraphic
    // still times it as a layer.
    if (n == 0) {
      layer->lines = 2;
      return 1;
    }
    if (isSharp(*this, jf::kCmdGraphicsStart)) {
      layer->colour = static_cast<uint8_t>(mPayload.GetByte(0));
      layer->whiteKind = static_cast<uint8_t>(mPayload.GetByte(1));
      layer->whitePlan = layer->whiteKind != 0 ? static_cast<uint8_t>(mPayload.GetByte(2)) : 0;
      layer->repeat = static_cast<uint8_t>(mPayload.GetByte(3));
      layer->verticalDpi = static_cast<uint16_t>(mPayload.GetWord(8));
      layer->pass = static_cast<uint8_t>(mPayload.GetByte(10));
      layer->pause = mPayload.GetByte(11) != 0 ? static_cast<uint8_t>(mPayload.GetByte(12)) : 0;
    } else if (isSharp(*this, jf::kCmdLine)) {
      const uint32_t line = mPayload.GetWord(0);
      // Lines may come in any order: 10, 4 and 7 give lines = 10 - 4 + 1 = 7.
      lowest = anyLine ? std::min(lowest, line) : line;
      highest = anyLine ? std::max(highest, line) : line;
      anyLine = true;
    } else if (isSharp(*this, jf::kCmdGraphicsEnd)) {
      layer->lines = anyLine ? highest - lowest + 1 : 2;
      return 0;
    }
  }
}

uint32_t CPrintTime::ProcessGraphic_CalcScan(const _PRINT_TIME_LAYER& layer, int pauseFlag) {
  const uint64_t l = layer.lines;
  const uint16_t y = layer.verticalDpi;
  const bool both = layer.colour != 0 && layer.whiteKind != 0;
  // Passes of the head over the layer's length: a colour-and-white layer
  // under a threshold prints its two inks one after the other.
  uint64_t adjusted;
  bool simple = true;
  // Example: colour and white at 900 dpi with l = 1000 is below both thresholds, so adjusted = 2 ×
  // 1000 + 2520 = 4520.
  if (both && y == 900 && l < 5140) {
    adjusted = l < 3880 ? 2 * l + 2520 : 2 * l + 1260;
    simple = false;
  } else if (both && y == 900) {
    adjusted = l + 5139;
  } else if (both && y == 1200 && l < 6853) {
    adjusted = l < 5173 ? 2 * l + 3360 : 2 * l + 1680;
    simple = false;
  } else if (both && y == 1200) {
    adjusted = l + 6852;
  } else if (both && l < 3427) {
    adjusted = l < 2587 ? 2 * l + 1680 : 2 * l + 840;
    simple = false;
  } else if (both) {
    adjusted = l + 3426;
  } else {
    adjusted = l + (y == 900 ? 1260 : y == 1200 ? 1680 : 840);
  }
  // k is 1 only for a colour layer with the pass byte set; it doubles the scans at the end.
  const unsigned k = layer.colour != 0 && layer.pass != 0 ? 1 : 0;
  uint64_t band;
  if (layer.whiteKind == 0 || k == 1) {
    band = k == 1 ? 336 : 420;
  } else {
    switch (layer.whitePlan) {
      case 8:
      case 11:
        band = 288;
        break;
      case 9:
      case 12:
        band = 240;
        break;
      default:
        band = 336;
        break;
    }
  }
  // Rounds up: 4520 with band 336 gives 14, because 13 × 336 = 4368 falls short.
  uint64_t n = (adjusted + band - 1) / band;
  // Only the non-split cases get these extra scans. A colour-only layer at 1200 dpi with l = 1000
  // gives ceil(2680 / 420) = 7, plus 2 without pause, for 9.
  if (simple) {
    if (y == 1200)
      n += pauseFlag != 0 ? 3 : 2;
    else
      n += pauseFlag != 0 ? 2 : 1;
  }
  // Scans are doubled by k and multiplied by repeat, so a repeat of 0 gives 0. The result is
  // clamped to UINT32_MAX.
  return static_cast<uint32_t>(std::min<uint64_t>((n << k) * layer.repeat, UINT32_MAX));
}

// Each layer adds its pause or the previous layer's time, whichever is larger; the last layer's
// time is added at the end. Example: times 10 and 20 with pauses 0 and 5 give 0 + 10 + 20.
int CPrintTime::ProcessGraphic(int layers, int widthInches, int pauseFlag, uint32_t* seconds) {
  const double perScan = scanSeconds(widthInches);
  double waits = 0;     // sum of max(pause, previous layer's time)
  double previous = 0;  // time of the last layer read
  int result = 0;
  for (int i = 0; i < layers; ++i) {
    _PRINT_TIME_LAYER layer;
    const int r = ProcessGraphic_One(&layer);
    if (r < 0) {
      result = r;
      break;
    }
    const double t = ProcessGraphic_CalcScan(layer, pauseFlag) * perScan;
    waits += std::max<double>(layer.pause, previous);
    previous = t;
  }
  // The 0.5 rounds to the nearest second. On a failure, previous is the last layer fully read.
  const double total = waits + previous + 0.5;
  *seconds = layers == 0 ? 0 : static_cast<uint32_t>(std::min(total, 4294967295.0));
  return result;
}

int CPrintTime::Process(uint32_t* seconds) {
  uint32_t unused = 0;
  if (seconds == nullptr) seconds = &unused;
  *seconds = 0;
  int layers = 0;
  int width = 0;
  int pause = 0;
  const int r = ProcessHeader(&layers, &width, &pause);
  if (r < 0) return r;
  const int g = ProcessGraphic(layers, width, pause, seconds);
  if (g < 0) return g;
  return ProcessFooter();
}

// Open failure returns -101 without Close. A reader code is returned as it is, and the estimate is
// written in decimal.
extern "C" int QVPrintTime(const char* jobPath, const char* outputPath) {
  try {
    CPrintTime estimator;
    if (estimator.Open(jobPath) != 0) return -101;
    uint32_t seconds = 0;
    const int r = estimator.Process(&seconds);
    estimator.Close();
    if (r < 0) return r;
    // The output path is checked only after the whole file has been read.
    if (outputPath == nullptr) return kOutputFailed;
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(seconds));
    // An empty output path writes to stdout.
    if (outputPath[0] == '\0') {
      if (std::fwrite(text, 1, static_cast<std::size_t>(n), stdout) != static_cast<std::size_t>(n))
        return kOutputFailed;
      std::fflush(stdout);
      return 0;
    }
    FILE* out = std::fopen(outputPath, "wb");
    if (out == nullptr) return kOutputFailed;
    const bool written = std::fwrite(text, 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
    if (std::fclose(out) != 0 || !written) return kOutputFailed;
    return 0;
  } catch (...) {
    return kOutputFailed;
  }
}
