// libFuzzer target: the trans-file reader and applier on any file. The page
// is read forward in bands as a trans-mode-2 job reads it; every band's
// first mask row scales a line of ink planes.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pipeline/colour/trans_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using qvr::fuzz::expectCode;

constexpr int kMaxRowWidth = 65535;  // the header's 16 bits
constexpr std::size_t kMaskBudget = std::size_t{1} << 22;

std::vector<uint8_t>& maskBuffer() {
  static std::vector<uint8_t> mask(kMaskBudget);
  return mask;
}

std::array<std::vector<uint16_t>, 5>& inkPlanes() {
  static std::array<std::vector<uint16_t>, 5> planes = [] {
    std::array<std::vector<uint16_t>, 5> p;
    for (auto& plane : p) plane.assign(kMaxRowWidth, 40000);
    return p;
  }();
  return planes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  std::vector<uint8_t>& mask = maskBuffer();
  auto& planes = inkPlanes();
  const qvr::fuzz::Selected in = qvr::fuzz::select(input, inputSize);
  const std::string path = qvr::fuzz::writeInput("page.trans", in.data, in.size);
  // Row buffers of the file's row width, whatever the file holds.
  qvr::fuzz::AllocationWatch watch(8 * std::size_t{kMaxRowWidth} + 4096);
  int err = 1;
  qvr::TransReader* reader = qvr::openTransReader(path.c_str(), &err);
  if (reader == nullptr) {
    expectCode("openTransReader", err, {qvr::kTransOpenFailed, qvr::kTransBadHeader, qvr::kTransNoMemory});
    return 0;
  }
  expectCode("openTransReader", err, {0});
  const int fileWidth = qvr::transReaderRowWidth(reader);
  if (fileWidth < 0 || fileWidth > kMaxRowWidth) qvr::fuzz::fail("row width %d", fileWidth);
  // The selector's low bit asks for a band of the wrong width first.
  if ((in.selector & 1) != 0 && fileWidth > 0) {
    expectCode("readTransRows", qvr::readTransRows(reader, fileWidth - 1, 0, 1, mask.data()),
               {qvr::kTransWidthMismatch});
  }
  const int width = std::max(fileWidth, 1);
  const int bandRows = 1 + (in.selector >> 1);
  const int lastLine = static_cast<int>(std::min<std::size_t>(65536, kMaskBudget / width));
  for (int line = 0; line + bandRows <= lastLine; line += bandRows) {
    if (static_cast<std::size_t>(bandRows) * width > mask.size()) break;
    const int rc = qvr::readTransRows(reader, width, line, bandRows, mask.data());
    if (fileWidth == 0) {
      expectCode("readTransRows", rc, {0, qvr::kTransWidthMismatch});
      break;
    }
    expectCode("readTransRows", rc,
               {0, qvr::kTransBadLine, qvr::kTransBadRowHead, qvr::kTransBadRowLength, qvr::kTransShortRow,
                qvr::kTransBadCoding});
    if (rc != 0) break;
    uint16_t* planePointers[5];
    for (int p = 0; p < 5; ++p) planePointers[p] = planes[p].data();
    qvr::applyTransMask(planePointers, 4, 5, mask.data(), width, 0);
  }
  expectCode("closeTransReader", qvr::closeTransReader(reader), {0});
  ::unlink(path.c_str());
  return 0;
}
