// Whiteness and print-time estimates of a job, from its option record alone.
// They feed the output parameters and the dialog's estimate display.
#include <algorithm>
#include <cstdint>

#include "pipeline/options/option_rules.h"
#include "qvr7m_option.h"

namespace qvr {
namespace {

constexpr int kHighlightCount = 14;  // highlight and pass index 0..13

// Garment white passes by resolution and pass index (highlight plus the
// white enhance in whole steps).
// clang-format off
constexpr int kGarmentPasses[kResolutionCount][kHighlightCount] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},  // 0606
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},  // 1212
    {3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},  // 1209
    {2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8},  // 1206
    {4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 8, 8, 8, 8},  // 12HQ
};
// clang-format on
// Relaxed garment jobs and colour planes print a fixed number of passes per
// resolution.
constexpr int kFlatPasses[kResolutionCount] = {2, 4, 3, 2, 4};

// SetupMode bit that raises the 12HQ speed factor from 14 to 15.
constexpr int kSetupFast12HQ = 0x4;

// Returns the whiteness table entry of a highlight, 0 outside the table.
int whitenessBase(const _QVR7M_OPTION& o) {
  const int h = o.highlight;
  if (h == 0 || h >= kHighlightCount) return 0;
  return isGarmentNormal(o) ? 150 + 50 * h : 25 * (h + 1);
}

int whiteness(const _QVR7M_OPTION& o) {
  if (!usesWhite(o)) return 0;
  int w = whitenessBase(o);
  if (o.inkMode != kInkWhiteColor) return w;
  if (isGarmentNormal(o)) return w + 25 * o.whiteEnhance;
  // The other media weigh a half step of enhance at 12.5, rounded half up.
  return static_cast<int>(w + o.whiteEnhance * 12.5 + 0.5);
}

// Returns the colour passes at a resolution, 0 outside the table.
int colorPasses(uint8_t resolution) {
  return resolution < kResolutionCount ? kFlatPasses[resolution] : 0;
}

// Returns the white passes of a garment job with white ink; a pass index or
// resolution outside the tables gives 0.
int whitePasses(const _QVR7M_OPTION& o) {
  const int enhanceSteps = o.inkMode == kInkWhiteColor ? (o.whiteEnhance + 1) / 2 : 0;
  const int k = o.divide ? 0 : o.highlight + enhanceSteps;
  if (o.resolution >= kResolutionCount || k >= kHighlightCount) return 0;
  return relaxedRules(o) ? kFlatPasses[o.resolution] : kGarmentPasses[o.resolution][k];
}

// Returns the extra passes of the finishing fluid.
int finishingPasses(const _QVR7M_OPTION& o) {
  if (o.finishing == 0) return 0;
  return (o.finishing == 3 && usesWhite(o)) ? 2 : 1;
}

int printTime(const _QVR7M_OPTION& o) {
  if (!isGarment(o)) {
    if (o.multiplePass) return 16;
    return o.resolution == kResolution12HQ ? 8 : 4;
  }
  const int c = colorPasses(o.resolution) * (o.multiplePass ? 2 : 1);
  const int f = finishingPasses(o);
  // The white pass table is read only for jobs that print white.
  if (!usesWhite(o)) return c + f;
  int w = whitePasses(o);
  if (relaxedRules(o) && o.multiplePass && o.inkMode == kInkWhiteOnly) w *= 2;
  if (o.inkMode == kInkWhiteOnly) return (o.divide ? 2 * w : w) + f;
  const int split = (o.divide ? 1 : 0) + (o.pause ? 1 : 0);
  if (split == 0) return std::max(w, c) + f;
  if (split == 1) return w + c + f;
  return c + 2 * w + f;
}

int printTimeDisp(const _QVR7M_OPTION& o) {
  const int setup = modelSetupMode();
  const int f = finishingPasses(o);
  const int t = printTime(o) - f;
  int factor = 10;
  if (!isGarment(o)) {
    if (o.resolution == kResolution1212 && !o.multiplePass) factor = 15;
  } else if (o.resolution == kResolution12HQ) {
    factor = (setup & kSetupFast12HQ) ? 15 : 14;
  }
  // 25 per pass: four passes read as 100.
  const int32_t b = 25 * t;
  const int32_t v = o.multiplePass ? 200 + (b - 200) * factor / 10 : b * factor / 10;
  const int32_t result = v + 25 * f;
  return o.uniDirection ? 2 * result : result;
}

}  // namespace
}  // namespace qvr

// Returns the whiteness of the job, 0 without white ink. Reads the record
// only; never throws.
extern "C" int QVR7m_GetWhiteness(_QVR7M_OPTION option) {
  return qvr::whiteness(option);
}

// Returns the number of passes over the platen. Reads the record only;
// never throws.
extern "C" int QVR7m_GetPrintTime(_QVR7M_OPTION option) {
  return qvr::printTime(option);
}

// Returns the print time relative to a four-pass job in hundredths. Reads the
// record and the model's SetupMode; never throws.
extern "C" int QVR7m_GetPrintTimeDisp(_QVR7M_OPTION option) {
  return qvr::printTimeDisp(option);
}
