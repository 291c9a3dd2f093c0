// Shared helpers of the colour-conversion tests: job records pointing at the
// generated driver folder, both stages opened on them, and one-line buffers.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/colour/colour_match.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

namespace qvr::test {

enum class ColourJobKind { WhiteColour, ColourOnly, WhiteOnly, Special };

// The records a band stage would hand the colour conversion: built from a
// checked garment job, the layer plan's white limits and the resource files
// of the generated driver folder. grey is set for the white-only layering,
// which the band stage turns into layering 1 with grey rows.
struct ColourJob {
  OUTPUT_INFO output{};
  PRINT_INFO print{};
  int32_t inkCount = 0;
  int32_t colourCount = 0;
  int8_t grey = 0;
};
ColourJob colourJob(ColourJobKind kind);

// Both stages of a job, closed with the object.
struct ColourStages {
  ColourStages(const ColourJob& job, int32_t width, int32_t x0);
  ~ColourStages();
  ZE_COLORMATCH_PARAM* match = nullptr;
  ZE_RGB8TOCMYK16_PARAM* toInk = nullptr;
  int32_t matchErr = 0, toInkErr = 0;
};

// Lines of 16-bit planes, freed with the object.
struct LineDeleter {
  int count;
  void operator()(_LINE_ORDERING_DATA* l) const { ZEFree_N_LineOrderingData(l, count); }
};
using Lines = std::unique_ptr<_LINE_ORDERING_DATA, LineDeleter>;
Lines makeLines(int count, int size, int inkCount, int colourCount);

// A row of RGB pixels from a list of colours.
std::vector<uint8_t> rgbRow(const std::vector<std::array<uint8_t, 3>>& colours);

}  // namespace qvr::test
