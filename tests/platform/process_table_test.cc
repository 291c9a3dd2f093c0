#include "platform/process_table.h"

#include <gtest/gtest.h>

#include "cups/fake_process_fixture.h"

namespace qvr::platform {
namespace {

TEST(ProcessTable, FindsShortAndLongProgramNamesWhileTheyRun) {
  // 15 bytes fit comm exactly; 17 bytes only argv[0] holds whole.
  for (const std::string name : {"QVR7mFileViewer", "QVR7mSPFileViewer", "QVR2FileViewer"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(processRunning(name), false);
    test::FakeProcess process(name);
    ASSERT_TRUE(process.running());
    EXPECT_EQ(processRunning(name), true);
    process.stop();
    EXPECT_EQ(processRunning(name), false);
  }
}

TEST(ProcessTable, DoesNotTakeAPrefixOrAnExtensionForTheName) {
  test::FakeProcess longer("QVR7mFileViewerX");
  test::FakeProcess shorter("QVR7mFileView");
  ASSERT_TRUE(longer.running());
  // comm of the longer one reads "QVR7mFileViewer": argv[0] must decide.
  EXPECT_EQ(processRunning("QVR7mFileViewer"), false);
  EXPECT_EQ(processRunning("QVR7mFileVie"), false);
  EXPECT_EQ(processRunning(""), false);
}

}  // namespace
}  // namespace qvr::platform
