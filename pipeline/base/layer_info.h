// One print layer of a job: which planes it prints and how often.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct LAYER_INFO {
  uint8_t colorFlag;  // 1 when the layer carries the colour planes
  uint8_t pad[3];
  int32_t whiteChannel1;  // white channel printed in this layer, -1 for none
  int32_t whiteChannel2;  // a second white channel, -1 for none
  int32_t whiteMode;      // 2 when the layer names two white channels, else 0
  int32_t repeatCount;    // times the layer is printed; weighs its dot counts
  int32_t whiteStep;      // 0..4: white factor 1.0, 1.125, 1.25, 1.375, 1.5
};
#pragma pack(pop)
static_assert(sizeof(LAYER_INFO) == 24, "LAYER_INFO is six 32-bit slots");
