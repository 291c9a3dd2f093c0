// Choosing a job's print layers: which layers carry white and colour, how
// often each is printed, and the white limits scaled to the chosen plan.
#pragma once

#include <cstdint>

#include "pipeline/base/layer_info.h"
#include "qvr7m_option.h"

namespace qvr {

// A plan has at most three table layers, a separate colour layer after a
// pause and the finishing-fluid layer.
inline constexpr int kMaxLayers = 5;

// The image-process open reports a plan that cannot be chosen with this code.
inline constexpr int kNoLayerPlan = -25;

struct LayerPlan {
  int record = -1;  // index of the chosen LayerTbl record
  int layerCount = 0;
  LAYER_INFO layers[kMaxLayers] = {};
  uint8_t printedLayers = 0;  // sum of the repeat counts, kept to a byte
  int32_t repeatCounts[kMaxLayers] = {};
  int32_t whiteSteps[kMaxLayers] = {};
};

// The keys a LayerTbl record is matched on.
struct LayerKeys {
  int32_t whiteKey = 0;
  int32_t vertical = 0;
  bool divide = false;
  bool pause = false;
  int64_t whiteness = 0;
  int32_t passMode = 0;
};

// Returns the keys of a job as the selection sees them.
// Pure function of the two records.
LayerKeys layerKeysOf(const PRINT_INFO& print, const OUTPUT_INFO& output);

// Returns the index of the first LayerTbl record serving the keys, or -1.
// Reads the table only up to its terminator.
int findLayerRecord(const LayerKeys& keys);

// Returns 0 and fills `out` and the white fields of `working`, or
// kNoLayerPlan (nothing changed) when no record serves the job.
int selectLayerPlan(const PRINT_INFO& print, OUTPUT_INFO& working, LayerPlan& out);

// Returns the factor (1.0 to 1.5) that weighs a layer's white dot counts.
// Steps outside 0..4 weigh 1.0.
float whiteStepFactor(int32_t step);

}  // namespace qvr
