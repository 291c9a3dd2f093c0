// QVPrintFile in spool mode: the image's bands go through the spool image
// file to the project's filter on a private scheduler, and the complete job
// arrives at the queue's file device.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstring>

#include "cups/project_queues_fixture.h"
#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "qvr7m_job_file.h"

namespace qvr::test {
namespace {

class PrintFileCupsTest : public ProjectQueuesTest {};

TEST_F(PrintFileCupsTest, ImageFilePrintsThroughTheQueue) {
  ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
  ::setenv("QVR7M_DRIVER_DIR", driver_.c_str(), 1);
  std::vector<uint8_t> px(64 * 48 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(i / 4 % 64 * 4);
    px[i + 1] = 90;
    px[i + 2] = static_cast<uint8_t>(i / 256 * 5);
    px[i + 3] = 255;
  }
  const std::string image = work_ + "/picture.png";
  writeRgbaPng(image, 64, 48, px);
  _QVR7M_OPTION option = pageOption(0);  // 7x8: 4200 x 4800
  std::memcpy(option.jobName, "Sample job", 10);
  const int result = QVPrintFile(kPrinter, {600, 300, 2600, 1800}, image.c_str(), false, option);
  ::unsetenv("QVR7M_CACHE_DIR");
  ::unsetenv("QVR7M_DRIVER_DIR");
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(daemon_->waitForJobs(std::chrono::seconds(120)));
  const auto states = daemon_->jobStates(kPrinter);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, IPP_JSTATE_COMPLETED) << errorLog();
  const JobWalk walk = walkJobFile(output_);
  EXPECT_TRUE(walk.ok) << walk.error;
  EXPECT_FALSE(walk.job.rasterLinesPerPlane.empty()) << "no raster lines";
  EXPECT_EQ(walk.job.jobName, "Sample job");
  CZepFile zep(output_.c_str());
  char message[256] = {};
  uint32_t background = 0;
  ASSERT_EQ(zep.LoadData(message, 0, &background, 1, 0, 0, 0), 0) << message;
  EXPECT_EQ(zep.platenName(), "7 x 8");
}

}  // namespace
}  // namespace qvr::test
