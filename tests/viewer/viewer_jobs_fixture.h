// Jobs for the viewer's tests: written by the pipeline from a synthetic page,
// and pictures saved as PNG files in the build tree for review.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvr7m_option.h"
#include "viewer/zep_string.h"

namespace qvr::test {

// Returns a job option record for a 7 x 8 inch page (pageSize 4) with the
// given ink mode and resolution choice (1 1212, 2 1209, 3 1206, 4 1212HQ).
_QVR7M_OPTION smallPageOptions(uint8_t inkMode, uint8_t resolution);

// Prints a page of colour gradients with a white band and a transparent
// corner through the pipeline and returns the job file's bytes (empty on a
// failure, reported through gtest).
std::vector<uint8_t> pipelineJob(const _QVR7M_OPTION& options);

// Writes a picture as build/viewer-pictures/<name>.png.
void savePicture(const viewer::Picture& picture, const std::string& name);

}  // namespace qvr::test
