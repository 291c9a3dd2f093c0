// The filter program end to end: files printed with lp on a private
// scheduler, through the stock CUPS filters and rastertoqvr7m, into job data
// that the job-format walker and the job-file reader accept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cups/cupsd_fixture.h"
#include "cups/project_queues_fixture.h"
#include "filter/filter_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "qvr7m_printer.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSamples = std::string(QVR7M_SOURCE_DIR) + "/resources/samples/";

// What the job-file reader makes of a job file.
struct ReadJob {
  int code = -1;
  std::string message;
  int resolutionIndex = -1;
  int highlight = -1;
  std::string platen;
  std::vector<int> kinds;  // layer kinds, entry by entry
};

ReadJob readJob(const std::string& path) {
  CZepFile zep(path.c_str());
  char message[256] = {};
  uint32_t background = 0;
  ReadJob job;
  job.code = zep.LoadData(message, 0, &background, 1, 0, 0, 0);
  job.message = message;
  if (job.code < 0) return job;
  job.resolutionIndex = zep.mResolutionIndex;
  job.highlight = zep.mHighlight;
  job.platen.assign(zep.mPlatenName, strnlen(zep.mPlatenName, sizeof zep.mPlatenName));
  for (int entry = 0; entry < zep.GetLayerCount(); ++entry) job.kinds.push_back(zep.GetLayerInfo(entry) & 0x0F);
  return job;
}

// The project's queues on a private scheduler, with the checks of the
// printer queue's job data.
class FilterCupsTest : public ProjectQueuesTest {
 protected:
  // Returns the queue's printer-error-policy ("" when it cannot be read).
  static std::string errorPolicy(const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-error-policy");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    const char* policy = ippGetString(ippFindAttribute(response, "printer-error-policy", IPP_TAG_ZERO), 0, nullptr);
    std::string result = policy ? policy : "";
    ippDelete(response);
    return result;
  }

  // Checks the printer queue's last job data with the walker and the reader.
  ReadJob checkPrinterOutput() {
    const JobWalk walk = walkJobFile(output_);
    EXPECT_TRUE(walk.ok) << walk.error;
    EXPECT_FALSE(walk.job.layers.empty());
    EXPECT_FALSE(walk.job.rasterLinesPerPlane.empty()) << "no raster lines";
    EXPECT_EQ(walk.job.jobName, "Sample job");
    return readJob(output_);
  }
};

TEST_F(FilterCupsTest, PrintsPdfPngAndJpegIntoJobData) {
  ASSERT_EQ(print(kPrinter, kSamples + "sample-7x8.pdf", {"PageSize=7x8"}), IPP_JSTATE_COMPLETED) << errorLog();
  ReadJob pdf = checkPrinterOutput();
  ASSERT_EQ(pdf.code, 0) << pdf.message;
  EXPECT_EQ(pdf.resolutionIndex, 1);  // the PPD's 1212dpi
  EXPECT_EQ(pdf.platen, "7 x 8");

  // The stock image filter crops its raster to the placed picture: it is
  // placed on the platen, not refused.
  int id = 0;
  ASSERT_EQ(print(kFileOutput, kSamples + "sample.png", {"PageSize=7x8"}, &id), IPP_JSTATE_COMPLETED) << errorLog();
  const std::string jobFile = cache_ + std::to_string(id) + ".zeq7";
  struct stat st;
  ASSERT_EQ(::stat(jobFile.c_str(), &st), 0) << errorLog();
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  const JobWalk walk = walkJobFile(jobFile);
  EXPECT_TRUE(walk.ok) << walk.error;
  EXPECT_EQ(readJob(jobFile).code, 0);

  ASSERT_EQ(print(kPrinter, kSamples + "sample.jpg", {"PageSize=7x8", "ZeInk=ColorOnly"}), IPP_JSTATE_COMPLETED)
      << errorLog();
  const ReadJob jpeg = checkPrinterOutput();
  ASSERT_EQ(jpeg.code, 0) << jpeg.message;
  EXPECT_EQ(jpeg.kinds, std::vector<int>{1});
}

TEST_F(FilterCupsTest, PrintsTheLargeGarmentPlaten) {
  ASSERT_EQ(print(kPrinter, kSamples + "sample-7x8.pdf", {"PageSize=16x18"}), IPP_JSTATE_COMPLETED) << errorLog();
  const ReadJob job = checkPrinterOutput();
  ASSERT_EQ(job.code, 0) << job.message;
  EXPECT_EQ(job.platen, "16x18");
}

