// The status CSV files over the generator's enhanced status block: golden
// files, dates against date(1) in two zones, the edge values of each kind,
// short blocks and full disks; the ink-version pairs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bidi/interface/status_services.h"
#include "include/qvr7m_log.h"
#include "log_fixture.h"
#include "platform/byte_order.h"

namespace {

using qvr::test::LogFolder;
using qvr::test::readLines;
using qvr::test::readText;

using Bytes = std::vector<uint8_t>;

// The generator's full enhanced block with its answer header zeroed: texts
// without NUL, FF FF levels and an all-ones clock among its sentinels.
Bytes fullBlock() {
  // QVR7M_BINARY_DIR joins with the literal into one path string.
  const std::string text = readText(QVR7M_BINARY_DIR "/status_vectors/RealtimeStatusQvr7SpEnhance-full.bin");
  Bytes block(text.begin(), text.end());
  // A missing or wrong-sized file is reported, but the resize still gives 792 bytes, so the tests
  // can index the block without running past its end.
  if (block.size() != 792) ADD_FAILURE() << "no generated block";
  block.resize(792);
  // The first four bytes are zeroed; Printer Status follows right after them, at offset 4.
  std::fill(block.begin(), block.begin() + 4, 0);
  return block;
}

// Sets TZ for the scope.
class Zone {
 public:
  explicit Zone(const char* tz) {
    // Both the value and whether TZ was set at all are kept, so the destructor can restore either
    // state.
    if (const char* old = getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // tzset makes the local-time functions use the new TZ at once.
    tzset();
  }
  ~Zone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // TZ was unset before, so it is removed again rather than set to an empty value.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

// The one line of a table's item named name, written over block.
std::string lineOf(const _TITEM_* table, const std::string& name, const Bytes& block) {
  // A fresh folder per call keeps lines from earlier calls out of the file.
  LogFolder folder;
  const std::string path = folder.file("one.csv");
  EXPECT_EQ(WriteCsvFile(path.c_str(), 0, block.data(), static_cast<int32_t>(block.size()), table), 0);
  for (const std::string& line : readLines(path)) {
    // rfind at 0 is a starts-with test. The prefix adds a quote, a quote and a comma around the
    // name, so name.size() + 3 skips them all; for "Total Print" (11 characters) the values start
    // at index 14.
    if (line.rfind("\"" + name + "\",", 0) == 0) return line.substr(name.size() + 3);
  }
  // The marker text makes a missing item visible in the failure message instead of matching an
  // empty expectation.
  return "<missing>";
}

TEST(StatusFiles, GoldenFilesOfTheFullBlock) {
  // A fixed zone keeps the date items in line with the golden files.
  Zone zone("JST-9");
  LogFolder folder;
  const Bytes block = fullBlock();
  const std::string s = folder.file("s.csv"), o = folder.file("o.csv"), m = folder.file("m.csv");
  ASSERT_EQ(WriteStatFile(s.c_str(), 0, block.data(), 792), 0);
  ASSERT_EQ(WriteOptFile(o.c_str(), 0, block.data(), 792), 0);
  ASSERT_EQ(WriteMaintFile(m.c_str(), 0, block.data(), 792), 0);
  const Bytes versions = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
  // Mode 1 with ten version bytes goes to the same maint file; the golden comparison and the
  // 39-line count cover both calls.
  ASSERT_EQ(WriteMaintFile(m.c_str(), 1, versions.data(), 10), 0);
  const std::string golden = QVR7M_SOURCE_DIR "/tests/fixtures/status/golden/";
  EXPECT_EQ(readText(s), readText(golden + "status.csv"));
  EXPECT_EQ(readText(o), readText(golden + "option.csv"));
  EXPECT_EQ(readText(m), readText(golden + "maint.csv"));
  EXPECT_EQ(readLines(s).size(), 13u);
  EXPECT_EQ(readLines(o).size(), 20u);
  EXPECT_EQ(readLines(m).size(), 39u);
}

TEST(StatusFiles, DatesAreLocalTimesOfThePrinterClock) {
  // One zone without daylight saving, and one that switches on the last Sunday of March and of
  // October.
  for (const char* tz : {"JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    Zone zone(tz);
    // The clocks cover zero, all ones, the largest and smallest signed 32-bit values and two
    // ordinary times, each stored big-endian at offset 428.
    for (const uint32_t clock : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x2D4C8A80u, 0x2E2CB300u}) {
      Bytes block = fullBlock();
      qvr::store_be32(block.data() + 428, clock);
      // The clock is taken as signed seconds since 2000-01-01 UTC, which is Unix time 946684800.
      // So 0xFFFFFFFF is -1 and gives 946684799, and 0x80000000 gives 946684800 - 2147483648 =
      // -1200798848.
      const int64_t since1970 = int64_t{static_cast<int32_t>(clock)} + 946684800;
      EXPECT_EQ(lineOf(itemMaint, "Platen-rolling adjustment (Last Date)", block), qvr::test::dateStamp(since1970))
          << tz << " " << clock;
    }
  }
}

TEST(StatusFiles, EdgeValuesOfEachKind) {
  struct Case {
    const _TITEM_* table;
    std::string name;
    size_t offset;
    Bytes bytes;
    std::string printed;
  };
  const Bytes noNul(32, 'h');
  // Total Print is signed, so FF FF FF FF prints -1. A version prints its first byte unpadded in
  // lowercase and its last two bytes as one group, so 01 0A 00 2B gives 1.0A.002B. FF FF ink is
  // the "-" sentinel. A text stops at its first NUL and doubles its quotes, so the x after the NUL
  // is dropped.
  const Case cases[] = {
      {itemMaint, "Total Print", 308, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {itemMaint, "Total Print", 308, {0x7F, 0xFF, 0xFF, 0xFF}, "2147483647"},
      {itemStatus, "Circulation Start Time", 768, {0x80, 0, 0, 0}, "-2147483648"},
      {itemOption, "Host Name", 264, noNul, "\"" + std::string(32, 'h') + "\""},
      {itemOption, "Host Name", 264, Bytes(32, 0), "\"\""},
      {itemOption, "Host Name", 264, {'a', ',', '"', 0, 'x'}, "\"a,\"\"\""},
      {itemMaint, "Firm Version (Main PCB)", 312, {0x01, 0x0A, 0x00, 0x2B}, "1.0A.002B"},
      {itemMaint, "Firm Version (Main PCB)", 312, {0xAB, 0xCD, 0xEF, 0x01}, "ab.CD.EF01"},
      {itemMaint, "Remaining Ink (K)", 340, {0xFF, 0xFF}, "-"},
      {itemMaint, "Remaining Ink (K)", 340, {0xFF, 0xFE}, "65534"},
      {itemOption, "IP Address", 296, {192, 168, 0, 255}, "192.168.0.255"},
      {itemOption, "Print Direction", 248, {0xFF}, "255"},
      {itemStatus, "Printer Status", 4, {0x00, 0x0A, 0xBC, 0xDE}, "000ABCDE"},
      {itemStatus, "Fatal Error", 8, {0x00, 0x0F}, "000F"},
  };
  for (const Case& c : cases) {
    Bytes block = fullBlock();
    std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + static_cast<long>(c.offset));
    const std::string line = lineOf(c.table, c.name, block);
    // The search for the comma starts at the expected length, so a comma inside a quoted value is
    // not taken as the field's end. For "a,""", 6 characters long, the comma at index 2 is
    // skipped.
    EXPECT_EQ(line.substr(0, line.find(',', c.printed.size())), c.printed) << c.name;
  }
  // The twenty codes of a list, in order.
  Bytes block = fullBlock();
  // Twenty big-endian codes from offset 48, 0x1000 to 0x1013, are expected as 1000,1001,…,1013.
  for (int i = 0; i < 20; ++i) qvr::store_be16(block.data() + 48 + 2 * i, static_cast<uint16_t>(0x1000 + i));
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    char code[8];
    // The 8-byte buffer holds a comma, four hex digits and the NUL.
    std::snprintf(code, sizeof code, "%s%04X", i ? "," : "", 0x1000 + i);
    expected += code;
  }
  EXPECT_EQ(lineOf(itemStatus, "Fatal Error2", block), expected);
}

TEST(StatusFiles, QuotesAndLineBreaksInTextsKeepEachItemOneRecord) {
  LogFolder folder;
  Bytes block = fullBlock();
  // This 20-character text goes into the zeroed 128-byte field from 504 to 632; the host name goes
  // into the 32 bytes at 264.
  const std::string job = "Shirt \"A\",red\r\nback\n";
  std::fill(block.begin() + 504, block.begin() + 632, 0);
  std::copy(job.begin(), job.end(), block.begin() + 504);
  const std::string host = "host\"\r";
  std::fill(block.begin() + 264, block.begin() + 296, 0);
  std::copy(host.begin(), host.end(), block.begin() + 264);
  const std::string s = folder.file("s.csv"), o = folder.file("o.csv");
  ASSERT_EQ(WriteStatFile(s.c_str(), 0, block.data(), 792), 0);
  ASSERT_EQ(WriteOptFile(o.c_str(), 0, block.data(), 792), 0);
  ASSERT_EQ(readLines(s).size(), 13u);
  ASSERT_EQ(readLines(o).size(), 20u);
  // Each CR or LF becomes one space, so CR LF gives two spaces; quotes are doubled and the whole
  // text is quoted.
  EXPECT_EQ(lineOf(itemStatus, "Current File", block), "\"Shirt \"\"A\"\",red  back \"");
  EXPECT_EQ(lineOf(itemOption, "Host Name", block), "\"host\"\" \"");
  // An outside CSV reader sees one record per item, the texts as written.
  const auto rows = qvr::test::csvRows(s);
  // The outside reader also finds 13 records, so no line break inside a text split an item.
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[8], "2|Current File|Shirt \"A\",red  back ");
  EXPECT_EQ(qvr::test::csvRows(o)[16], "2|Host Name|host\" ");
}

TEST(StatusFiles, ABlockShorterThanAnItemStopsBeforeIt) {
  LogFolder folder;
  const Bytes block = fullBlock();
  const std::string s = folder.file("s.csv"), o = folder.file("o.csv"), m = folder.file("m.csv");
  // The thirteenth status item ends at byte 780, so 779 bytes stop just before it with -2, after
  // 12 lines.
  EXPECT_EQ(WriteStatFile(s.c_str(), 0, block.data(), 779), -2);
  const auto lines = readLines(s);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.back().rfind("\"Cleaning End Time\",", 0), 0u);
  // Every option and maintenance item ends at or before byte 779, so those files are whole.
  EXPECT_EQ(WriteOptFile(o.c_str(), 0, block.data(), 779), 0);
  EXPECT_EQ(WriteMaintFile(m.c_str(), 0, block.data(), 779), 0);
  // An item ending exactly at the end is written.
  EXPECT_EQ(WriteStatFile(s.c_str(), 0, block.data(), 780), 0);
  // Items past an ink-version array of 9 bytes.
  EXPECT_EQ(WriteMaintFile(m.c_str(), 1, block.data(), 9), -2);
  EXPECT_EQ(readLines(m).size(), 31u + 7u);
  // A table from outside whose offsets would overflow is beyond the source.
  const _TITEM_ wide[] = {{"Wide", 0x7FFFFFF0, 0, 4, 0x10000000}, {"Back", -4, 0, 4, 1}, {nullptr, 0, 0, 0, 0}};
  // A huge offset gives -2 on a full 792-byte block.
  EXPECT_EQ(WriteCsvFile(s.c_str(), 0, block.data(), 792, wide), -2);
  // Starting at wide + 1 checks the negative offset on its own; the null-named entry ends each
  // table.
  EXPECT_EQ(WriteCsvFile(s.c_str(), 0, block.data(), 792, wide + 1), -2);
}

