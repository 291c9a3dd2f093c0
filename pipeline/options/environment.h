// Driver folder and environment information of the pipeline: version words,
// system data and the two environment records carried by jobs.
#pragma once

#include <cstdint>

#include "qvr7m_environment.h"

// Forwarder of QVR_GetDriverPath used by the resource readers.
void ZEGetDriverPath(char* path);

// SetupMode of the QVR-7m (model bit 0x100).
int GetCustomMode();

// Version words: major << 24 | minor << 16 | patch << 8 | build.
uint32_t GetBundleVersion();
uint32_t GetDylibVersion(int modelBit);
// Fills each word that is 0xFFFFFFFF: the first and third with
// GetBundleVersion(), the second with GetDylibVersion(modelBit).
void GetAppVersion(uint32_t words[3], int modelBit);

void GetOSVersion(uint8_t out[4]);
void GetCpuID(uint32_t out[12]);
void GetMemory(uint16_t out[3]);

// Completes a 76-byte job environment record whose origin code and version
// words the caller has set; the 64-byte short record for sent job files.
void QVR_SUB_OptionToEnvironData(uint8_t record[76], int modelBit);
void QVR_SUB_GetEnvironData(uint8_t record[64]);