TEST_F(FilterCupsTest, SpoolJobOfAnOutsideApplicationPrintsWhole) {
  // The application prints through the library: the bands go to the spool
  // image file, the submitted job brings the filter, which reads them while
  // they come.
  ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
  ::setenv("QVR7M_DRIVER_DIR", driver_.c_str(), 1);
  _QVR7M_OPTION option{};
  option.copies = 1;
  option.pageSize = 4;  // 7x8
  option.inkMode = 2;   // WhiteColor
  option.resolution = 1;
  option.inkVolume = 10;
  option.highlight = 5;
  option.mask = 3;
  option.minWhite = 1;
  std::memcpy(option.jobName, "Sample job", 10);
  _PRINTER_PARAM* handle = nullptr;
  ASSERT_EQ(QVOpenPrinter(&handle, kPrinter, option), 0);
  constexpr int kWidth = 4200;
  for (int y = 0; y < 1800; y += 600) {
    std::vector<uint8_t> rows(static_cast<std::size_t>(kWidth) * 600 * 4, 255);
    for (std::size_t i = 0; i < rows.size(); i += 4) rows[i + y / 600] = 40;  // a red, green, blue band
    ASSERT_EQ(QVProcessImage_RGBA(handle, {kWidth, 600}, rows.data(), y, false), 0);
  }
  ASSERT_EQ(QVClosePrinter(handle), 0);
  ::unsetenv("QVR7M_CACHE_DIR");
  ::unsetenv("QVR7M_DRIVER_DIR");
  ASSERT_TRUE(daemon_->waitForJobs(120s));
  const auto states = daemon_->jobStates(kPrinter);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, IPP_JSTATE_COMPLETED) << errorLog();
  const ReadJob job = checkPrinterOutput();
  ASSERT_EQ(job.code, 0) << job.message;
  EXPECT_EQ(job.platen, "7 x 8");
  EXPECT_NE(errorLog().find("] Spool job:"), std::string::npos);
  // The filter took the spool image file away once it was read whole.
  for (const auto& entry : fs::directory_iterator(cache_)) EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

struct InkCase {
  const char* resolution;
  const char* ink;
  int resolutionIndex;
  const char* highlight;  // null: the PPD default
  bool lowestResolutionAllowed;
};

void PrintTo(const InkCase& c, std::ostream* os) {
  *os << c.resolution << " " << c.ink << " highlight " << (c.highlight ? c.highlight : "default");
}

class FilterInkCupsTest : public FilterCupsTest, public ::testing::WithParamInterface<InkCase> {};

TEST_P(FilterInkCupsTest, PrintsEachResolutionAndInkMode) {
  const InkCase& c = GetParam();
  if (c.lowestResolutionAllowed) {
    // SetupMode bit 0 of the model's property list allows 600 x 600 dpi.
    std::string plist = readText(driver_ + "QVR7m.plist");
    const std::size_t at = plist.find("<integer>0</integer>");
    ASSERT_NE(at, std::string::npos) << plist;
    plist.replace(at, 20, "<integer>1</integer>");
    std::ofstream(driver_ + "QVR7m.plist") << plist;
  }
  std::vector<std::string> options = {"PageSize=7x8", std::string("ZeResolution=") + c.resolution,
                                      std::string("ZeInk=") + c.ink};
  if (c.highlight) options.push_back(std::string("ZeHighlight=") + c.highlight);
  ASSERT_EQ(print(kPrinter, kSamples + "sample-7x8.pdf", options), IPP_JSTATE_COMPLETED) << errorLog();
  const ReadJob job = checkPrinterOutput();
  ASSERT_EQ(job.code, 0) << job.message;
  EXPECT_EQ(job.resolutionIndex, c.resolutionIndex);
  if (c.highlight) {
    EXPECT_EQ(job.highlight, std::atoi(c.highlight));
  }
  // Colour-only and black-only jobs print colour layers only; white-only
  // jobs white ones; white-and-colour jobs both.
  const std::string ink = c.ink;
  bool white = false, colour = false;
  for (int kind : job.kinds) {
    white = white || (kind & 2) != 0;
    colour = colour || (kind & 1) != 0;
  }
  EXPECT_EQ(white, ink == "WhiteOnly" || ink == "WhiteColor");
  EXPECT_EQ(colour, ink != "WhiteOnly");
}

