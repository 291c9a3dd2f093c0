// Trans-file writer: turns each band's pixels into opacity rows and sends them
// through the job-data sink's main stream instead of job data.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "pipeline/colour/trans_file.h"
#include "platform/byte_order.h"

namespace qvr {

struct TransWriter {
  TransOutput out;
  bool writes = false;  // false when the job has no main stream writer
  int rowWidth = 0;
  std::vector<uint8_t> row;   // rowWidth opacity bytes
  std::vector<uint8_t> code;  // PackBits of a row's middle
};

namespace {

const uintptr_t kAllOnes = ~static_cast<uintptr_t>(0);

bool isInvalid(const void* p) {
  return p == nullptr || reinterpret_cast<uintptr_t>(p) == kAllOnes;
}

TransWriter* allOnesWriter() {
  return reinterpret_cast<TransWriter*>(kAllOnes);
}

// Sends on stream 0 with the padding flag set; returns the callback's result.
int send(const TransWriter& w, const uint8_t* data, int length) {
  return w.out.send(data, length, w.out.user, 1, 0, 0);
}

// Opacity ((3R + 6G + B) * 6554) >> 16 for each pixel of one row.
void opacityRow(const uint8_t* px, int width, int bytesPerPixel, uint8_t* row) {
  for (int x = 0; x < width; ++x, px += bytesPerPixel) {
    const uint32_t sum = 3u * px[0] + 6u * px[1] + px[2];
    row[x] = static_cast<uint8_t>((sum * 6554u) >> 16);
  }
}

// Sends one row that is not 0xFF throughout as a line command and a row command.
void sendRow(TransWriter& w, int line) {
  const int width = w.rowWidth;
  const uint8_t* row = w.row.data();
  int left = 0;
  while (left < width && row[left] == 0xFF) ++left;
  if (left == width) return;
  int right = 0;
  while (row[width - 1 - right] == 0xFF) ++right;

  uint8_t lineCmd[16] = {'#', '#', 0x00, 0x56};
  store_be32(lineCmd + 4, 8);
  store_be16(lineCmd + 8, static_cast<uint16_t>(line));
  send(w, lineCmd, sizeof lineCmd);

  const int m = width - left - right;
  const uint8_t* data = row + left;
  int n = m;
  const int coded = packBitsEncode(data, m, w.code.data());
  // Coding must save more than the threshold of 99 percent, as in the line sender.
  if (coded >= 0 && coded + 1 < static_cast<int>(99LL * m / 100)) {
    data = w.code.data();
    n = coded;
  }
  uint8_t head[12] = {'#', '#', 0x00, 0x57};
  store_be32(head + 4, static_cast<uint32_t>(4 + n));
  store_be16(head + 8, static_cast<uint16_t>(left));
  store_be16(head + 10, static_cast<uint16_t>(right));
  if (send(w, head, sizeof head) >= 0) send(w, data, n);
}

}  // namespace

// Returns the writer, or the all-ones handle with *err set; the caller owns it.
// A failed header write is not reported: the writer keeps going.
TransWriter* openTransWriter(const void* mainWriter, const TransOutput& out, int rowWidth, int resolutionCode,
                             unsigned pageSize, int* err) {
  int dummy = 0;
  if (err == nullptr) err = &dummy;
  *err = 0;
  if (reinterpret_cast<uintptr_t>(mainWriter) == kAllOnes) {
    *err = kTransBadWriter;
    return allOnesWriter();
  }
  if (rowWidth < 0 || rowWidth > 0xFFFF) {
    *err = kTransBadRowWidth;
    return allOnesWriter();
  }
  auto* w = new (std::nothrow) TransWriter;
  if (w == nullptr) {
    *err = kTransWriterNoMemory;
    return allOnesWriter();
  }
  try {
    w->row.resize(static_cast<size_t>(rowWidth));
    w->code.resize(packBitsBound(static_cast<size_t>(rowWidth)));
  } catch (const std::bad_alloc&) {
    delete w;
    *err = kTransWriterNoMemory;
    return allOnesWriter();
  }
  w->rowWidth = rowWidth;
  w->out = out;
  w->writes = mainWriter != nullptr && out.send != nullptr;
  if (w->writes) {
    uint8_t header[16] = {'#', '#', 0x00, 0x00};
    store_be32(header + 4, 8);
    store_be16(header + 8, static_cast<uint16_t>(rowWidth));
    header[10] = static_cast<uint8_t>(resolutionCode);
    header[11] = static_cast<uint8_t>(pageSize);
    send(*w, header, sizeof header);
  }
  return w;
}

// Returns 0, or -874 for an invalid handle; the handle is gone afterwards.
// Nothing is written at close: a trans file has no end marker.
int closeTransWriter(TransWriter* writer) {
  if (isInvalid(writer)) return kTransCloseInvalid;
  delete writer;
  return 0;
}

// Returns 0, -876 (invalid handle) or -875 (width); write failures are not
// reported. The caller keeps the pixels.
int writeTransRows(TransWriter* writer, const uint8_t* pixels, int width, int rows, size_t rowStride, int bytesPerPixel,
                   int firstLine) {
  if (isInvalid(writer)) return kTransWriteInvalid;
  if (width != writer->rowWidth) return kTransWriteWidth;
  // Blank rows are 0xFF throughout and are never stored.
  if (!writer->writes || pixels == nullptr || width <= 0 || bytesPerPixel < 3) return 0;
  for (int r = 0; r < rows; ++r) {
    opacityRow(pixels + static_cast<size_t>(r) * rowStride, width, bytesPerPixel, writer->row.data());
    sendRow(*writer, firstLine + r);
  }
  return 0;
}

}  // namespace qvr

// Returns 0 or -874; the handle is gone afterwards.
// Catches everything: nothing throws across the flat interface.
extern "C" int CloseZEMakeTransFileParam(void* handle) {
  try {
    return qvr::closeTransWriter(static_cast<qvr::TransWriter*>(handle));
  } catch (...) {
    return qvr::kTransCloseInvalid;
  }
}

// Returns 0, -876 or -875. rgb rows are packed, 3 * width bytes apart (as
// every band caller hands them); the caller keeps rgb and header.
extern "C" int ZEMakeTransFile(void* handle, const uint8_t* rgb, const uint32_t header[4], int firstLine) {
  try {
    auto* w = static_cast<qvr::TransWriter*>(handle);
    if (reinterpret_cast<uintptr_t>(w) == ~static_cast<uintptr_t>(0) || w == nullptr) return qvr::kTransWriteInvalid;
    if (header == nullptr) return qvr::kTransWriteWidth;
    const int width = static_cast<int>(header[1]);
    const int rows = static_cast<int>(header[2] > 0x7FFFFFFFu ? 0x7FFFFFFFu : header[2]);
    return qvr::writeTransRows(w, rgb, width, rows, static_cast<size_t>(width > 0 ? width : 0) * 3, 3, firstLine);
  } catch (...) {
    return qvr::kTransWriteInvalid;
  }
}
