// Normalisation of a checked job option record: fields that the chosen print
// method, ink mode and resolution make meaningless are set to fixed values.
#include <algorithm>

#include "pipeline/options/option_rules.h"
#include "qvr7m_option.h"

namespace qvr {
namespace {

// Cut sheets have no platen choice; the job carries this fixed height code.
constexpr uint8_t kCutSheetPlatenHeight = 18;

void transparencyOff(_QVR7M_OPTION& o) {
  o.transparentOn = 0;
  o.transparentColor = kNoTransparentColor;
}

// Garment jobs under the normal rules: the white amount and volume come from
// the ink mode's own plan, so the user's values for them are dropped.
void normaliseGarment(_QVR7M_OPTION& o) {
  if (o.inkMode == kInkWhiteColor) {
    o.inkVolume = 10;
    o.doublePrint = 0;
  } else if (o.inkMode == kInkWhiteOnly) {
    o.whiteEnhance = 0;
    o.choke = 0;
    o.ecoMode = 0;
    o.multiplePass = 0;
    o.inkVolume = 10;
    o.doublePrint = 0;
  } else {
    o.whiteEnhance = 0;
    o.choke = 0;
    o.ecoMode = 0;
    transparencyOff(o);
  }
}

// Cut sheets, rolls and relaxed garment jobs: no finishing, no enhance, and
// for media without a platen a fixed sheet set-up.
void normaliseOther(_QVR7M_OPTION& o) {
  o.finishing = 0;
  o.whiteEnhance = 0;
  if (o.inkMode != kInkWhiteColor) {
    o.choke = 0;
    o.ecoMode = 0;
  }
  if (o.printMethod != kMethodGarment) {
    if (!isFullResolution(o.resolution)) o.resolution = kResolution1212;
    o.doublePrint = 0;
    o.pause = 0;
    o.divide = 0;
    o.materialBlack = 0;
    o.platenHeightGiven = 1;
    o.platenHeight = kCutSheetPlatenHeight;
  }
  if (!usesWhite(o)) transparencyOff(o);
}

// Normalises the record in place; the caller owns it.
void normalise(_QVR7M_OPTION& o) {
  if (isGarmentNormal(o)) {
    normaliseGarment(o);
  } else {
    normaliseOther(o);
  }
  // Only 1212 and 12HQ print in the pass structure these features change.
  if (!isFullResolution(o.resolution)) {
    o.divide = 0;
    o.pause = 0;
    o.multiplePass = 0;
    o.uniDirection = 0;
    o.doublePrint = 0;
  }
  o.antiBlur = std::min(o.antiBlur, o.whiteEnhance);
}

}  // namespace
}  // namespace qvr

// Normalises the dependent fields of a checked record in place; the caller
// owns the record. A null pointer is ignored.
extern "C" void QVR7m_ModifyOption(_QVR7M_OPTION* option) {
  if (option) qvr::normalise(*option);
}