// Garment white jobs at 1206 and 0606 take highlight 1 at most, at 1212 9.
const InkCase kInkCases[] = {
    {"1212dpi", "ColorOnly", 1, nullptr, false},  {"1212dpi", "WhiteOnly", 1, nullptr, false},
    {"1212dpi", "WhiteColor", 1, nullptr, false}, {"1212dpi", "BlackOnly", 1, nullptr, false},
    {"1206dpi", "ColorOnly", 3, nullptr, false},  {"1206dpi", "WhiteOnly", 3, "1", false},
    {"1206dpi", "WhiteColor", 3, "1", false},     {"1206dpi", "BlackOnly", 3, nullptr, false},
    {"12HQdpi", "WhiteOnly", 4, nullptr, false},  {"12HQdpi", "WhiteColor", 4, nullptr, false},
    {"0606dpi", "WhiteColor", 0, "1", true},      {"1212dpi", "WhiteColor", 1, "9", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FilterInkCupsTest, ::testing::ValuesIn(kInkCases),
                         [](const ::testing::TestParamInfo<InkCase>& info) {
                           std::string name = std::string(info.param.resolution) + "_" + info.param.ink;
                           if (info.param.highlight) name += std::string("_Highlight") + info.param.highlight;
                           return name;
                         });

TEST_F(FilterCupsTest, BadOptionAbortsTheJobWithTheCheckCode) {
  // An ink mode the check does not know fails it with -1106: the scheduler
  // sees its low 8 bits.
  // The scheduler stops a job whose filter failed (its error policy is
  // for backends); either way nothing was printed.
  const int state = print(kPrinter, kSamples + "sample-7x8.pdf", {"PageSize=7x8", "ZeInk=Purple"});
  EXPECT_TRUE(state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_ABORTED) << state;
  const std::string log = errorLog();
  EXPECT_NE(log.find("rastertoqvr7m) stopped with status 174"), std::string::npos) << log;
  EXPECT_NE(log.find("code -1106"), std::string::npos) << log;
}

TEST_F(FilterCupsTest, ARefusedJobEndsAloneAndTheNextOnePrints) {
  // The set-up script gives its queues the abort-job policy, whatever they
  // had: a queue set to stop gets it back when the script runs again.
  std::string words;
  ASSERT_EQ(runProgram({"lpadmin", "-p", kPrinter, "-o", "printer-error-policy=stop-printer"}, &words), 0) << words;
  ASSERT_EQ(runProgram({"sh", std::string(QVR7M_SOURCE_DIR) + "/resources/setup-queues.sh", "--no-install", "--cache",
                        cache_, "--device", "file://" + output_, "--printer", kPrinter},
                       &words),
            0)
      << words;
  EXPECT_EQ(errorPolicy(kPrinter), "abort-job");
  EXPECT_EQ(errorPolicy(kFileOutput), "abort-job");

  // White ink at 1206 with the PPD's highlight 5 fails the check (-1108).
  ASSERT_EQ(runProgram({"lpadmin", "-p", kPrinter, "-o", "ZeResolution-default=1206dpi"}, &words), 0) << words;
  const int refused = print(kPrinter, kSamples + "sample-7x8.pdf", {"PageSize=7x8"});
  EXPECT_TRUE(refused == IPP_JSTATE_STOPPED || refused == IPP_JSTATE_ABORTED) << refused;
  EXPECT_NE(errorLog().find("code -1108"), std::string::npos);
  ASSERT_EQ(print(kPrinter, kSamples + "sample-7x8.pdf", {"PageSize=7x8", "ZeResolution=1212dpi"}),
            IPP_JSTATE_COMPLETED)
      << errorLog();
  const ReadJob job = checkPrinterOutput();
  EXPECT_EQ(job.code, 0) << job.message;
}

TEST_F(FilterCupsTest, CancelledJobStopsCleanly) {
  const int id = submit(kFileOutput, kSamples + "sample-7x8.pdf", {"PageSize=16x18"});
  ASSERT_GT(id, 0);
  // Cancel once the filter is writing its job file.
  const std::string jobFile = cache_ + std::to_string(id) + ".zeq7";
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(jobFile) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(jobFile)) << errorLog();
  std::string words;
  ASSERT_EQ(runProgram({"cancel", std::to_string(id)}, &words), 0) << words;
  EXPECT_EQ(finalState(kFileOutput, id), IPP_JSTATE_CANCELED);
  // No half-written job file is left for the viewer, and the filter ended
  // by itself rather than by a signal. The scheduler marks the job cancelled
  // as it signals the filter, so the filter's clean-up may still be under
  // way: give it a moment.
  const auto cleanupDeadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(jobFile) && std::chrono::steady_clock::now() < cleanupDeadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(fs::exists(jobFile));
  const std::string log = errorLog();
  EXPECT_EQ(log.find("rastertoqvr7m) crashed"), std::string::npos) << log;
  EXPECT_EQ(log.find("rastertoqvr7m) stopped with status"), std::string::npos) << log;
}

}  // namespace
}  // namespace qvr::test
