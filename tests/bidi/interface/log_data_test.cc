// The log reader over generated logs: framing, the job and print handlers,
// the operation events and bad input.
#include "bidi/interface/log_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string_view>

#include "log_fixture.h"

namespace {

using qvr::test::LogFolder;

constexpr uint32_t kPowerOff = 0x00020000;
constexpr uint32_t kPrintStart = 0x91000000;

std::string_view nameOf(const TJOB& job) {
  return {job.name, strnlen(job.name, sizeof job.name)};
}

void readScenario(const LogFolder& folder, const std::string& scenario, CLogData& log, bool expectAny = true) {
  ASSERT_TRUE(log.openFile(folder.generate(scenario).c_str()));
  EXPECT_EQ(log.countEdge(), expectAny);
  EXPECT_FALSE(log.countEdge()) << "the file is read once";
}

TEST(LogReader, FindsMarkersOnlyOnTheWordGridAndSkipsBytesBetween) {
  LogFolder folder;
  CLogData log;
  readScenario(folder, "misaligned", log);
  ASSERT_EQ(log.operations().size(), 1u);
  EXPECT_EQ(log.operations()[0].kind, kPowerOff);
  EXPECT_EQ(log.operations()[0].clock, 20);
}

TEST(LogReader, ParameterLengthFiveReadsTwoWordsAndSearchesBehindThem) {
  LogFolder folder;
  CLogData log;
  readScenario(folder, "param5", log);
  // The marker bytes inside the parameters are not a record.
  ASSERT_EQ(log.maintenance().size(), 1u);
  EXPECT_EQ(log.maintenance()[0].p1, 7u);
  ASSERT_EQ(log.operations().size(), 1u);
  EXPECT_EQ(log.operations()[0].kind, kPowerOff);
}

TEST(LogReader, JobsAndPrints) {
  LogFolder folder;
  CLogData log;
  readScenario(folder, "reader", log);

  // Two settings before a start list only the second; a start with a zero
  // identifier word still lists its job.
  ASSERT_EQ(log.jobs().size(), 2u);
  EXPECT_EQ(nameOf(log.jobs()[0]), "second");
  EXPECT_EQ(nameOf(log.jobs()[1]), "zero");
  EXPECT_EQ(log.findJob(log.jobs()[1].id[0], log.jobs()[1].id[1]), nullptr) << "a zero word finds nothing";
  EXPECT_EQ(log.findJob(log.jobs()[0].id[0], log.jobs()[0].id[1]), &log.jobs()[0]);

  // The zero-identifier start gives no print; the cancelled one is dropped.
  ASSERT_EQ(log.prints().size(), 2u);
  const TPRINT& first = log.prints()[0];
  EXPECT_EQ(first.start, 110);
  EXPECT_EQ(first.end, 120);
  EXPECT_EQ(first.purgeColor, 2u);
  EXPECT_EQ(first.purgeWhite, 2u);
  EXPECT_EQ(first.purgeFF, 2u);
  EXPECT_EQ(first.temperature, -5);
  EXPECT_EQ(first.humidity, 40);
  EXPECT_EQ(first.subInk, 0u);
  const TPRINT& second = log.prints()[1];
  EXPECT_EQ(second.start, 320);
  EXPECT_EQ(second.end, 330);
  EXPECT_EQ(second.subInk, 2u);
  EXPECT_EQ(second.purgeColor + second.purgeWhite + second.purgeFF, 0u);

  // Print events always; others only without flag bit 2, as error or warning.
  const auto& events = log.operations();
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].kind, kPrintStart);
  EXPECT_EQ(events[0].clock, 110);
  EXPECT_EQ(events[0].p1, log.jobs()[0].id[0]);
  EXPECT_EQ(events[0].p2, log.jobs()[0].id[1]);
  EXPECT_EQ(events[8].kind, 1u);
  EXPECT_EQ(events[8].p1, 0x91234567u);
  EXPECT_EQ(events[9].kind, 3u) << "flags 0x03 make a warning";
  EXPECT_EQ(events[9].clock, 401) << "flags 0x07 give no event";
}

TEST(LogReader, PrintModeEntriesOutsideTheParametersArePassedOver) {
  LogFolder folder;
  CLogData log;
  readScenario(folder, "print_mode", log);
  ASSERT_EQ(log.jobs().size(), 5u);
  const TJOB& good = log.jobs()[0];
  EXPECT_EQ(good.resolution, 1200);
  EXPECT_EQ(good.multipass, 0);
  EXPECT_EQ(good.pause, 1);
  EXPECT_EQ(good.doublePrint, 2);
  // n = 0, n = 16, an entry past the parameters, an entry past the length.
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(log.jobs()[i].resolution, 0) << i;
}

TEST(LogReader, CutRecords) {
  LogFolder folder;
  {
    // Only a partial header after a marker: one record, zeros where missing.
    CLogData log;
    readScenario(folder, "partial_header", log);
    ASSERT_EQ(log.operations().size(), 1u);
    EXPECT_EQ(log.operations()[0].clock, 77);
    EXPECT_EQ(log.operations()[0].kind, 0u);
    EXPECT_EQ(log.operations()[0].p1, 0u);
  }
  {
    // Cut parameters end the reading; the record before stays.
    CLogData log;
    readScenario(folder, "cut_params", log);
    ASSERT_EQ(log.operations().size(), 1u);
    EXPECT_EQ(log.operations()[0].clock, 10);
  }
}

TEST(LogReader, NoRecordsInEmptyFoldersAndNoise) {
  LogFolder folder;
  std::ofstream(folder.file("empty"));
  {
    std::ofstream noise(folder.file("noise"), std::ios::binary);
    for (int i = 0; i < 4096; ++i) noise.put(static_cast<char>(i * 7 + 3));
    noise << "xEdGe";  // off the grid
  }
  for (const std::string& path : {folder.file("empty"), folder.file("noise"), folder.path().string()}) {
    CLogData log(path.c_str());
    EXPECT_FALSE(log.countEdge()) << path;
    EXPECT_TRUE(log.operations().empty());
  }
  CLogData none;
  EXPECT_FALSE(none.openFile(folder.file("missing").c_str()));
  EXPECT_FALSE(none.countEdge());
  EXPECT_TRUE(none.closeFile());
}

}  // namespace
