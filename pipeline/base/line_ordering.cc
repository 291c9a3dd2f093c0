// Line ordering buffers: allocation, release, copying and the accessors of the
// line record shared by every pipeline stage.
#include "pipeline/base/line_ordering.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kFreeNullArray = -221;
constexpr int kCopyNullSource = -225;
constexpr int kResetNullArray = -226;
constexpr int kCopyShape = -228;
constexpr int kRangedCopyShape = -229;
constexpr int kRangedCopyNullSource = -230;

// The halftone threads all store the same flag values into a shared output
// line; single-byte relaxed atomics keep that race benign and visible to the
// thread sanitizer as such, while the record stays a plain C struct.
uint8_t loadFlag(const uint8_t& flag) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(flag)).load(std::memory_order_relaxed);
}
void storeFlag(uint8_t& flag, uint8_t value) {
  std::atomic_ref<uint8_t>(flag).store(value, std::memory_order_relaxed);
}

size_t planeBytes(const _LINE_ORDERING_DATA& line) {
  return static_cast<size_t>(line.size) * (line.b16bit ? sizeof(uint16_t) : sizeof(uint8_t));
}

void* planeOf(const _LINE_ORDERING_DATA& line, uint32_t plane) {
  return line.b16bit ? static_cast<void*>(line.data16[plane]) : static_cast<void*>(line.byteData[plane]);
}

// Frees the planes and the plane-pointer array of one line; null entries are
// skipped so a partly built line can be released.
void freeLine(_LINE_ORDERING_DATA& line) {
  if (line.b16bit) {
    if (line.data16) {
      for (uint32_t p = 0; p < line.inkNum; ++p) std::free(line.data16[p]);
      std::free(line.data16);
    }
  } else if (line.byteData) {
    for (uint32_t p = 0; p < line.inkNum; ++p) std::free(line.byteData[p]);
    std::free(line.byteData);
  }
  line.data16 = nullptr;
  line.byteData = nullptr;
}

// Builds the planes of one line; false when memory is short (what was built
// is left for freeLine).
bool buildLine(_LINE_ORDERING_DATA& line) {
  const size_t bytes = planeBytes(line);
  // calloc(0) may return null; every plane gets at least one byte so a
  // zero-width line still has valid plane pointers.
  const size_t allocated = bytes > 0 ? bytes : 1;
  if (line.b16bit) {
    line.data16 = static_cast<uint16_t**>(std::calloc(line.inkNum > 0 ? line.inkNum : 1, sizeof(uint16_t*)));
    if (!line.data16) return false;
    for (uint32_t p = 0; p < line.inkNum; ++p) {
      line.data16[p] = static_cast<uint16_t*>(std::calloc(allocated, 1));
      if (!line.data16[p]) return false;
    }
  } else {
    line.byteData = static_cast<uint8_t**>(std::calloc(line.inkNum > 0 ? line.inkNum : 1, sizeof(uint8_t*)));
    if (!line.byteData) return false;
    for (uint32_t p = 0; p < line.inkNum; ++p) {
      line.byteData[p] = static_cast<uint8_t*>(std::calloc(allocated, 1));
      if (!line.byteData[p]) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

_LINE_ORDERING_DATA* ZEAlloc_N_LineOrderingData(int lines, int size, int inkCount, int colorCount, uint8_t is16bit) {
  if (lines < 0 || size < 0 || inkCount < 0 || colorCount < 0) return nullptr;
  try {
    // One record more than asked keeps an empty array a real, freeable block.
    auto* array =
        static_cast<_LINE_ORDERING_DATA*>(std::calloc(static_cast<size_t>(lines) + 1, sizeof(_LINE_ORDERING_DATA)));
    if (!array) return nullptr;
    for (int i = 0; i < lines; ++i) {
      _LINE_ORDERING_DATA& line = array[i];
      line.inkNum = static_cast<uint32_t>(inkCount);
      line.colorNum = static_cast<uint32_t>(colorCount);
      line.size = static_cast<uint32_t>(size);
      line.b16bit = is16bit ? 1 : 0;
      if (!buildLine(line)) {
        for (int j = 0; j <= i; ++j) freeLine(array[j]);
        std::free(array);
        return nullptr;
      }
    }
    return array;
  } catch (...) {
    return nullptr;
  }
}

int ZEFree_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int count) {
  if (!lines) return kFreeNullArray;
  for (int i = 0; i < count; ++i) freeLine(lines[i]);
  std::free(lines);
  return 0;
}

int ZECopyLineOrderingData(_LINE_ORDERING_DATA* destination, const _LINE_ORDERING_DATA* source) {
  if (!source || !destination) return kCopyNullSource;
  const uint8_t null = loadFlag(source->bNull);
  storeFlag(destination->bNull, null);
  if (null) return 0;
  if (destination->b16bit != source->b16bit || destination->inkNum != source->inkNum ||
      destination->size != source->size) {
    return kCopyShape;
  }
  const size_t bytes = planeBytes(*source);
  for (uint32_t p = 0; p < source->inkNum; ++p) std::memcpy(planeOf(*destination, p), planeOf(*source, p), bytes);
  return 0;
}

int ZEReset_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int count) {
  if (!lines) return kResetNullArray;
  for (int i = 0; i < count; ++i) {
    _LINE_ORDERING_DATA& line = lines[i];
    storeFlag(line.bNull, 0);
    storeFlag(line.bInvalid, 0);
    const size_t bytes = planeBytes(line);
    for (uint32_t p = 0; p < line.inkNum; ++p) std::memset(planeOf(line, p), 0, bytes);
  }
  return 0;
}

uint8_t** ZEGetByteData_LineOrdering(const _LINE_ORDERING_DATA* line) {
  return line->byteData;
}
uint16_t** ZEGet16bitData_LineOrdering(const _LINE_ORDERING_DATA* line) {
  return line->data16;
}
uint32_t ZEGetDataSize_LineOrdering(const _LINE_ORDERING_DATA* line) {
  return line->size;
}
uint32_t ZEGetInkNum_LineOrdering(const _LINE_ORDERING_DATA* line) {
  return line->inkNum;
}
uint32_t ZEGetColorNum_LineOrdering(const _LINE_ORDERING_DATA* line) {
  return line->colorNum;
}
uint8_t ZEGetNull_LineOrderingData(const _LINE_ORDERING_DATA* line) {
  return loadFlag(line->bNull);
}
void ZESetNull_LineOrderingData(_LINE_ORDERING_DATA* line, uint8_t flag) {
  storeFlag(line->bNull, flag);
}
uint8_t ZEGetInvalid_LineOrderingData(const _LINE_ORDERING_DATA* line) {
  return loadFlag(line->bInvalid);
}
void ZESetInvalid_LineOrderingData(_LINE_ORDERING_DATA* line, uint8_t flag) {
  storeFlag(line->bInvalid, flag);
}
uint8_t ZEGetB16bit_LineOrderingData(const _LINE_ORDERING_DATA* line) {
  return line->b16bit;
}

}  // extern "C"