TEST(StatusFiles, FailuresToOpenOrWrite) {
  LogFolder folder;
  const size_t descriptors = qvr::test::openDescriptors();
  const Bytes block = fullBlock();
  const std::string missing = folder.file("no/such.csv");
  // A missing folder fails the open with -1, in both modes and for data files.
  EXPECT_EQ(WriteCsvFile(missing.c_str(), 0, block.data(), 792, itemMaint), -1);
  EXPECT_EQ(WriteCsvFile(missing.c_str(), 1, block.data(), 792, itemMaint), -1);
  EXPECT_EQ(WriteDataFile(missing.c_str(), block.data(), 4), -1);
  // A full disk shows only at the flush: still a failure.
  EXPECT_EQ(WriteCsvFile("/dev/full", 0, block.data(), 792, itemMaint), -1);
  // On a writable file 779 bytes would give -2 here; the failed write takes precedence with -1.
  EXPECT_EQ(WriteCsvFile("/dev/full", 0, block.data(), 779, itemStatus), -1);
  // Data and number files open /dev/full and fail at the write, which is -2 for them.
  EXPECT_EQ(WriteDataFile("/dev/full", block.data(), 4), -2);
  EXPECT_EQ(WriteNumberFile("/dev/full", "QV7M00000001"), -2);
  // No failure path leaves a descriptor open.
  EXPECT_EQ(qvr::test::openDescriptors(), descriptors);
}

