// The printer link's error code raised by a call, 0 when it raised none.
#pragma once

#include <functional>

#include "bidi/link/error.h"

namespace qvr::test {

inline int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const QvBidi::Error& e) {
    return static_cast<int>(e.Code());
  }
  return 0;
}

}  // namespace qvr::test
