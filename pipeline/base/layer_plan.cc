// Layer plan selection at image-process open.
#include "pipeline/base/layer_plan.h"

#include <cstddef>
#include <iterator>

#include "pipeline/base/layer_table.h"

namespace qvr {
namespace {

// Factors for white steps 0 to 4: a single white pass laid down heavier.
constexpr float kWhiteStepFactor[] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};

// Minimum white of the job by its option value: cut sheets and roll film
// (print method flag) use the lower range. The last entry is no minimum.
constexpr uint32_t kMinWhiteOther[] = {50, 100, 150, 0};
constexpr uint32_t kMinWhiteGarment[] = {100, 150, 200, 250, 300, 350, 400, 0};

constexpr int32_t kWhiteScale = 65280;

bool hasColour(uint32_t inkMode) {
  return inkMode != 1 && inkMode != 4;
}

bool isFinishing(PRINT_SUBMODE mode) {
  return mode == PRINT_SUBMODE_FINISHING || mode == PRINT_SUBMODE_SPECIAL_FINISHING;
}

template <std::size_t N>
uint32_t lookupMinWhite(const uint32_t (&table)[N], uint32_t option) {
  // Values past the table would come only from a record the checks did not
  // see; they get the table's "no minimum" entry instead of a stray read.
  return option < N ? table[option] : table[N - 1];
}

uint32_t scaleWhite(uint64_t value, int32_t maximum) {
  return static_cast<uint32_t>(value * kWhiteScale / static_cast<uint64_t>(maximum));
}

LAYER_INFO layerFromEntry(const int32_t* entry) {
  LAYER_INFO layer{};
  layer.colorFlag = 0;
  int32_t first = entry[0];
  int32_t second = entry[1];
  if (first < 0) {
    layer.whiteChannel1 = -1;
    layer.whiteChannel2 = -1;
    layer.whiteMode = 0;
  } else if (second < 0) {
    layer.whiteChannel1 = first;
    layer.whiteChannel2 = -1;
    layer.whiteMode = 0;
  } else {
    // Two white channels; the same channel twice is one channel printed
    // with the double-white coding.
    layer.whiteChannel1 = first;
    layer.whiteChannel2 = second == first ? -1 : second;
    layer.whiteMode = 2;
  }
  layer.repeatCount = entry[2];
  layer.whiteStep = entry[3];
  return layer;
}

LAYER_INFO plainLayer(uint8_t colour) {
  LAYER_INFO layer{};
  layer.colorFlag = colour;
  layer.whiteChannel1 = -1;
  layer.whiteChannel2 = -1;
  layer.whiteMode = 0;
  layer.repeatCount = 1;
  layer.whiteStep = 0;
  return layer;
}

}  // namespace

LayerKeys layerKeysOf(const PRINT_INFO& print, const OUTPUT_INFO& output) {
  LayerKeys keys;
  bool whiteUsed = output.white.whiteUsed != 0;
  keys.whiteKey = whiteUsed ? static_cast<int32_t>(print.whiteKey) : 0;
  keys.vertical = static_cast<int32_t>(output.resolution.vertical);
  keys.divide = whiteUsed && output.divide != 0 && keys.whiteKey != 0;
  keys.pause = (!hasColour(print.inkMode) || output.pause != 0) && keys.whiteKey != 0;
  keys.whiteness = output.white.whiteness;
  keys.passMode = static_cast<int32_t>(output.white.passMode);
  return keys;
}

int findLayerRecord(const LayerKeys& keys) {
  int32_t flags = (keys.divide ? 1 : 0) | (keys.pause ? 1 << 8 : 0);
  for (int i = 0; i < kLayerTblRecords && LayerTbl[i][kLtWhiteKey] != -1; ++i) {
    const int32_t* r = LayerTbl[i];
    if (r[kLtWhiteKey] == keys.whiteKey && r[kLtVertical] == keys.vertical && r[kLtFlags] == flags &&
        r[kLtMaximum] >= keys.whiteness && r[kLtPassMode] == keys.passMode) {
      return i;
    }
  }
  return -1;
}

int selectLayerPlan(const PRINT_INFO& print, OUTPUT_INFO& working, LayerPlan& out) {
  const LayerKeys keys = layerKeysOf(print, working);
  const int index = findLayerRecord(keys);
  if (index < 0) return kNoLayerPlan;
  const int32_t* record = LayerTbl[index];
  const int32_t maximum = record[kLtMaximum];

  // White limits on the 16-bit scale of the plan's maximum whiteness.
  WHITEDATA_TYPE& white = working.white;
  uint32_t minWhite = white.printMethodFlag ? lookupMinWhite(kMinWhiteOther, white.minWhiteOption)
                                            : lookupMinWhite(kMinWhiteGarment, white.minWhiteOption);
  if (minWhite > white.whiteness) minWhite = white.whiteness;
  white.minWhite = scaleWhite(minWhite, maximum);
  white.maxWhite = scaleWhite(white.whiteness, maximum);
  white.secondWhiteness = scaleWhite(white.secondWhiteness, maximum);
  white.whiteLevel = static_cast<uint32_t>(record[kLtWhiteLevel]);
  white.whiteMax = static_cast<uint32_t>(maximum);

  LayerPlan plan;
  plan.record = index;
  const bool colour = hasColour(print.inkMode);
  const bool pause = keys.pause;
  const int recordLayers = record[kLtLayerCount];
  if (pause || colour) {
    for (int i = 0; i < recordLayers; ++i) {
      plan.layers[plan.layerCount++] = layerFromEntry(record + kLtFirstLayer + i * kLtLayerFields);
    }
    if (!pause) {
      plan.layers[plan.layerCount - 1].colorFlag = 1;  // colour rides on the last white layer
    } else if (colour) {
      plan.layers[plan.layerCount++] = plainLayer(1);  // colour after the pause
    }
  }
  // Without pause and without colour (no white either) there is nothing to print.
  if (isFinishing(print.subMode)) plan.layers[plan.layerCount++] = plainLayer(0);

  uint32_t total = 0;
  for (int i = 0; i < plan.layerCount; ++i) {
    plan.repeatCounts[i] = plan.layers[i].repeatCount;
    plan.whiteSteps[i] = plan.layers[i].whiteStep;
    total += static_cast<uint32_t>(plan.layers[i].repeatCount);
  }
  plan.printedLayers = static_cast<uint8_t>(total);
  out = plan;
  return 0;
}

float whiteStepFactor(int32_t step) {
  if (step < 0 || step >= static_cast<int32_t>(std::size(kWhiteStepFactor))) return 1.0f;
  return kWhiteStepFactor[step];
}

}  // namespace qvr
