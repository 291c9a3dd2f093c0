// The filter program run as the print system runs it, without a scheduler:
// what a job that cannot be printed leaves behind (exit status, ERROR line,
// job file, standard output), for a file-output queue and a printer queue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filter/filter_fixture.h"
#include "library/printing/spool_file.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

// 7x8 platen: 4200 x 4800 pixels, 504 x 576 points.
constexpr int kWidth = 4200;
constexpr unsigned kFullBox[4] = {0, 0, 504, 576};
constexpr const char* kSides = "com.apple.print.PrintSettings.PMTotalSidesImaged..n.=1";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status = -1;  // exit status, -1 when it did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

class FilterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(QVR7M_BINARY_DIR) + "/filter/rastertoqvr7m";
    if (::access(program_.c_str(), X_OK) != 0) GTEST_SKIP() << "the filter is not built";
    cache_ = work_.path() + "/cache/";
    fs::create_directories(cache_);
  }

  // Runs the filter as queue `queue` on job 7 with the options; the raster
  // file is argument 6 when given, else standard input is `input`.
  Outcome run(const std::string& queue, const std::string& options, const std::string& rasterFile,
              const std::string& input = "/dev/null") {
    const std::string out = work_.path() + "/stdout", err = work_.path() + "/stderr";
    std::vector<std::string> args = {queue, "7", user(), "Sample job", "1", std::string(kSides) + " " + options};
    if (!rasterFile.empty()) args.push_back(rasterFile);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("PPD", (std::string(QVR7M_SOURCE_DIR) + "/resources/qvr7m.ppd").c_str(), 1);
      ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 1);
      ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
      const int in = ::open(input.c_str(), O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0) ::_exit(127);
      ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program_.c_str(), argv.data());
      ::_exit(127);
    }
    Outcome result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = readText(out);
    result.err = readText(err);
    return result;
  }

  static std::string user() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "root";
  }

  std::vector<fs::path> cacheFiles() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(cache_)) files.push_back(e.path());
    return files;
  }

  TempFolder work_;
  std::string program_;
  std::string cache_;
};

TEST_F(FilterProgramTest, RastersThatCannotBePrintedLeaveNoJob) {
  const std::string dir = work_.path();
  ASSERT_TRUE(writeRaster(dir + "/good.ras", rgbHeader(kWidth, 20, 504, 576, kFullBox)));
  const std::string good = readText(dir + "/good.ras");
  std::ofstream(dir + "/empty");
  std::ofstream(dir + "/cut", std::ios::binary) << good.substr(0, 20);
  cups_page_header2_t header = rgbHeader(kWidth, 20, 504, 576, kFullBox);
  header.cupsWidth = 0;
  ASSERT_TRUE(writeRaster(dir + "/no-width.ras", header, 0));
  header = rgbHeader(kWidth, 20, 504, 576, kFullBox);
  header.cupsBytesPerLine = 3 * kWidth + 6;
  ASSERT_TRUE(writeRaster(dir + "/padded.ras", header, 0));
  ASSERT_TRUE(writeRaster(dir + "/wide.ras", rgbHeader(5000, 20, 504, 576, kFullBox)));

  struct Case {
    const char* what;
    std::string file;   // argument 6; "" reads standard input
    std::string input;  // standard input
  } cases[] = {
      {"empty file", dir + "/empty", "/dev/null"},
      {"cut inside the header", dir + "/cut", "/dev/null"},
      {"a folder", dir, "/dev/null"},
      {"no width", dir + "/no-width.ras", "/dev/null"},
      {"line bytes not 3 x width", dir + "/padded.ras", "/dev/null"},
      {"wider than the platen", dir + "/wide.ras", "/dev/null"},
      {"nothing on standard input", "", "/dev/null"},
      {"cut header on standard input", "", dir + "/cut"},
  };
  for (const char* queue : {"_FileOutput", "QVR7m"}) {
    for (const Case& c : cases) {
      const Outcome r = run(queue, "PageSize=7x8", c.file, c.input);
      EXPECT_EQ(r.status, 1) << queue << ": " << c.what << "\n" << r.err;
      EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << queue << ": " << c.what << "\n" << r.err;
      EXPECT_EQ(r.out.size(), 0u) << queue << ": " << c.what;
      EXPECT_TRUE(cacheFiles().empty()) << queue << ": " << c.what;
    }
  }

  // The good raster is printed and handed over.
  const Outcome r = run("_FileOutput", "PageSize=7x8", dir + "/good.ras");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(cache_ + "7.zeq7"));
  EXPECT_EQ(fs::status(cache_ + "7.zeq7").permissions(), fs::perms::all);
}

TEST_F(FilterProgramTest, SpoolRecordsThatGoBackFailTheJob) {
  // Records written over page lines already printed: the second is refused
  // with -1603 (status 0xBD), and the file-output job is not handed over.
  NumberedFile spool = createSpoolFile(cache_, 1700000000);
  ASSERT_GE(spool.fd, 0);
  const std::vector<uint8_t> rows(static_cast<std::size_t>(kWidth) * 600 * 4, 200);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(appendSpoolRecord(spool.fd, kWidth, 600, 0, rows.data()));
  ASSERT_TRUE(appendSpoolEnd(spool.fd));
  ::close(spool.fd);
  const Outcome r = run("_FileOutput", "PageSize=7x8 ZeResolution=1212api ZeJobID=" + std::to_string(spool.number), "");
  EXPECT_EQ(r.status, -1603 & 0xFF) << r.err;
  EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(cache_ + "7.zeq7"));
}

}  // namespace
}  // namespace qvr::test
