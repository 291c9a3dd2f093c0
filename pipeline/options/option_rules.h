// Small predicates over the job option record shared by the check, the
// normalisation, the parameter builders and the estimates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qvr7m_environment.h"
#include "qvr7m_option.h"

namespace qvr {

inline constexpr uint8_t kMethodGarment = 0;
inline constexpr uint8_t kMethodCutSheet = 2;
inline constexpr uint8_t kInkColorOnly = 0;
inline constexpr uint8_t kInkWhiteOnly = 1;
inline constexpr uint8_t kInkWhiteColor = 2;
inline constexpr uint8_t kInkBlackOnly = 3;
inline constexpr uint8_t kResolution0606 = 0;
inline constexpr uint8_t kResolution1212 = 1;
inline constexpr uint8_t kResolution12HQ = 4;
inline constexpr int kResolutionCount = 5;
// The transparent colour a job gets when transparency is switched off.
inline constexpr uint32_t kNoTransparentColor = 0xFFFFFF;

inline bool usesWhite(const _QVR7M_OPTION& o) {
  return o.inkMode == kInkWhiteOnly || o.inkMode == kInkWhiteColor;
}
inline bool usesColor(const _QVR7M_OPTION& o) {
  return o.inkMode == kInkColorOnly || o.inkMode == kInkWhiteColor;
}
inline bool relaxedRules(const _QVR7M_OPTION& o) {
  return (o.reserved1 & QVR7M_RESERVED1_RELAXED) != 0;
}
inline bool wideChoke(const _QVR7M_OPTION& o) {
  return (o.reserved1 & QVR7M_RESERVED1_WIDE_CHOKE) != 0;
}
inline bool isGarment(const _QVR7M_OPTION& o) {
  return o.printMethod == kMethodGarment;
}
// Garment jobs under the normal rule set; the relaxed bit moves a garment job
// to the tables and rules of the other print methods.
inline bool isGarmentNormal(const _QVR7M_OPTION& o) {
  return isGarment(o) && !relaxedRules(o);
}
// Resolutions 1212 and 12HQ are the only ones that print in passes the
// divide, pause and multiple-pass features can split.
inline bool isFullResolution(uint8_t r) {
  return r == kResolution1212 || r == kResolution12HQ;
}

// Returns the SetupMode of the QVR-7m, 0 when it cannot be read. The reader
// lives outside the option code: nothing it raises may cross our C functions.
inline int modelSetupMode() noexcept {
  try {
    return QVR_GetCustomMode(QVR7M_MODEL_BIT);
  } catch (...) {
    return 0;
  }
}

// Returns the text of a field that may fill its whole width without a NUL,
// as a NUL-terminated copy the caller owns (on its stack).
template <std::size_t N>
struct FieldText {
  char text[N + 1];
  const char* c_str() const { return text; }
  bool empty() const { return text[0] == '\0'; }
};
template <std::size_t N>
inline FieldText<N> fieldText(const char (&field)[N]) {
  FieldText<N> out{};
  std::memcpy(out.text, field, strnlen(field, N));
  return out;
}

// Copies a text field into a field of the same width: the bytes up to the
// first NUL (at most the width), the rest of the destination left as it is.
template <std::size_t N>
inline void copyField(char (&dst)[N], const char (&src)[N]) {
  std::memcpy(dst, src, strnlen(src, N));
}

}  // namespace qvr
