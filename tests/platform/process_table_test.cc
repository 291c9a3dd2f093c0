#include "platform/process_table.h"

#include <gtest/gtest.h>

#include "cups/fake_process_fixture.h"

namespace qvr::platform {
namespace {

TEST(ProcessTable, FindsShortAndLongProgramNamesWhileTheyRun) {
  // 15 bytes fit comm exactly; 17 bytes only argv[0] holds whole.
  // Names of no real program: tests of the sender run the viewer names in
  // parallel.
  for (const std::string name : {"QVRTestViewer15", "QVRTestLongViewer", "QVRTestView"}) {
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
  // Names of their own: the test above runs its processes in parallel.
  test::FakeProcess longer("QVRTestSample15X");
  test::FakeProcess shorter("QVRTestSample1");
  ASSERT_TRUE(longer.running());
  // comm of the longer one reads "QVRTestSample15": argv[0] must decide.
  EXPECT_EQ(processRunning("QVRTestSample15"), false);
  EXPECT_EQ(processRunning("QVRTestSample"), false);
  EXPECT_EQ(processRunning(""), false);
}

}  // namespace
}  // namespace qvr::platform
