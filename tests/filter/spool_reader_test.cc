// The spool loop against a writer that follows the hand-over: records and
// an end marker under the writer's lock.
#include "filter/spool_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "filter/filter_fixture.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 40;
constexpr int kHeight = 1300;

// The library's side of the hand-over, as the reader expects it.
class SpoolWriter {
 public:
  explicit SpoolWriter(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    ::fchmod(fd_, 0444);
  }
  ~SpoolWriter() { close(); }
  bool ok() const { return fd_ >= 0; }
  void header(uint32_t width, uint32_t lines, uint32_t bpp, int32_t first) {
    const uint32_t words[4] = {width, lines, bpp, static_cast<uint32_t>(first)};
    write(words, sizeof words);
  }
  // A record of lines rows, pixel value (row + first) mod 256 in every byte.
  void record(int first, int lines, uint32_t width = kWidth) {
    ::fchmod(fd_, 0222);
    header(width, static_cast<uint32_t>(lines), 4, first);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * 4 * lines);
    for (int r = 0; r < lines; ++r)
      std::memset(pixels.data() + static_cast<std::size_t>(r) * width * 4, (first + r) & 0xFF, width * 4);
    write(pixels.data(), pixels.size());
    ::fchmod(fd_, 0444);
  }
  void endMarker() {
    const uint8_t zeros[32] = {};
    write(zeros, sizeof zeros);
  }
  void write(const void* data, std::size_t n) { ASSERT_EQ(::write(fd_, data, n), static_cast<ssize_t>(n)); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class SpoolReaderTest : public ::testing::Test {
 protected:
  filter::SpoolSource source() const {
    filter::SpoolSource s;
    s.path = path_;
    s.owner = ::geteuid();
    s.openWait = 200ms;
    s.poll = 5ms;
    return s;
  }
  bool exists() const { return ::access(path_.c_str(), F_OK) == 0; }

  TempFolder folder_;
  std::string path_ = filter::spoolFilePath(folder_.path(), "1700000000");
  BandRecorder target_{kWidth, kHeight};
};

TEST(SpoolPath, IsBuiltFromTheJobId) {
  EXPECT_EQ(filter::spoolFilePath("/c/", "42"), "/c/42.tmp");
  EXPECT_EQ(filter::spoolFilePath("/c", "42"), "/c/42.tmp");
  EXPECT_EQ(filter::spoolFilePath("/c/", "0"), "");
  EXPECT_EQ(filter::spoolFilePath("/c/", "-5"), "");
  EXPECT_EQ(filter::spoolFilePath("/c/", "99999999999"), "");
}

TEST_F(SpoolReaderTest, CompleteFileIsReadInBandsAndDeleted) {
  {
    SpoolWriter writer(path_);
    ASSERT_TRUE(writer.ok());
    writer.record(0, 700);  // one record taller than a band
    writer.record(1000, 300);
    writer.endMarker();
  }
  EXPECT_EQ(filter::processSpool(source(), target_), 0);
  std::vector<std::pair<int, int>> got;
  for (const auto& b : target_.bands) got.emplace_back(b.firstLine, b.lines);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 600}, {600, 100}, {1000, 300}}));
  EXPECT_TRUE(target_.bands[1].rgba);
  EXPECT_EQ(target_.bands[1].rows[0], 600 & 0xFF);
  EXPECT_EQ(target_.bands[1].rows.back(), 699 & 0xFF);
  EXPECT_FALSE(exists());
}

TEST_F(SpoolReaderTest, OnlyTheEndMarkerMeansNoRecord) {
  {
    SpoolWriter writer(path_);
    writer.endMarker();
  }
  EXPECT_EQ(filter::processSpool(source(), target_), 1);
  EXPECT_FALSE(exists());
}