int ZECopyLineOrderingData(_LINE_ORDERING_DATA* destination, const _LINE_ORDERING_DATA* source, int first, int last) {
  if (!source || !destination) return kRangedCopyNullSource;
  const uint8_t null = loadFlag(source->bNull);
  storeFlag(destination->bNull, null);
  if (last < first || null) return 0;
  // A range outside the source would read planes that do not exist.
  if (first < 0 || static_cast<uint32_t>(last) >= source->inkNum || destination->b16bit != source->b16bit ||
      destination->inkNum != static_cast<uint32_t>(last - first + 1) || destination->size != source->size) {
    return kRangedCopyShape;
  }
  const size_t bytes = planeBytes(*source);
  for (int p = first; p <= last; ++p) {
    std::memcpy(planeOf(*destination, static_cast<uint32_t>(p - first)), planeOf(*source, static_cast<uint32_t>(p)),
                bytes);
  }
  return 0;
}

namespace qvr {

_LINE_ORDERING_DATA* allocLineBlock(int lines, int size, int inkCount, int colourCount, bool is16bit) {
  if (lines < 0 || size < 0 || inkCount < 0 || colourCount < 0) return nullptr;
  constexpr size_t kAlign = 64;
  const size_t sample = is16bit ? sizeof(uint16_t) : sizeof(uint8_t);
  // Every plane keeps at least one byte, as the exported allocation gives it.
  const size_t planeBytes = size > 0 ? static_cast<size_t>(size) * sample : 1;
  const size_t plane = (planeBytes + kAlign - 1) / kAlign * kAlign;
  const size_t n = static_cast<size_t>(lines);
  const size_t inks = static_cast<size_t>(inkCount);
  size_t records = 0, pointers = 0, planes = 0, total = 0;
  if (__builtin_mul_overflow(n + 1, sizeof(_LINE_ORDERING_DATA), &records) ||
      __builtin_mul_overflow(n, inks * sizeof(void*), &pointers) || __builtin_mul_overflow(n * inks, plane, &planes) ||
      __builtin_add_overflow(records + pointers, kAlign + planes, &total)) {
    return nullptr;
  }
  // calloc takes a large block as fresh zero pages from the system, so its
  // planes cost no clearing until they are first written.
  auto* base = static_cast<uint8_t*>(std::calloc(1, total));
  if (!base) return nullptr;
  auto* array = reinterpret_cast<_LINE_ORDERING_DATA*>(base);
  const uintptr_t planesAt = reinterpret_cast<uintptr_t>(base + records + pointers);
  uint8_t* planeData = base + records + pointers + ((kAlign - planesAt % kAlign) % kAlign);
  auto** bytePointers = reinterpret_cast<uint8_t**>(base + records);
  auto** pointers16 = reinterpret_cast<uint16_t**>(base + records);
  for (size_t i = 0; i < n; ++i) {
    _LINE_ORDERING_DATA& line = array[i];
    line.inkNum = static_cast<uint32_t>(inkCount);
    line.colorNum = static_cast<uint32_t>(colourCount);
    line.size = static_cast<uint32_t>(size);
    line.b16bit = is16bit ? 1 : 0;
    for (size_t p = 0; p < inks; ++p) {
      uint8_t* at = planeData + (i * inks + p) * plane;
      if (is16bit) {
        pointers16[i * inks + p] = reinterpret_cast<uint16_t*>(at);
      } else {
        bytePointers[i * inks + p] = at;
      }
    }
    if (is16bit) {
      line.data16 = pointers16 + i * inks;
    } else {
      line.byteData = bytePointers + i * inks;
    }
  }
  return array;
}

void freeLineBlock(_LINE_ORDERING_DATA* lines) {
  std::free(lines);
}

}  // namespace qvr
