// The image-process driver: the handle of one job that owns every stage and
// takes the page band by band into job data (include/qvr7m_image_process.h
// holds the exported functions).
#pragma once

#include "qvr7m_image_process.h"

extern "C" {

// Returns a trans-file writer (trans mode 1) that writes through the job's
// output: the handle's write callback behind stream writer 0. pipeline is the
// image-process handle; a null pipeline or one without writer 0 gives a
// writer that writes nothing, the all-ones pointer *err = -871 and the
// all-ones handle. The caller closes the writer with CloseZEMakeTransFileParam.
void* OpenZEMakeTransFileParam(void* pipeline, int rowWidth, int resolutionCode, unsigned int pageSize, int* err);
}

namespace qvr::imageprocess {

// Codes of the image-process handle.
inline constexpr int kCloseInvalid = -20;
inline constexpr int kBandInvalid = -21;
inline constexpr int kBandWidth = -22;
inline constexpr int kEndInvalid = -23;
inline constexpr int kNoMemory = -24;
inline constexpr int kOpenFailed = -25;

// Returns the halftone line width in bytes for pages `width` pixels wide:
// one or two bits per dot by method, doubled again at 1200 dpi across.
int halftoneWidthOf(int width, BINARIZATION_TYPE method, uint32_t horizontal);

}  // namespace qvr::imageprocess