TEST(StatusFiles, NumberFilesHoldTheValueAlone) {
  LogFolder folder;
  const std::string path = folder.file("n.txt");
  EXPECT_EQ(WriteNumberFile(path.c_str(), "QV7M00000001"), 0);
  // The value is written with no line end.
  EXPECT_EQ(readText(path), "QV7M00000001");
  EXPECT_EQ(WriteNumberFile(path.c_str(), nullptr), 0);
  // A null value leaves an empty file.
  EXPECT_EQ(readText(path), "");
  EXPECT_EQ(WriteDataFile(path.c_str(), reinterpret_cast<const uint8_t*>("a\0b"), 3), 0);
  // The byte count is kept exactly, the embedded NUL included.
  EXPECT_EQ(readText(path), std::string("a\0b", 3));
}

TEST(InkVersions, PairsIntoTenVersions) {
  struct Case {
    Bytes pairs;
    Bytes versions;
  };
  // Each pair is an index and a version: indexes 10 and 255 are ignored, a later pair for the same
  // index wins (3,1 then 3,2 gives 2), and a trailing odd byte is dropped.
  const Case cases[] = {
      {{}, Bytes(10, 0)},
      {{0, 0x10, 9, 0x19, 10, 0xAA, 255, 0xBB}, {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x19}},
      {{3, 1, 3, 2}, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
      {{4, 7, 5}, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Three 0xEE bytes come back as exactly ten slots, zeros where no pair set them, so earlier
    // contents never remain.
    Bytes versions(3, 0xEE);
    AnalyzeInkVersion(versions, c.pairs.data(), c.pairs.size());
    EXPECT_EQ(versions, c.versions);
  }
}

}  // namespace
