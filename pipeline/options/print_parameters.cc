// The print and output parameter records the pipeline is opened with, built
// from a checked and normalised job option record.
#include "pipeline/options/print_parameters.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "pipeline/options/environment.h"
#include "pipeline/options/option_rules.h"
#include "platform/byte_order.h"
#include "qvr7m_option.h"

// Row 4's name is spelled with spaces in the job data, unlike its PPD choice.
const PlatenRow PlatenTbl[kPlatenCount] = {
    {"16x21", 9600, 12600, -600, -591},   {"16x18", 9600, 10800, -600, -600}, {"14x16", 8400, 9600, 0, 0},
    {"10x12", 6000, 7200, 1200, 1200},    {"7 x 8", 4200, 4800, 2100, 1800},  {"24x24", 14400, 14400, -3000, -1169},
    {"18x22", 10800, 13200, -1200, -694},
};

namespace qvr {
namespace {

constexpr uint32_t kCompressionThreshold = 99;
constexpr uint32_t kMediaGarment = 0;
constexpr uint32_t kMediaOther = 2;
constexpr int32_t kInitialInkLimit = 180;
constexpr uint32_t kAntiBlurEllipse = 100;
constexpr uint8_t kDefaultOrigin = 4;
constexpr uint8_t kFilterOrigin = 3;
constexpr uint32_t kOwnVersion = 0xFFFFFFFF;

// Environment record: origin code at 0, three version words from 4.
constexpr std::size_t kEnvOrigin = 0;
constexpr std::size_t kEnvVersionWords = 4;

// Resolution codes (RESOLUTION) by resolution index: 0 = 600 dpi,
// 3 = 1200 dpi, 4 = 900 dpi.
constexpr uint32_t kHorizontalCode[kResolutionCount] = {0, 3, 3, 3, 3};
constexpr uint32_t kVerticalCode[kResolutionCount] = {0, 3, 4, 0, 3};

// Mask percent by mask level 0..5; level 0 (no white ink) keeps 20.
constexpr uint32_t kMaskPercent[6] = {20, 0, 10, 20, 30, 40};

PRINT_INFO printInfo(const _QVR7M_OPTION& o) {
  PRINT_INFO info{};
  info.inkMode = o.inkMode;
  info.subMode = o.finishing != 0 ? PRINT_SUBMODE_FINISHING : PRINT_SUBMODE_NONE;
  // A page size outside the table leaves the platen zero rather than reading
  // past it.
  if (o.pageSize < kPlatenCount) {
    const PlatenRow& row = PlatenTbl[o.pageSize];
    std::memcpy(info.platenName, row.name, sizeof info.platenName);
    info.platenWidth = row.width;
    info.platenHeight = row.height;
    info.platenX = row.x;
    info.platenY = row.y;
  }
  info.platenHeightGiven = o.platenHeightGiven;
  info.platenHeightValue = o.platenHeight;
  info.compressionType = COMPRESSION_PACKBITS;
  info.compressionThreshold = kCompressionThreshold;
  info.copies = o.copies;
  copyField(info.jobName, o.jobName);
  info.headFastMove = 1;
  info.uniDirection = o.uniDirection;
  info.whiteKey = 1;
  info.materialBlack = o.materialBlack;
  info.multiplePass = o.multiplePass;
  info.doublePrint = o.doublePrint;
  info.finishingLevel = o.finishing;
  info.mediaKind = isGarment(o) ? kMediaGarment : kMediaOther;
  return info;
}

// Returns the pass mode of the white generation: 4 when the white prints in
// passes of its own, 2 when it shares passes with the colour.
uint32_t passMode(const _QVR7M_OPTION& o) {
  if (!usesWhite(o)) return 2;
  if (!o.multiplePass || o.pause) return 4;
  if (!o.divide) return 2;
  return isFullResolution(o.resolution) ? 4 : 2;
}

void fillWhite(WHITEDATA_TYPE& w, const _QVR7M_OPTION& o) {
  w.whiteUsed = usesWhite(o);
  w.whiteCommand = 1;
  if (o.inkMode == kInkWhiteColor) {
    w.whiteIn = o.materialBlack ? WHITE_IN_MATERIAL_BLACK : WHITE_IN_UNDER_COLOR;
  } else {
    w.whiteIn = WHITE_IN_WHITE_ONLY;
  }
  w.chokeX = o.choke;
  w.chokeY = o.choke;
  w.chokeWindow = 1;
  w.maskPercent = o.mask < std::size(kMaskPercent) ? kMaskPercent[o.mask] : 0;
  w.maskLevel = o.mask;
  w.passCount = static_cast<uint32_t>(QVR7m_GetPrintTime(o));
  w.highlight = o.highlight;
  w.whiteness = static_cast<uint32_t>(QVR7m_GetWhiteness(o));
  w.minWhiteOption = o.minWhite;
  w.passMode = passMode(o);
  w.whiteCorrection = 1;
  w.eco = o.ecoMode;
  w.printMethodFlag = !isGarment(o);
  w.whiteEnhance = o.whiteEnhance;
  w.antiBlur = o.antiBlur;
  w.antiBlurX = o.antiBlur ? kAntiBlurEllipse : 0;
  w.antiBlurY = w.antiBlurX;
  // The white under the anti-blur edge: the enhance that is left once the
  // anti-blur has taken its share (never below 0 for an unchecked record).
  _QVR7M_OPTION edge = o;
  const int left = std::min<int>(o.whiteEnhance, 3) - o.antiBlur;
  edge.whiteEnhance = static_cast<uint8_t>(std::max(left, 0));
  w.secondWhiteness = static_cast<uint32_t>(QVR7m_GetWhiteness(edge));
}

// Fills the 76-byte environment record: origin and version words by the
// job's origin, then the system data and the versions the words stand for.
void fillEnvironment(uint8_t (&env)[76], const _QVR7M_OPTION& o) {
  std::memset(env, 0, sizeof env);
  const uint8_t given = static_cast<uint8_t>(o.reserved1 & QVR7M_RESERVED1_ORIGIN_MASK);
  const uint8_t origin = given != 0 ? given : kDefaultOrigin;
  env[kEnvOrigin] = origin;
  uint32_t words[3] = {};
  if (origin == kFilterOrigin) {
    // Print-system jobs: the filter is both the program and the driver.
    words[0] = kOwnVersion;
    words[2] = o.reserved2;
  } else {
    words[0] = o.reserved2;
    words[1] = kOwnVersion;
  }
  for (int i = 0; i < 3; ++i) store_raw(env + kEnvVersionWords + 4 * i, words[i]);
  try {
    QVR_SUB_OptionToEnvironData(env, QVR7M_MODEL_BIT);
  } catch (...) {
    // The system data are informative; the job goes on with what is there.
  }
}

OUTPUT_INFO outputInfo(int toFile, const _QVR7M_OPTION& o) {
  OUTPUT_INFO info{};
  if (o.resolution < kResolutionCount) {
    info.resolution.horizontal = kHorizontalCode[o.resolution];
    info.resolution.vertical = kVerticalCode[o.resolution];
  }
  info.highQuality = o.resolution == kResolution12HQ;
  info.previewMode = toFile ? 1 : 2;
  if (o.transMode == 1) info.previewMode = 0;
  info.autoSetting = 1;
  fillWhite(info.white, o);
  info.transparentOn = o.transparentOn;
  info.transparentColor = o.transparentColor;
  info.tolerance = o.tolerance + 1u;
  info.saturation = o.saturation;
  info.brightness = o.brightness;
  info.contrast = o.contrast;
  info.pause = o.pause;
  info.pauseSpan = o.pauseSpan;
  info.divide = o.divide;
  info.divideSpan = o.divideSpan;
  info.balance[0] = o.cyanBalance;
  info.balance[1] = o.magentaBalance;
  info.balance[2] = o.yellowBalance;
  info.balance[3] = o.blackBalance;
  // An unchecked volume above full would wrap; it reduces nothing instead.
  info.inkReduction = o.inkVolume <= 10 ? 10u - o.inkVolume : 0u;
  info.inkLimit = kInitialInkLimit;
  info.flag988 = 1;
  info.transMode = o.transMode;
  copyField(info.transPath, o.transPath);
  fillEnvironment(info.environment, o);
  return info;
}

}  // namespace
}  // namespace qvr

// Returns the page and job description of a checked, normalised record.
// Everything is by value; never throws.
extern "C" PRINT_INFO QVR7m_OptionToPrintInfo(_QVR7M_OPTION option) {
  return qvr::printInfo(option);
}

// Returns the processing parameters of a checked, normalised record; toFile
// is non-zero when the job data go to a file. Everything is by value.
extern "C" OUTPUT_INFO QVR7m_OptionToOutputInfo(int toFile, _QVR7M_OPTION option) {
  return qvr::outputInfo(toFile, option);
}
