// Trans-file applier: reads the opacity rows of a trans file band by band and
// scales the ink planes of each line by them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pipeline/colour/trans_file.h"

#include "pipeline/colour/white_conv_table.h"
#include "platform/byte_order.h"

namespace qvr {

struct TransReader {
  std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, &std::fclose};
  int64_t lastLine = -1;  // line of the row in `row`; -1 before the first
  bool exhausted = false;
  int failure = 0;  // first reading failure; the file position is lost after it
  int rowWidth = 0;
  std::vector<uint8_t> row;   // the last row read, full width
  std::vector<uint8_t> code;  // its coded bytes, decoded from here into `row`
};

namespace {

const uintptr_t kAllOnes = ~static_cast<uintptr_t>(0);

bool isInvalid(const void* p) {
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == kAllOnes;
}

bool isElement(const uint8_t* p, uint16_t code) {
  return p[0] == '#' && p[1] == '#' && load_be16(p + 2) == code;
}

// Reads the next stored row into reader.row and sets lastLine, or marks the
// file exhausted. Returns 0 or the reader code of the first fault found.
int readNextRow(TransReader& rd) {
  FILE* f = rd.file.get();
  uint8_t lineCmd[16];
  const size_t got = std::fread(lineCmd, 1, sizeof lineCmd, f);
  // The page end of a trans-mode-1 job appends the layout header of its zero
  // layers; like the end of the file, it ends the rows.
  const bool layoutAtEnd = got == 8 && isElement(lineCmd, 0x0054) && load_be32(lineCmd + 4) == 0;
  if (got == 0 || layoutAtEnd) {
    rd.exhausted = true;
    rd.lastLine = 0x7FFFFFFF;
    return 0;
  }
  if (got < sizeof lineCmd || !isElement(lineCmd, 0x0056)) return kTransBadLine;
  rd.lastLine = load_be16(lineCmd + 8);

  uint8_t head[12];
  if (std::fread(head, 1, sizeof head, f) != sizeof head || !isElement(head, 0x0057)) return kTransBadRowHead;
  const uint32_t length = load_be32(head + 4);
  const size_t left = load_be16(head + 8);
  const size_t right = load_be16(head + 10);
  const size_t width = static_cast<size_t>(rd.rowWidth);
  // Everything that sizes a copy is checked before a byte is placed.
  if (length < 4 || left + right > width) return kTransBadRowLength;
  const size_t m = width - left - right;
  const size_t n = length - 4;
  if (n > m) return kTransBadRowLength;

  std::memset(rd.row.data(), 0xFF, width);
  uint8_t* middle = rd.row.data() + left;
  if (n == m) {
    if (std::fread(middle, 1, n, f) != n) return kTransShortRow;
  } else {
    // Decoding in place would overwrite coded bytes not yet read whenever a
    // repeat run expands ahead of them: decode from a buffer of its own.
    if (std::fread(rd.code.data(), 1, n, f) != n) return kTransShortRow;
    if (!packBitsDecode(rd.code.data(), n, middle, m)) return kTransBadCoding;
  }
  // Padding to 4 bytes; a file cut inside it has lost nothing.
  uint8_t pad[3];
  const size_t padLength = (4 - n % 4) % 4;
  if (padLength > 0 && std::fread(pad, 1, padLength, f) != padLength) {
    rd.exhausted = true;
  }
  return 0;
}

}  // namespace

// Returns the reader, or null with *err = -851/-852/-853; the caller owns it.
// The file stays open until closeTransReader.
TransReader* openTransReader(const char* path, int* err) {
  int dummy = 0;
  if (err == nullptr) err = &dummy;
  *err = 0;
  FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    *err = kTransOpenFailed;
    return nullptr;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(f, &std::fclose);
  uint8_t header[16];
  if (std::fread(header, 1, sizeof header, f) != sizeof header || header[0] != '#' || header[1] != '#') {
    *err = kTransBadHeader;
    return nullptr;
  }
  auto* rd = new (std::nothrow) TransReader;
  if (rd == nullptr) {
    *err = kTransNoMemory;
    return nullptr;
  }
  rd->rowWidth = load_be16(header + 8);
  try {
    rd->row.assign(static_cast<size_t>(rd->rowWidth), 0xFF);
    rd->code.resize(static_cast<size_t>(rd->rowWidth));
  } catch (const std::bad_alloc&) {
    delete rd;
    *err = kTransNoMemory;
    return nullptr;
  }
  rd->file = std::move(file);
  return rd;
}

