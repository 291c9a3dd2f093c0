/*
 * Tests for sending job files to print queues. A fake print system stands in for the queues and
 * records each job's title, identifier, data and how it ended. The SendTest fixture points the
 * cache and resource folders at a fresh temporary directory and installs four fake queues. Each
 * test sends a file built by buildJobFile and compares what the fake received with bytes rebuilt
 * here by expectedCommands and expectedSend. File-output queues write into the cache folder
 * instead, but only while a matching viewer process runs. The JobTitle test covers the title
 * helpers on their own.
 */
#include "library/printing/job_sending.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cups/fake_process_fixture.h"
#include "library/jobfile/job_file_fixture.h"
#include "pipeline/options/environment.h"
#include "platform/print_system_fake.h"
#include "qvr7m_printers.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using platform::FakePrintSystem;
using platform::PrintQueue;
using test::buildJobFile;
using test::JobFileSpec;

// Each frame starts with an 8-byte header, then the payload: '#', '#', a 2-byte code and a 4-byte
// big-endian length, as the expectations at the 0x21 and 0x75 checks below spell out.
std::vector<uint8_t> frame(uint16_t code, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out;
  test::appendSharp(out, code, payload);
  return out;
}

// The commands as the sender must build them for a path and extra value.
std::vector<uint8_t> expectedCommands(const std::string& baseName, uint8_t extra) {
  // The name frame carries the base name's bytes only, with no terminator.
  std::vector<uint8_t> out = frame(0x21, std::vector<uint8_t>(baseName.begin(), baseName.end()));
  std::vector<uint8_t> environment(64, 0);
  // The environment record is read from the same source the sender uses, so only the memory
  // figures can differ (see maskMemoryFigures), and byte 58 is forced to 1.
  QVR_SUB_GetEnvironData(environment.data());
  environment[58] = 1;
  const auto env = frame(0x75, environment);
  out.insert(out.end(), env.begin(), env.end());
  // A zero extra value adds no 0x8D frame at all. A nonzero one goes in as the first of 8 payload
  // bytes; the AJD test shows only the low byte of 0x1234 arriving.
  if (extra) {
    const auto flag = frame(0x8D, {extra, 0, 0, 0, 0, 0, 0, 0});
    out.insert(out.end(), flag.begin(), flag.end());
  }
  return out;
}

// What the sender must send for a file, from the rule as stated: the stream
// with the commands at the insertion point, cut to the file's size, then the
// held-back bytes (or the unplaced commands) in a zero-filled final block.
std::vector<uint8_t> expectedSend(const std::vector<uint8_t>& file, std::optional<std::size_t> insertAt,
                                  const std::vector<uint8_t>& commands) {
  const std::size_t p = file.size();
  const std::size_t s = commands.size();
  // Bytes needed to reach the next 10240 boundary, and zero when the file is already aligned. For
  // example, p = 30000 gives 30000 % 10240 = 9520, so pad = 720.
  const std::size_t pad = (10240 - p % 10240) % 10240;
  std::vector<uint8_t> out;
  std::vector<uint8_t> tail = commands;
  // An unaligned file with no insertion point gets the commands in a zero-filled block of pad +
  // 10240 bytes. An aligned one with no insertion point gets nothing appended.
  std::size_t last = pad ? pad + 10240 : 0;
  if (insertAt) {
    std::vector<uint8_t> shifted(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(*insertAt));
    shifted.insert(shifted.end(), commands.begin(), commands.end());
    shifted.insert(shifted.end(), file.begin() + static_cast<std::ptrdiff_t>(*insertAt), file.end());
    // The stream is cut back to the file's own size, and the bytes pushed past it become the tail.
    out.assign(shifted.begin(), shifted.begin() + static_cast<std::ptrdiff_t>(p));
    tail.assign(shifted.begin() + static_cast<std::ptrdiff_t>(p), shifted.end());
    // A tail of only zeros keeps the default block. Otherwise, with p = 30000 and 1000 command
    // bytes, s = 1000 > pad = 720, so the final block is 20480 bytes.
    if (std::any_of(tail.begin(), tail.end(), [](uint8_t b) { return b; })) last = s > pad ? 20480 : pad + 10240;
  } else {
    out = file;
  }
  if (last) {
    tail.resize(last, 0);
    out.insert(out.end(), tail.begin(), tail.end());
  }
  return out;
}

