// libFuzzer target: any bytes as the printer's status block through the three
// status CSV writers (both append modes), through the CSV writer with an item
// table taken from the bytes as well, and as the ink-version pairs. The
// writers return only their documented codes, read nothing outside the block
// and write only the file they are given, inside the private folder.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bidi/interface/status_services.h"
#include "fuzz_support.h"
#include "include/qvr7m_log.h"

namespace {

using qvr::fuzz::fail;

// The largest fuzzed table; its names are the private folder's fixed texts.
constexpr std::size_t kMaxItems = 8;
constexpr std::size_t kItemBytes = 13;  // offset 4, kind 1, width 4, count 4

int32_t load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Items from the start of the bytes: byte 0 gives the count; each item has a
// small offset, any kind, a small width and a small count, so that a line
// stays short while its values may still run past the block.
std::vector<_TITEM_> tableFrom(const uint8_t* data, std::size_t size, std::size_t& used) {
  std::vector<_TITEM_> items;
  used = 0;
  if (size == 0) return {{nullptr, 0, 0, 0, 0}};
  const std::size_t count = std::min<std::size_t>(data[0] % (kMaxItems + 1), (size - 1) / kItemBytes);
  used = 1 + count * kItemBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 1 + i * kItemBytes;
    // Negative values stay as they come: the writer must refuse them.
    const int32_t offset = load32(p) % 4096;
    const int32_t width = load32(p + 5) % 300;
    const int32_t repeat = load32(p + 9) % 64;
    items.push_back({"item", offset, static_cast<int32_t>(p[4] % 8), width, repeat});
  }
  items.push_back({nullptr, 0, 0, 0, 0});
  return items;
}

// The end of the table's furthest item, or -1 when an item can never fit.
int64_t extent(const _TITEM_* items) {
  int64_t end = 0;
  for (const _TITEM_* item = items; item->name; ++item) {
    if (item->offset < 0 || item->width < 0 || item->count < 0) return -1;
    end = std::max<int64_t>(end, int64_t{item->offset} + int64_t{item->width} * item->count);
  }
  return end;
}

void expectWriter(const char* writer, int code, const _TITEM_* items, std::size_t length) {
  qvr::fuzz::expectCode(writer, code, {0, -2});
  const int64_t end = extent(items);
  // Only a table that fits the block is written whole; the writer stops at
  // the first item that does not.
  if ((code == 0) != (end >= 0 && end <= static_cast<int64_t>(length))) {
    fail("%s returned %d for a table ending at %lld in %zu bytes", writer, code, static_cast<long long>(end), length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& folder = qvr::fuzz::workFolder();
  const std::string csv = folder + "status.csv";
  // An exact-size copy, so that a read past the block is a read past the
  // heap block.
  uint8_t* block = new uint8_t[size];
  if (size > 0) std::memcpy(block, data, size);
  const auto length = static_cast<uint32_t>(size);
  {
    // A line is built in a string; nothing grows with what the block says.
    qvr::fuzz::AllocationWatch watch(1 << 16);
    for (const int8_t append : {0, 1}) {
      std::filesystem::remove(csv);
      expectWriter("WriteStatFile", WriteStatFile(csv.c_str(), append, block, length), itemStatus, size);
      expectWriter("WriteOptFile", WriteOptFile(csv.c_str(), append, block, length), itemOption, size);
      expectWriter("WriteMaintFile", WriteMaintFile(csv.c_str(), append, block, length),
                   append != 0 ? itemMainteInkVer : itemMaint, size);
    }
    std::size_t used = 0;
    const std::vector<_TITEM_> items = tableFrom(block, size, used);
    const uint8_t* source = block + used;
    const std::size_t rest = size - used;
    expectWriter("WriteCsvFile", WriteCsvFile(csv.c_str(), 0, source, static_cast<int32_t>(rest), items.data()),
                 items.data(), rest);

    std::vector<uint8_t> versions;
    AnalyzeInkVersion(versions, block, size);
    if (versions.size() != 10) fail("AnalyzeInkVersion gave %zu versions", versions.size());
  }
  delete[] block;

  // The writers wrote only the file they were given.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path() != csv) fail("a file %s besides the CSV file", entry.path().c_str());
  }
  return 0;
}
