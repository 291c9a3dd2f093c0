// Print-time estimate of a finished job file from its commands: the head's
// scans modelled layer by layer.
#pragma once

#include <cstdint>

#include "qvr7m_job_commands.h"

// What one layer block tells the scan model.
struct _PRINT_TIME_LAYER {
  uint8_t colour = 0;        // A: graphics start [0]
  uint8_t whiteKind = 0;     // B: [1]
  uint8_t whitePlan = 0;     // M: [2] when B is not 0
  uint8_t repeat = 0;        // R: [3]
  uint16_t verticalDpi = 0;  // Y: [8..9]
  uint8_t pass = 0;          // D: [10]
  uint8_t pause = 0;         // P: [12] when [11] is set
  uint32_t lines = 2;        // L: highest - lowest line number + 1
};

// Reads only the payloads of the commands the estimate uses and steps over
// every other one (raster lines, previews).
class CPrintTime : public CZepCmd {
 public:
  // Returns 0, or -101 when the path can't be opened or is not a regular
  // file (a directory reads as an empty file).
  int Open(const char* path);
  // Stores the estimate in whole seconds. Returns 0, or a reader code with
  // the total of the layers read so far stored.
  int Process(uint32_t* seconds);
  // Reads up to the head move mode command: layers N, width W in inches and
  // the pause flag S. Returns 0 or a reader code; a file that ends before
  // that command (an empty file too) gives -201.
  int ProcessHeader(int* layers, int* widthInches, int* pauseFlag);
  // Times the layers; *seconds holds the total so far on a failure.
  int ProcessGraphic(int layers, int widthInches, int pauseFlag, uint32_t* seconds);
  // Reads one layer block through its graphics end. Returns 0, 1 when the
  // file ended inside it (lines := 2), or a reader code.
  int ProcessGraphic_One(_PRINT_TIME_LAYER* layer);
  // Returns the head's scans for a layer.
  static uint32_t ProcessGraphic_CalcScan(const _PRINT_TIME_LAYER& layer, int pauseFlag);
  // Reads nothing.
  int ProcessFooter() { return 0; }

 protected:
  bool payloadWanted(uint16_t code) const override;
};