// The memory figures of the environment record may change between two
// reads; they are compared as equal wherever the 0x75 command stands.
void maskMemoryFigures(std::vector<uint8_t>& bytes) {
  // Scans for a full 0x75 frame header with length 64, plus room for its payload, and zeroes
  // payload bytes 52 to 57. Byte 58, the forced flag, is still compared.
  for (std::size_t i = 0; i + 8 + 64 <= bytes.size(); ++i) {
    if (bytes[i] == '#' && bytes[i + 1] == '#' && bytes[i + 2] == 0 && bytes[i + 3] == 0x75 && bytes[i + 4] == 0 &&
        bytes[i + 5] == 0 && bytes[i + 6] == 0 && bytes[i + 7] == 64) {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(i + 8 + 52),
                bytes.begin() + static_cast<std::ptrdiff_t>(i + 8 + 58), 0);
    }
  }
}

// Gives each test its own temporary directory, cache and resource folders, and fake queue list.
// All of them are removed in TearDown.
class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvr-send-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir_ = pattern;
    // File output goes to a QVR-2 queue here: its viewer and cache folder
    // (beside the configured one) are no other test's. The QVR-7m's own
    // is covered against the private cupsd.
    ::setenv("QVR7M_CACHE_DIR", (dir_ + "/caches/com.vantor.qvr7m/").c_str(), 1);
    cache_ = dir_ + "/caches/com.vantor.qvr2/";
    ::setenv("QVR7M_RESOURCE_DIR", (dir_ + "/resources").c_str(), 1);
    // Job identifiers from these queues are what the tests compare against, for example "usb7m"
    // for the USB queue.
    fake->queueList = {queue("QVR-7m USB", "Vantor QVR-7m", "usb://Vantor/QVR-7m", "usb7m"),
                       queue("QVR-2 file", "Vantor QVR-2", "file:///dev/null", "QVR2_FileOutput"),
                       queue("Ink server file", "Vantor QVR-7 Ink Server", "file:///dev/null", "IS_FileOutput"),
                       queue("QVR150 file", "Vantor QVR150", "file:///dev/null", "QVR150_FileOutput")};
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    ::unsetenv("QVR7M_RESOURCE_DIR");
    fs::remove_all(dir_);
  }

  static PrintQueue queue(std::string name, std::string model, std::string uri, std::string identifier) {
    PrintQueue q;
    q.name = std::move(name);
    q.makeAndModel = std::move(model);
    q.deviceUri = std::move(uri);
    q.identifier = std::move(identifier);
    return q;
  }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<uint8_t> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Sorted so the order is the same on every run. A cache folder that was never created gives an
  // empty list.
  std::vector<fs::path> cacheFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(cache_)) {
      for (const auto& entry : fs::directory_iterator(cache_)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // Returns an empty Job when none was recorded, so the checks that follow fail instead of reading
  // past the vector.
  FakePrintSystem::Job onlyJob() {
    const auto jobs = fake->jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? FakePrintSystem::Job{} : jobs[0];
  }

  platform::ScopedFakePrintSystem fake;
  test::OwnChildProcessesOnly ownChildren_;
  std::string dir_;
  std::string cache_;
};

// A plain send passes the file through byte for byte. Only the title changes: the stray 0xFF byte
// becomes '?' while the valid two-byte character is kept.
TEST_F(SendTest, UnchangedFileGoesOutAsARawJob) {
  const auto file = buildJobFile({.raster = std::vector<uint8_t>(50000, 0x5A), .padTo = 10240});
  ASSERT_GT(file.size(), 40960u);
  const std::string path = write("shirt.zeq7", file);
  EXPECT_EQ(QVR_SendFileWithName("QVR-7m USB", path.c_str(), "Shirt \xC3\xA9 \xFF"), 0);
  const auto job = onlyJob();
  EXPECT_EQ(job.identifier, "usb7m");
  EXPECT_EQ(job.title, "Shirt \xC3\xA9 ?");
  EXPECT_EQ(job.end, FakePrintSystem::Job::End::kFinished);
  EXPECT_EQ(job.data, file);
}

TEST_F(SendTest, ModifiedFileFollowsTheInsertionRule) {
  struct Case {
    const char* what;
    JobFileSpec spec;
    std::vector<uint8_t> trailing;  // bytes appended after the job
    uint8_t extra;
  };
  // Raster bytes laid out like a frame with code 0x22 and the payload "abc\0", to test that such
  // data does not become the insertion point.
  const std::vector<uint8_t> trap = {'#', '#', 0, 0x22, 0, 0, 0, 4, 'a', 'b', 'c', 0};
  const Case cases[] = {
      {"usual padded job", {}, {}, 0},
      {"sender flag", {}, {}, 7},
      {"insertion point straddles the first block's end", {.leadInZeros = 40960 - 284 - 32 - 40}, {}, 3},
      {"insertion point at the first block's end", {.leadInZeros = 40960 - 284 - 32 - 16}, {}, 0},
      {"no job name, padded", {.jobName = ""}, {}, 0},
      {"no job name, unpadded", {.jobName = "", .padTo = 0}, {}, 1},
      {"no job name, name-like raster", {.jobName = "", .raster = trap}, {}, 0},
      {"name-like raster after the job name", {.raster = trap}, {}, 0},
      {"unpadded job", {.padTo = 0}, {}, 0},
      {"data in the tail, pad below S", {.padTo = 10240}, std::vector<uint8_t>(10240 - 40, 0x11), 0},
      {"data in the tail, pad above S", {.padTo = 10240}, std::vector<uint8_t>(1000, 0x11), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = buildJobFile(c.spec);
    file.insert(file.end(), c.trailing.begin(), c.trailing.end());
    const std::string path = write("job.zeq7", file);
    const auto commands = expectedCommands("job.zeq7", c.extra);
    std::optional<std::size_t> at;
    // Without a job name there is no insertion point, and expectedSend puts the commands in the
    // final block.
    if (!c.spec.jobName.empty()) at.emplace(test::jobNameEnd(c.spec));

    FakePrintSystem& system = fake.get();
    // Jobs pile up across the cases in one fixture, so each case reads the job at the index it was
    // given.
    const std::size_t before = system.jobs().size();
    ASSERT_EQ(QVR_SendFileModified("QVR-7m USB", path.c_str(), c.extra, 1), 0);
    auto job = system.jobs().at(before);
    EXPECT_EQ(job.title, "job");
    EXPECT_EQ(job.end, FakePrintSystem::Job::End::kFinished);
    auto expected = expectedSend(file, at, commands);
    maskMemoryFigures(expected);
    maskMemoryFigures(job.data);
    ASSERT_EQ(job.data.size(), expected.size());
    EXPECT_TRUE(job.data == expected);
  }
}

// Offsets follow the frame sizes: the name frame is 8 + 8 = 16 bytes, the environment frame 8 + 64
// = 72 (ending at at + 88), and the 0x8D frame 16 (ending at at + 104). Past that, the file
// resumes from the insertion point and is cut so the size stays the same.
TEST_F(SendTest, UsualJobKeepsItsSizeAndCarriesTheCommandsAfterTheJobName) {
  const JobFileSpec spec;
  const auto file = buildJobFile(spec);
  const std::string path = write("job.zeq7", file);
  ASSERT_EQ(QVPrintData_AJD("QVR-7m USB", path.c_str(), 0x1234), 0);
  const auto data = onlyJob().data;
  ASSERT_EQ(data.size(), file.size());
  const std::size_t at = test::jobNameEnd(spec);
  // 0x21: the 8 name bytes, length 8, no padding; then 0x75 and 0x8D.
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + at, data.begin() + at + 16),
            (std::vector<uint8_t>{'#', '#', 0, 0x21, 0, 0, 0, 8, 'j', 'o', 'b', '.', 'z', 'e', 'q', '7'}));
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + at + 16, data.begin() + at + 24),
            (std::vector<uint8_t>{'#', '#', 0, 0x75, 0, 0, 0, 64}));
  EXPECT_EQ(data[at + 24 + 58], 1);
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + at + 88, data.begin() + at + 104),
            (std::vector<uint8_t>{'#', '#', 0, 0x8D, 0, 0, 0, 8, 0x34, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(std::equal(data.begin() + at + 104, data.end(), file.begin() + at));
}

// A 145-byte base name is cut to 128 bytes in the name frame, and the length field says 128. The
// title only drops the ".zeq7" extension and keeps all 140 characters.
TEST_F(SendTest, LongFileNameIsCutTo128Bytes) {
  const std::string name = std::string(140, 'n') + ".zeq7";
  const std::string path = write(name, buildJobFile());
  ASSERT_EQ(QVR_SendFileModified("QVR-7m USB", path.c_str(), 0, 0), 0);
  const auto data = onlyJob().data;
  const std::size_t at = test::jobNameEnd({});
  EXPECT_EQ(load_be32(&data[at + 4]), 128u);
  EXPECT_EQ(std::string(data.begin() + at + 8, data.begin() + at + 136), name.substr(0, 128));
  EXPECT_EQ(onlyJob().title, std::string(140, 'n'));
}

// The raw functions return small negative codes (-1 missing input, -2 start failed, -6 write or
// finish failed). QVPrintData and QVPrintData_AJD turn them into the client codes -1801, -1802 and
// -1806.
TEST_F(SendTest, FailuresCancelTheJobAndTranslateForClients) {
  const std::string path = write("job.zeq7", buildJobFile());
  const std::string missing = dir_ + "/missing.zeq7";
  EXPECT_EQ(QVR_SendFileWithName("QVR-7m USB", missing.c_str(), "t"), -1);
  EXPECT_EQ(QVPrintData("QVR-7m USB", missing.c_str(), "t"), -1801);
  EXPECT_EQ(QVPrintData_AJD("QVR-7m USB", dir_.c_str(), 0), -1801);  // a folder is no job file
  EXPECT_EQ(QVR_SendFileModified("QVR-7m USB", nullptr, 0, 0), -1);
  EXPECT_EQ(QVPrintData("No such queue", path.c_str(), "t"), -1802);

  fake->failWriteAfter = 5000;
  EXPECT_EQ(QVR_SendFileWithName("QVR-7m USB", path.c_str(), "t"), -6);
  EXPECT_EQ(QVPrintData_AJD("QVR-7m USB", path.c_str(), 0), -1806);
  fake->failWriteAfter = SIZE_MAX;
  // A document the scheduler does not accept at the end is a failed send.
  fake->failFinish = true;
  EXPECT_EQ(QVR_SendFileWithName("QVR-7m USB", path.c_str(), "t"), -6);
  fake->failFinish = false;
  fake->failStart = true;
  EXPECT_EQ(QVR_SendFileModified("QVR-7m USB", path.c_str(), 0, 0), -2);

  const auto jobs = fake->jobs();
  // Not every failing call opens a job, but the seven jobs that were opened must all end cancelled
  // rather than finished.
  ASSERT_EQ(jobs.size(), 7u);
  for (const auto& job : jobs) EXPECT_EQ(job.end, FakePrintSystem::Job::End::kCancelled);
}

// With no viewer running, file output fails with -99, or -1407 for clients, and writes no cache
// file.
TEST_F(SendTest, FileOutputNeedsTheViewerAndLeavesA0777File) {
  const auto file = buildJobFile();
  const std::string path = write("job.zeq7", file);
  EXPECT_EQ(QVR_SendFileWithName("QVR-2 file", path.c_str(), "t"), -99);
  EXPECT_EQ(QVPrintData("QVR-2 file", path.c_str(), "t"), -1407);
  EXPECT_TRUE(cacheFiles().empty());
  // Another user's viewer takes no job of this user.
  if (const std::optional<uid_t> nobody = test::nobodyUser(); nobody && ::getuid() == 0) {
    test::FakeProcess others("QVR2FileViewer", nobody);
    ASSERT_TRUE(others.running());
    EXPECT_EQ(QVR_SendFileWithName("QVR-2 file", path.c_str(), "t"), -99);
    EXPECT_TRUE(cacheFiles().empty());
  }

  test::FakeProcess viewer("QVR2FileViewer");
  ASSERT_TRUE(viewer.running());
  ::umask(022);
  ASSERT_EQ(QVR_SendFileWithName("QVR-2 file", path.c_str(), "t"), 0);
  // Two jobs in the same second do not overwrite each other.
  ASSERT_EQ(QVR_SendFileModified("QVR-2 file", path.c_str(), 0, 0), 0);
  EXPECT_TRUE(fake->jobs().empty());
  EXPECT_EQ(fs::status(cache_).permissions(), fs::perms::all);
  EXPECT_FALSE(fs::exists(dir_ + "/caches/com.vantor.qvr7m"));
  const auto files = cacheFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    EXPECT_EQ(f.extension(), ".zeq2");
    const std::string stem = f.stem().string();
    // Cache files are named with digits only and end in ".zeq2".
    EXPECT_TRUE(!stem.empty() && std::all_of(stem.begin(), stem.end(), ::isdigit)) << f;
    EXPECT_EQ(fs::status(f).permissions(), fs::perms::all) << f;
  }
  // One is the file as it was, the other the same size with the commands.
  const std::vector<std::vector<uint8_t>> contents = {read(files[0]), read(files[1])};
  // One send was raw and one modified, and the modified copy is the same size as the original.
  EXPECT_TRUE(contents[0] == file || contents[1] == file);
  EXPECT_TRUE(contents[0].size() == file.size() && contents[1].size() == file.size());

  // The ink-server model has no file-output target at all.
  EXPECT_EQ(QVR_SendFileWithName("Ink server file", path.c_str(), "t"), -99);
}

