// What the processor offers the stages' vector kernels, asked once.
#pragma once

namespace qvr {

// True when the processor runs AVX2 code (always false off x86-64).
bool cpuHasAvx2();

}  // namespace qvr
