/*
 * Asks the processor once per process whether it runs AVX2; off x86-64 the answer is always false.
 */
#include "pipeline/base/cpu_features.h"

namespace qvr {

bool cpuHasAvx2() {
#if defined(__x86_64__)
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
#else
  return false;
#endif
}

}  // namespace qvr
