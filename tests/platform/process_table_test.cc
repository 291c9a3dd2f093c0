#include "platform/process_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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

TEST(ProcessTable, OwnLookUpCountsOnlyTheCallingUsersProcesses) {
  const std::optional<uid_t> nobody = test::nobodyUser();
  if (::getuid() != 0 || !nobody) GTEST_SKIP() << "needs root to run a process as another user";
  {
    test::FakeProcess other("QVRTestOtherUsr", nobody);
    ASSERT_TRUE(other.running());
    EXPECT_EQ(processRunning("QVRTestOtherUsr"), true);
    EXPECT_GT(processId("QVRTestOtherUsr").value_or(-1), 0);
    EXPECT_EQ(ownProcessRunning("QVRTestOtherUsr"), false);
  }
  // Names past comm's 15 bytes go the argv[0] way; the user rule holds there too.
  test::FakeProcess otherLong("QVRTestOtherUserLong", nobody);
  test::FakeProcess own("QVRTestOwnUserLong");
  ASSERT_TRUE(otherLong.running() && own.running());
  EXPECT_EQ(ownProcessRunning("QVRTestOtherUserLong"), false);
  EXPECT_EQ(ownProcessRunning("QVRTestOwnUserLong"), true);
  EXPECT_EQ(ownProcessRunning(""), false);
}

TEST(ProcessTable, TheSeamShowsOnlyTheChildrenOfTheGivenProcess) {
  test::FakeProcess child("QVRTestSeamKid");
  ASSERT_TRUE(child.running());
  limitProcessTableToChildrenOf(::getppid());
  EXPECT_EQ(processRunning("QVRTestSeamKid"), false);
  EXPECT_EQ(ownProcessRunning("QVRTestSeamKid"), false);
  EXPECT_EQ(processId("QVRTestSeamKid"), -1);
  {
    test::OwnChildProcessesOnly scope;
    EXPECT_EQ(processRunning("QVRTestSeamKid"), true);
    EXPECT_EQ(ownProcessRunning("QVRTestSeamKid"), true);
  }
  // The scope ends with every process visible again.
  child.stop();
  test::FakeProcess again("QVRTestSeamKid");
  limitProcessTableToChildrenOf(1);
  EXPECT_EQ(processRunning("QVRTestSeamKid"), false);
  limitProcessTableToChildrenOf(0);
  EXPECT_EQ(processRunning("QVRTestSeamKid"), true);
}

TEST(ProcessTable, ProcessesEndingDuringTheScanDoNotFailTheLookUp) {
  // Reading /proc/PID/cmdline of a process that has just ended fails with
  // ESRCH; the look-up must take that as no match, not fail or throw.
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done) {
      const pid_t child = ::fork();
      if (child == 0) ::_exit(0);
      if (child > 0) ::waitpid(child, nullptr, 0);
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int scans = 0;
  while (std::chrono::steady_clock::now() < end) {
    EXPECT_NO_THROW(EXPECT_EQ(processRunning("QVRTestNobodysLongName"), false));
    EXPECT_NO_THROW(EXPECT_EQ(processRunning("QVRTestNobody"), false));
    ++scans;
  }
  done = true;
  churn.join();
  EXPECT_GT(scans, 0);
}

}  // namespace
}  // namespace qvr::platform
