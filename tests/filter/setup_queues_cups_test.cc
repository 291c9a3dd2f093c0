// The queue set-up script against a private scheduler: the queues it adds,
// the cache folder it makes, and the options a job brings to the filter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cups/cupsd_fixture.h"
#include "filter/filter_fixture.h"

namespace qvr::test {
namespace {

class SetupQueuesTest : public CupsTest {};

TEST_F(SetupQueuesTest, AddsQueuesWhoseJobsCarryTheSidesImagedDefault) {
  // A stand-in filter that notes its arguments: only the queue set-up is
  // under test here.
  const std::string root = daemon_->root();
  const std::string standIn = root + "/stand-in-filter";
  {
    std::ofstream script(standIn);
    script << "#!/bin/sh\nprintf '%s\\n' \"$PRINTER\" \"$5\" > " << root << "/out/args.$1\ncat >/dev/null\n";
  }
  ::chmod(standIn.c_str(), 0755);
  const std::string cache = root + "/out/cache/";
  std::string output;
  ASSERT_EQ(runProgram({"sh", std::string(QVR7M_SOURCE_DIR) + "/resources/setup-queues.sh", "--filter", standIn,
                        "--filter-dir", root + "/lib/filter", "--ppd-dir", "", "--cache", cache, "--device",
                        "file:///dev/null", "--printer", "QVR7m"},
                       &output),
            0)
      << output;

  struct stat st;
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);

  ASSERT_EQ(runProgram({"lpstat", "-l", "-p", "_FileOutput"}, &output), 0);
  EXPECT_NE(output.find("Description: _FileOutput"), std::string::npos) << output;

  // A CUPS raster goes straight to the filter; a spool job's options arrive
  // verbatim, its "api" resolution included.
  TempFolder folder;
  const std::string page = folder.path() + "/page.ras";
  const unsigned box[4] = {0, 0, 504, 576};
  ASSERT_TRUE(writeRaster(page, rgbHeader(1, 1, 504, 576, box)));
  ::chmod(folder.path().c_str(), 0755);
  ASSERT_EQ(runProgram({"lp", "-d", "_FileOutput", "-o", "ZeResolution=1212api", "-o", "ZeJobID=42", page}, &output), 0)
      << output;
  ASSERT_EQ(runProgram({"lp", "-d", "QVR7m", page}, &output), 0) << output;
  ASSERT_TRUE(daemon_->waitForJobs());
  for (const char* job : {"1", "2"}) {
    std::ifstream in(root + "/out/args." + job);
    std::stringstream args;
    args << in.rdbuf();
    EXPECT_NE(args.str().find("com.apple.print.PrintSettings.PMTotalSidesImaged..n.=1"), std::string::npos)
        << args.str();
    if (job[0] == '1') {
      EXPECT_NE(args.str().find("_FileOutput"), std::string::npos) << args.str();
      EXPECT_NE(args.str().find("ZeResolution=1212api"), std::string::npos) << args.str();
    }
  }
}

}  // namespace
}  // namespace qvr::test