TEST_F(SpoolReaderTest, WaitsForASlowWriterHoldingItsLock) {
  SpoolWriter writer(path_);
  std::thread host([&] {
    writer.record(0, 10);
    std::this_thread::sleep_for(300ms);  // longer than the open wait: only the lock counts now
    writer.write("\x28\0\0\0", 4);       // a header split over two writes
    std::this_thread::sleep_for(50ms);
    writer.write("\x05\0\0\0\x04\0\0\0\x0a\0\0\0", 12);
    writer.write(std::vector<uint8_t>(kWidth * 4 * 5, 7).data(), kWidth * 4 * 5);
    writer.endMarker();
    writer.close();
  });
  EXPECT_EQ(filter::processSpool(source(), target_), 0);
  host.join();
  ASSERT_EQ(target_.bands.size(), 2u);
  EXPECT_EQ(target_.bands[1].firstLine, 10);
  EXPECT_EQ(target_.bands[1].lines, 5);
}

TEST_F(SpoolReaderTest, VanishedWriterFailsTheJob) {
  for (const int cut : {0, 8, 16 + 100}) {  // after a record, inside a header, inside pixels
    ::unlink(path_.c_str());
    {
      SpoolWriter writer(path_);
      writer.record(0, 10);
      if (cut >= 16) {
        writer.header(kWidth, 10, 4, 10);
        writer.write(std::vector<uint8_t>(cut - 16).data(), cut - 16);
      } else if (cut > 0) {
        writer.write("\x28\0\0\0\x0a\0\0\0", cut);
      }
    }
    EXPECT_EQ(filter::processSpool(source(), target_), filter::kSpoolUnavailable) << cut;
    EXPECT_TRUE(exists()) << cut;
  }
}

