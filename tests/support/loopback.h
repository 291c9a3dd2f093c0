// The loopback addresses of this build tree's tests: 127.A.B.N, where the
// build chose A.B from its folder's path (cmake/TestLoopback.cmake), so two
// build trees running their tests at once on one machine never meet on an
// address. Each test takes its own N.
#pragma once

#include <cstdlib>
#include <string>

#ifndef QVR7M_TEST_LOOPBACK
#error "QVR7M_TEST_LOOPBACK (\"127.A.B\") comes from the build; see cmake/TestLoopback.cmake"
#endif

namespace qvr::test {

// "127.A.B": the environment's QVR7M_TEST_LOOPBACK (ctest sets it), else the
// value the program was built with.
inline std::string loopbackBlock() {
  const char* given = std::getenv("QVR7M_TEST_LOOPBACK");
  return given != nullptr && *given != '\0' ? given : QVR7M_TEST_LOOPBACK;
}

// "127.A.B.n", n in 1..254.
inline std::string loopback(int n) {
  return loopbackBlock() + "." + std::to_string(n);
}

}  // namespace qvr::test