// Returns 0 always; the handle is gone afterwards.
// Closing the file is the only effect.
int closeTransReader(TransReader* reader) {
  if (!isInvalid(reader)) delete reader;
  return 0;
}

// Returns the row width of the file header; 0 for an invalid handle.
// The caller keeps the handle.
int transReaderRowWidth(const TransReader* reader) {
  return isInvalid(reader) ? 0 : reader->rowWidth;
}

// Returns 0 or a reader code; fills rows * width bytes of mask, which the
// caller owns. Reads forward only: earlier lines than the last read are 0xFF.
int readTransRows(TransReader* reader, int width, int firstLine, int rows, uint8_t* mask) {
  if (isInvalid(reader)) return kTransBadCoding;
  if (width != reader->rowWidth) return kTransWidthMismatch;
  if (rows < 1) return 0;
  if (mask == nullptr) return kTransBadCoding;
  if (reader->failure != 0) return reader->failure;
  const size_t w = static_cast<size_t>(width);
  for (int r = 0; r < rows; ++r) {
    const int64_t target = static_cast<int64_t>(firstLine) + r;
    while (!reader->exhausted && target > reader->lastLine) {
      const int rc = readNextRow(*reader);
      if (rc != 0) {
        reader->failure = rc;
        return rc;
      }
    }
    uint8_t* out = mask + static_cast<size_t>(r) * w;
    if (reader->lastLine == target) {
      std::memcpy(out, reader->row.data(), w);
    } else {
      std::memset(out, 0xFF, w);
    }
  }
  return 0;
}

// Colour planes: v * m / 255 as (v * m * 0x01010102) >> 32; white planes:
// wConvTable[m] * v / 65535. The caller owns planes and mask.
void applyTransMask(uint16_t* const* planes, int colourCount, int inkCount, const uint8_t* mask, int width, int x0) {
  if (planes == nullptr || mask == nullptr || width <= 0) return;
  for (int p = 0; p < inkCount; ++p) {
    uint16_t* v = planes[p];
    if (v == nullptr) continue;
    v += x0;
    if (p < colourCount) {
      for (int x = 0; x < width; ++x) {
        const uint32_t m = mask[x];
        if (m == 255) continue;
        v[x] = m == 0 ? 0 : static_cast<uint16_t>((static_cast<uint64_t>(v[x] * m) * 16843010u) >> 32);
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const uint32_t m = mask[x];
        if (m == 255) continue;
        v[x] = static_cast<uint16_t>(static_cast<uint32_t>(wConvTable[m]) * v[x] / 65535u);
      }
    }
  }
}

}  // namespace qvr

// Returns the applier, or null with *err = -851/-852/-853; the caller owns it.
// Catches everything: nothing throws across the flat interface.
extern "C" void* OpenZEApplyTransFileParam(const char* path, int* err) {
  try {
    return qvr::openTransReader(path, err);
  } catch (...) {
    if (err != nullptr) *err = qvr::kTransNoMemory;
    return nullptr;
  }
}

// Returns 0 (also for an invalid handle); the handle is gone afterwards.
// The trans file is closed here.
extern "C" int CloseZEApplyTransFileParam(void* handle) {
  try {
    return qvr::closeTransReader(static_cast<qvr::TransReader*>(handle));
  } catch (...) {
    return 0;
  }
}

// Returns 0, -859 (invalid handle), -860 (width) or a reading code.
// mask holds rows * width bytes and stays the caller's.
extern "C" int ZEGetTransFile(void* handle, int width, int firstLine, int rows, uint8_t* mask) {
  try {
    return qvr::readTransRows(static_cast<qvr::TransReader*>(handle), width, firstLine, rows, mask);
  } catch (...) {
    return qvr::kTransBadCoding;
  }
}

// Returns 0; scales colour and white planes of one line by one mask row.
// The caller owns planes and mask.
extern "C" int ZEApplyTransFileCMYKW(uint16_t** planes, int colourCount, int inkCount, const uint8_t* mask, int width,
                                     int x0) {
  qvr::applyTransMask(planes, colourCount, inkCount, mask, width, x0);
  return 0;
}

// Returns 0; scales the colour planes of one line by one mask row.
// The caller owns planes and mask.
extern "C" int ZEApplyTransFileCMYK(uint16_t** planes, int colourCount, const uint8_t* mask, int width, int x0) {
  qvr::applyTransMask(planes, colourCount, colourCount, mask, width, x0);
  return 0;
}