TEST_F(SpoolReaderTest, WaitsAreBoundedWhateverHoldsTheName) {
  // A FIFO under the spool name must not block the open; a file whose writer
  // left without an end marker while someone else holds a lock on it must
  // not keep the job waiting past the stall wait.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(filter::processSpool(source(), target_), filter::kSpoolUnavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::unlink(path_.c_str());

  {
    SpoolWriter writer(path_);
    writer.record(0, 10);
  }
  const int locker = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(locker, 0);
  ASSERT_EQ(::flock(locker, LOCK_EX), 0);
  auto s = source();
  s.stallWait = 300ms;
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(filter::processSpool(s, target_), filter::kSpoolUnavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(target_.bands.size(), 1u);
  ::close(locker);
}

TEST_F(SpoolReaderTest, AWriterThatKeepsWritingOutlastsTheStallWait) {
  SpoolWriter writer(path_);
  std::thread host([&] {
    for (int first = 0; first < 120; first += 10) {
      writer.record(first, 10);
      std::this_thread::sleep_for(100ms);  // 1.2 s in all, each pause well under the wait
    }
    writer.endMarker();
    writer.close();
  });
  auto s = source();
  s.stallWait = 1s;
  EXPECT_EQ(filter::processSpool(s, target_), 0);
  host.join();
  EXPECT_EQ(target_.bands.size(), 12u);
}

TEST_F(SpoolReaderTest, RecordsThatDoNotFitThePageAreRefusedBeforeAnyBand) {
  struct Case {
    uint32_t width, lines, bpp;
    int32_t first;
  } cases[] = {{kWidth, 10, 3, 0},
               {kWidth + 1, 10, 4, 0},
               {kWidth, 0, 4, 0},
               {kWidth, kHeight + 1, 4, 0},
               {kWidth, 10, 4, -1},
               {kWidth, 10, 4, kHeight},
               {0xFFFFFFFF, 0xFFFFFFFF, 4, 0}};
  for (const auto& c : cases) {
    ::unlink(path_.c_str());
    target_.bands.clear();
    {
      SpoolWriter writer(path_);
      writer.header(c.width, c.lines, c.bpp, c.first);
      writer.endMarker();
    }
    EXPECT_EQ(filter::processSpool(source(), target_), filter::kSpoolBadRecord) << c.width << " " << c.lines;
    EXPECT_TRUE(target_.bands.empty());
  }
}

TEST_F(SpoolReaderTest, RecordsRunningPastThePageEndAreCutAtIt) {
  // Each case: a record and then a small one at line 5, which must still be
  // read from its place after the lines below the page were passed over.
  struct Case {
    int first, lines;
    std::vector<std::pair<int, int>> bands;  // first line, lines
  } cases[] = {
      {kHeight - 1, 601, {{kHeight - 1, 1}, {5, 10}}},
      {kHeight - 600, 1200, {{kHeight - 600, 600}, {5, 10}}},
      {1000, kHeight, {{1000, 300}, {5, 10}}},
      {0, kHeight, {{0, 600}, {600, 600}, {1200, 100}, {5, 10}}},  // the whole page, nothing cut
  };
  for (const auto& c : cases) {
    ::unlink(path_.c_str());
    target_.bands.clear();
    {
      SpoolWriter writer(path_);
      writer.record(c.first, c.lines);
      writer.record(5, 10);
      writer.endMarker();
    }
    EXPECT_EQ(filter::processSpool(source(), target_), 0) << c.first << "+" << c.lines;
    std::vector<std::pair<int, int>> got;
    for (const auto& b : target_.bands) {
      got.emplace_back(b.firstLine, b.lines);
      // Every band holds its own lines: row r of a band is line firstLine + r.
      EXPECT_EQ(b.rows.front(), b.firstLine & 0xFF);
      EXPECT_EQ(b.rows.back(), (b.firstLine + b.lines - 1) & 0xFF);
    }
    EXPECT_EQ(got, c.bands) << c.first << "+" << c.lines;
    EXPECT_FALSE(exists());
  }
}

TEST(SpoolReader, FuzzerFindingKeepsEveryBandOnThePage) {
  // Found by the fuzz target, on its 16 x 1500 page: a record of 601 lines
  // at line 1499 was handed over whole, its second band at line 2099.
  std::ifstream in(std::string(QVR7M_SOURCE_DIR) + "/tests/fixtures/filter/spool_band_below_page.spool",
                   std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TempFolder folder;
  filter::SpoolSource source;
  source.path = filter::spoolFilePath(folder.path(), "1");
  source.owner = ::geteuid();
  source.openWait = 0ms;
  source.poll = 1ms;
  std::ofstream(source.path, std::ios::binary) << bytes;
  BandRecorder target(16, 1500);
  filter::processSpool(source, target);
  ASSERT_FALSE(target.bands.empty());
  for (const auto& b : target.bands) {
    EXPECT_GE(b.firstLine, 0);
    EXPECT_GT(b.lines, 0);
    EXPECT_LE(b.firstLine + b.lines, 1500) << b.firstLine << "+" << b.lines;
  }
}

TEST_F(SpoolReaderTest, MissingLinkedOrForeignFilesAreNotRead) {
  EXPECT_EQ(filter::processSpool(source(), target_), filter::kSpoolUnavailable);

  const std::string real = folder_.path() + "/real";
  {
    SpoolWriter writer(real);
    writer.endMarker();
  }
  ASSERT_EQ(::symlink(real.c_str(), path_.c_str()), 0);
  EXPECT_EQ(filter::processSpool(source(), target_), filter::kSpoolUnavailable);
  ::unlink(path_.c_str());

  {
    SpoolWriter writer(path_);
    writer.endMarker();
  }
  auto foreign = source();
  foreign.owner = ::geteuid() + 1;
  EXPECT_EQ(filter::processSpool(foreign, target_), filter::kSpoolUnavailable);
  EXPECT_TRUE(exists());
}

TEST_F(SpoolReaderTest, BandErrorKeepsTheFile) {
  {
    SpoolWriter writer(path_);
    writer.record(0, 10);
    writer.endMarker();
  }
  target_.failWith = -1602;
  EXPECT_EQ(filter::processSpool(source(), target_), -1602);
  EXPECT_TRUE(exists());
}

}  // namespace
}  // namespace qvr::test
