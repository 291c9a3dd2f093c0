// Line ordering buffers of the pipeline; the record and its functions are part
// of the shared library's interface (include/qvr7m_lines.h).
#pragma once

#include "qvr7m_lines.h"
