// Resource selection: the halftoning method and the driver-folder files a job
// uses (colour table, calibration, contrast curves), and the ink limit and
// black factor of the auto-setting file (".zea").
#pragma once

#include <cstdint>

#include "qvr7m_option.h"

// Returns 0; -522 when the auto-setting file cannot be opened, -521 when it is
// short, its magic text differs or its format is not 5 (also for null records).
// Completes output in place when its auto-setting flag is set; print is only read.
int ZEAutoSetting(OUTPUT_INFO* output, PRINT_INFO* print);

namespace qvr {

// File names (without folder) the selection picks for one job.
struct ResourceNames {
  const char* lut;          // ".zel" colour lookup table
  const char* calibration;  // ".zec"
  const char* contrast;     // ".zeia"
  const char* autoSetting;  // ".zea"
};

// Returns the names for the job described by the two records; static strings,
// nothing owned by the caller.
ResourceNames selectResourceNames(const OUTPUT_INFO& output, const PRINT_INFO& print);

// Contents of an auto-setting file that the selection uses.
struct AutoSettingFile {
  uint32_t inkLimit;       // percent at full ink volume
  uint32_t fixedInkLimit;  // percent
  float fixedBlackFactor;
  float blackFactors[10];  // entry i for ink volume 10 - i
};

// Returns 0, -522 when the file cannot be opened, -521 when it is shorter than
// 160 bytes, its magic differs or its format number is not 5; fills *file.
int readAutoSettingFile(const char* path, AutoSettingFile* file);

}  // namespace qvr
