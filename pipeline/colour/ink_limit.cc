// Ink limit of the colour planes, applied last in the colour chain of a line.
#include "pipeline/colour/ink_limit.h"

#include <new>

namespace {

constexpr int kInkLimitInvalid = -123;
constexpr int kInkLimitRange = -124;

struct InkLimitParam {
  int32_t limit;      // on the scale of the samples
  float blackFactor;  // 1.0: black first, the others share the rest
  int32_t planeCount;
};

void* invalidPointer() {
  return reinterpret_cast<void*>(~uintptr_t{0});
}
bool invalidHandle(const void* handle) {
  return !handle || handle == invalidPointer();
}

}  // namespace

void* OpenZEINKLimitParam(int32_t planeCount, int32_t percent, int32_t* err, int8_t scale16, float blackFactor) {
  // The negated comparison also turns away a factor that is not a number.
  const bool factorOk = blackFactor >= 1.0f && blackFactor <= 1000.0f;
  if (percent < 0 || percent > 400 || !factorOk || planeCount < 1) {
    if (err) *err = kInkLimitRange;
    return invalidPointer();
  }
  auto* handle = new (std::nothrow) InkLimitParam;
  if (!handle) {
    if (err) *err = kInkLimitRange;
    return invalidPointer();
  }
  handle->limit = scale16 ? percent * 65280 / 100 : percent * 255 / 100;
  handle->blackFactor = scale16 ? blackFactor : 1.0f;
  handle->planeCount = planeCount;
  if (err) *err = 0;
  return handle;
}

int CloseZEINKLimitParam(void* handle) {
  if (invalidHandle(handle)) return kInkLimitInvalid;
  delete static_cast<InkLimitParam*>(handle);
  return 0;
}

int ZEINKLimit16(void* handle, uint16_t** planes, int count) {
  if (invalidHandle(handle) || !planes) return kInkLimitInvalid;
  const InkLimitParam& p = *static_cast<const InkLimitParam*>(handle);
  const int32_t limit = p.limit;
  const int n = p.planeCount;
  uint16_t* black = planes[0];

  if (p.blackFactor == 1.0f) {
    for (int x = 0; x < count; ++x) {
      const int32_t k = black[x];
      if (k > limit) {
        black[x] = static_cast<uint16_t>(limit);
        for (int q = 1; q < n; ++q) planes[q][x] = 0;
        continue;
      }
      int32_t others = 0;
      for (int q = 1; q < n; ++q) others += planes[q][x];
      if (others <= limit) continue;
      const float ratio = static_cast<float>(limit - k) / static_cast<float>(others);
      for (int q = 1; q < n; ++q) {
        planes[q][x] = static_cast<uint16_t>(static_cast<float>(planes[q][x]) * ratio);
      }
    }
    return 0;
  }

  for (int x = 0; x < count; ++x) {
    const int32_t k = black[x];
    if (static_cast<float>(k) / p.blackFactor > limit) {
      black[x] = static_cast<uint16_t>(limit);
      for (int q = 1; q < n; ++q) planes[q][x] = 0;
      continue;
    }
    int32_t total = 0;
    for (int q = 0; q < n; ++q) total += planes[q][x];
    if (total <= limit) continue;
    // Black above the limit (allowed by the factor) would give a negative
    // ratio that wraps the 16-bit amounts; such a pixel gets no ink at all.
    float ratio = static_cast<float>(limit - k) / static_cast<float>(total);
    if (ratio < 0.0f) ratio = 0.0f;
    for (int q = 0; q < n; ++q) {
      planes[q][x] = static_cast<uint16_t>(static_cast<float>(planes[q][x]) * ratio);
    }
  }
  return 0;
}

namespace qvr {

bool inkLimitSettings(const void* handle, InkLimitSettings* out) {
  if (invalidHandle(handle)) return false;
  const InkLimitParam& p = *static_cast<const InkLimitParam*>(handle);
  out->limit = p.limit;
  out->blackFactor = p.blackFactor;
  out->planeCount = p.planeCount;
  return true;
}

}  // namespace qvr
