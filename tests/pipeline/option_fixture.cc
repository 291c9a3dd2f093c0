/*
 * Builds the valid option records the tests start from, makes and removes scratch folders, and
 * gives DriverFolderTest a private driver folder. SetUp makes the folder and points
 * QVR7M_DRIVER_DIR at it, writeSetupMode drops a property list into it, and TearDown clears the
 * variable before deleting the folder.
 */
#include "option_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qvr::test {

_QVR7M_OPTION garmentJob() {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.printMethod = 0;
  o.pageSize = 1;
  o.inkMode = 2;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  return o;
}

_QVR7M_OPTION cutSheetJob() {
  // Starts from garmentJob and changes only printMethod, so the two records differ in that one
  // field.
  _QVR7M_OPTION o = garmentJob();
  o.printMethod = 2;
  return o;
}

std::string makeTempFolder() {
  std::string pattern = ::testing::TempDir() + "qvr-option-XXXXXX";
  // mkdtemp rewrites the XXXXXX suffix in place through data(), so the returned string is the
  // created path; on failure the test is marked failed and the unchanged pattern comes back.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

void removeTree(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or half-removed tree from throwing during teardown.
  std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

void DriverFolderTest::SetUp() {
  folder_ = makeTempFolder();
  setenv("QVR7M_DRIVER_DIR", folder_.c_str(), 1);
}

void DriverFolderTest::TearDown() {
  unsetenv("QVR7M_DRIVER_DIR");
  removeTree(folder_);
}

void DriverFolderTest::writeSetupMode(int value) {
  writeFile(folder_ + "/QVR7m.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n\t<key>SetupMode</key>\n\t<integer>" +
                std::to_string(value) + "</integer>\n</dict>\n</plist>\n");
}

}  // namespace qvr::test
