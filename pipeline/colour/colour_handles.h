// Opaque stage handles of the colour stages: a failed open hands back the
// all-ones pointer, and null or all-ones is never a live handle.
#pragma once

#include <cstdint>

namespace qvr {

// Returns the all-ones pointer that a failed open hands to its caller.
// The caller owns nothing through it.
template <typename T>
inline T* failedHandle() {
  return reinterpret_cast<T*>(~std::uintptr_t{0});
}

// Returns true when the pointer can be a handle of an open stage.
// The caller keeps ownership of the handle.
template <typename T>
inline bool liveHandle(const T* p) {
  return p != nullptr && reinterpret_cast<std::uintptr_t>(p) != ~std::uintptr_t{0};
}

}  // namespace qvr
