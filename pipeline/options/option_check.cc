// Validity check of the job option record: the rules every opener applies
// before a job reaches the pipeline, first failing rule wins.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pipeline/options/option_rules.h"
#include "qvr7m_option.h"

namespace qvr {
namespace {

// SetupMode bits of the model's property list that widen the check.
constexpr int kSetupAllow0606 = 0x1;
constexpr int kSetupAllowMinWhite0 = 0x2;

// Header of a trans file as its writer starts it.
constexpr uint8_t kTransMagic[8] = {0x23, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08};
constexpr std::size_t kTransHeaderRead = 16;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Returns the highest highlight (white amount level) a job may ask for at its
// resolution; the caller has bounded the resolution to 0..4.
int maxHighlight(const _QVR7M_OPTION& o) {
  static constexpr int kGarment[kResolutionCount] = {1, 9, 3, 1, 5};
  static constexpr int kOther[kResolutionCount] = {13, 13, 11, 7, 13};
  if (!isGarmentNormal(o)) return kOther[o.resolution];
  if (o.resolution == kResolution1212 && o.divide) return 13;
  return kGarment[o.resolution];
}

// Returns the largest white enhance (half steps) the highlight leaves room for.
int maxWhiteEnhance(const _QVR7M_OPTION& o) {
  const int m = (o.divide || relaxedRules(o)) ? 13 : 9;
  if (o.highlight > m) return 24;
  return std::min(2 * (m - o.highlight), 24);
}

bool balanceOutOfRange(int32_t b) {
  return b < -5 || b > 5;
}

// Returns 0 or the code of the first failing trans-file rule (rows 28..32).
int checkTransFile(const _QVR7M_OPTION& o) {
  const auto path = fieldText(o.transPath);
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return -1128;
  uint8_t header[kTransHeaderRead] = {};
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return -1129;
  if (std::memcmp(header, kTransMagic, sizeof kTransMagic) != 0) return -1130;
  if (header[10] != o.resolution) return -1131;
  if (header[11] != o.pageSize) return -1132;
  return 0;
}

// Returns true when the output path names an existing directory. The field
// may be filled to its end without a NUL.
bool outputPathIsDirectory(const _QVR7M_OPTION& o) {
  const auto path = fieldText(o.outputPath);
  if (path.empty()) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns 0 or the first failing rule's code; reads SetupMode once per call.
// Reads the record only (and the trans file it names, closed before return).
int checkOption(int relax, const _QVR7M_OPTION& o) noexcept {
  const int setup = modelSetupMode();
  const bool garment = isGarment(o);
  const bool white = usesWhite(o);
  const bool whiteColor = o.inkMode == kInkWhiteColor;

  if (outputPathIsDirectory(o)) return -1101;
  if (o.copies < 1 || o.copies > 999) return -1102;
  if (o.printMethod != kMethodGarment && o.printMethod != kMethodCutSheet) return -1148;
  if (o.pageSize < 1 || o.pageSize > 6) return -1105;
  if (garment && o.platenHeightGiven && o.platenHeight > 7) return -1139;
  if (garment ? o.inkMode > kInkBlackOnly : !white) return -1106;
  if (garment) {
    if (o.resolution == kResolution0606 && !relax && !(setup & kSetupAllow0606)) return -1107;
    if (o.resolution > (white ? 4 : 3)) return -1107;
  } else if (!isFullResolution(o.resolution)) {
    return -1107;
  }
  // Garment white jobs get full ink volume and no double print from the
  // normalisation, so their values are not held against them here.
  const bool garmentWhite = isGarmentNormal(o) && white;
  if (!garmentWhite && (o.inkVolume < 1 || o.inkVolume > 10)) return -1110;
  if ((!white || relaxedRules(o)) && o.doublePrint >= 4) return -1111;
  if (white && (o.highlight == 0 || o.highlight > maxHighlight(o))) return -1108;
  if (white && (o.mask < 1 || o.mask > 5)) return -1109;
  if (whiteColor && o.pause && o.pauseSpan > 60) return -1135;
  if (white && o.divide && o.divideSpan > 60) return -1137;
  if (white && o.transparentOn && o.tolerance > 50) return -1116;
  if (whiteColor && o.minWhite == 0 && !relax && !(setup & kSetupAllowMinWhite0)) return -1117;
  if (o.minWhite > (garment ? 6 : 2)) return -1117;
  if (whiteColor) {
    const int low = wideChoke(o) ? 4 : 0;
    if (o.choke < low || o.choke > low + 10) return -1118;
  }
  if (o.saturation > 40) return -1120;
  if (o.brightness > 40) return -1121;
  if (o.contrast > 40) return -1122;
  const bool color = usesColor(o);
  if (color && balanceOutOfRange(o.cyanBalance)) return -1123;
  if (color && balanceOutOfRange(o.magentaBalance)) return -1124;
  if (color && balanceOutOfRange(o.yellowBalance)) return -1125;
  const bool black = color || o.inkMode == kInkBlackOnly;
  if (black && balanceOutOfRange(o.blackBalance)) return -1133;
  if (whiteColor && o.whiteEnhance > maxWhiteEnhance(o)) return -1147;
  if (whiteColor && o.antiBlur > std::min<int>(o.whiteEnhance, 3)) return -1149;
  if (o.finishing > 3) return -1150;
  if (o.transMode > 2) return -1127;
  if (o.transMode == 2) return checkTransFile(o);
  return 0;
}

}  // namespace
}  // namespace qvr

// Returns 0 when the record is acceptable, else the first failing check's code.
// The record is the caller's copy; nothing is kept. Never throws: the check
// allocates nothing and its one outside call is guarded.
extern "C" int QVR7m_CheckOption(int relax, _QVR7M_OPTION option) {
  return qvr::checkOption(relax, option);
}
