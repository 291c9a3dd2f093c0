// A synthetic photo-like page for the benchmarks, made band by band so that
// the page itself never has to be held: smooth gradients, soft noise, a few
// pure white and dark shapes (choke and white mask at work).
#pragma once

#include <cstdint>
#include <vector>

#include "qvr7m_option.h"

namespace qvr::bench {

// Fills rows x width x 3 RGB bytes of page lines firstLine.. into out.
void photoRows(int width, int height, int firstLine, int rows, std::vector<uint8_t>& out);

// The fixed options of every benchmark: a garment white-and-colour job at
// 1212, highlight 5, choke 2, mask 3, anti-blur as given (0 or 3; 3 comes
// with white enhance 3). pageSize indexes the platen table.
_QVR7M_OPTION benchOptions(int pageSize, int antiBlur);

// Points QVR7M_DRIVER_DIR at the build's generated driver folder unless the
// caller already set it.
void useGeneratedDriverFolder();

// A write callback that discards the job data and counts its bytes.
int countingSink(const uint8_t* data, int length, void* user, int8_t pad, int stream, int8_t flush);

}  // namespace qvr::bench
