// The queue's PPD: what the print system's own checker says of it, and that
// it is what its generator writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "filter/filter_fixture.h"

namespace qvr::test {
namespace {

// The source tree root from the QVR7M_SOURCE_DIR macro; every PPD path below is built on it.
const std::string kSource = QVR7M_SOURCE_DIR;

// Binary mode keeps every byte, so the comparison with the generator's output is exact.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Ppd, PassesCupstestppd) {
  // The test is skipped, not failed, where the shell cannot find cupstestppd.
  if (std::system("command -v cupstestppd >/dev/null 2>&1") != 0) GTEST_SKIP() << "cupstestppd is not installed";
  // With -I filters the checker ignores filter errors; its output is discarded and only its exit
  // status counts.
  const std::string command = "cupstestppd -I filters " + kSource + "/resources/qvr7m.ppd >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Ppd, MatchesItsGenerator) {
  TempFolder folder;
  const std::string out = folder.path() + "/qvr7m.ppd";
  const std::string command = "python3 " + kSource + "/resources/gen_ppd.py " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readAll(out), readAll(kSource + "/resources/qvr7m.ppd"));
}

TEST(Ppd, RoutesRgbRasterToTheFilter) {
  const std::string ppd = readAll(kSource + "/resources/qvr7m.ppd");
  // Each string must appear verbatim; those ending in a newline must also end a line.
  for (const char* line :
       {"*NickName: \"Vantor QVR-7m\"\n", "*cupsFilter: \"application/vnd.cups-raster 0 rastertoqvr7m\"\n",
        "*cupsManualCopies: False\n", "cupsColorSpace 1/cupsColorOrder 0/cupsBitsPerColor 8", "HWResolution[600 600]",
        "*ImageableArea 16x18/16x18 in: \"0 0 1152 1296\"\n"}) {
    EXPECT_NE(ppd.find(line), std::string::npos) << line;
  }
  // No page size of 16x21 may appear anywhere in the PPD.
  EXPECT_EQ(ppd.find("16x21"), std::string::npos);
}

}  // namespace
}  // namespace qvr::test
