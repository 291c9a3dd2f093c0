// Line ordering buffers of the pipeline; the record and its functions are part
// of the shared library's interface (include/qvr7m_lines.h).
#pragma once

#include "qvr7m_lines.h"

namespace qvr {

// Returns `lines` line records shaped as ZEAlloc_N_LineOrderingData shapes
// them (flags clear, planes zero), built in one block: the records, then the
// plane-pointer arrays, then the planes, each plane on a 64-byte boundary.
// Null when memory is short or the block would not fit in size_t. The caller
// frees the block with freeLineBlock, never with ZEFree_N_LineOrderingData.
_LINE_ORDERING_DATA* allocLineBlock(int lines, int size, int inkCount, int colourCount, bool is16bit);
// Frees a block of allocLineBlock; null does nothing.
void freeLineBlock(_LINE_ORDERING_DATA* lines);

}  // namespace qvr