TEST_F(SendTest, FailedFileOutputLeavesNothingBehind) {
  // Its own model and viewer: the test above needs the QVR-2 viewer absent
  // while tests run in parallel.
  cache_ = dir_ + "/caches/com.vantor.qvr150/";
  test::FakeProcess viewer("QVR150FileViewer");
  ASSERT_TRUE(viewer.running());
  EXPECT_EQ(QVR_SendFileWithName("QVR150 file", (dir_ + "/missing").c_str(), "t"), -1);
  EXPECT_TRUE(cacheFiles().empty());

  // A write that falls short: the file size limit stops the job file.
  const std::string path = write("job.zeq7", buildJobFile());
  // Capping the file size at 4096 bytes makes writing the job file fail partway. SIGXFSZ is
  // ignored so that the failed write returns an error instead of killing the process.
  rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const int result = QVR_SendFileWithName("QVR150 file", path.c_str(), "t");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // The limits are restored before this check, so a failing assertion cannot leave them in place.
  // A short write gives -7 and leaves no partial file.
  EXPECT_EQ(result, -7);
  EXPECT_TRUE(cacheFiles().empty());
}

// A resource name is looked up as a .zeq7 file in the resource folder. A missing name, a name that
// climbs out with "..", and a null name each give -1 with a cancelled job.
TEST_F(SendTest, ResourcesComeFromTheResourceFolder) {
  fs::create_directories(dir_ + "/resources");
  const auto file = buildJobFile();
  write("resources/nozzle-check.zeq7", file);
  EXPECT_EQ(QVR_SendResource("QVR-7m USB", "nozzle-check"), 0);
  EXPECT_EQ(QVR_SendResource("QVR-7m USB", "missing"), -1);
  EXPECT_EQ(QVR_SendResource("QVR-7m USB", "../resources/nozzle-check"), -1);
  EXPECT_EQ(QVR_SendResource("QVR-7m USB", nullptr), -1);
  const auto jobs = fake->jobs();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].title, "nozzle-check");
  EXPECT_EQ(jobs[0].data, file);
  EXPECT_EQ(jobs[0].end, FakePrintSystem::Job::End::kFinished);
  for (std::size_t i = 1; i < jobs.size(); ++i) EXPECT_EQ(jobs[i].end, FakePrintSystem::Job::End::kCancelled);
}

}  // namespace
}  // namespace qvr

namespace qvr {
namespace {

// validUtf8 replaces every byte of a malformed, overlong, surrogate, truncated or out-of-range
// sequence with its own '?'. jobTitleOf drops the folders and only the last extension.
TEST(JobTitle, KeepsValidUtf8AndMarksEveryStrayByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC0\x80", "??"},            // overlong NUL
      {"\xED\xA0\x80", "???"},       // surrogate
      {"end\xE2\x82", "end??"},      // cut short
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(validUtf8(in), out) << in;
  EXPECT_EQ(jobTitleOf("/a/b/shirt.front.zeq7"), "shirt.front");
  EXPECT_EQ(jobTitleOf("noext"), "noext");
}

}  // namespace
}  // namespace qvr
