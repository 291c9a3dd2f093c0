// The print veto's viewer check on the real process table: file-output
// queues print only while the job-file viewer runs.
#include "dialog/core/main_setting.h"
#include "dialog_fixture.h"
#include "tests/cups/fake_process_fixture.h"

namespace qvr::test {
namespace {

// This fixture points the panel's process lookups at the real system table instead of the fake
// one, so shouldPrint sees real running processes.
class ViewerCheckTest : public PanelTest {
 protected:
  dialog::PdeServices systemServices() {
    dialog::PdeServices s = services();
    s.processes = &system_;
    return s;
  }
  dialog::SystemProcessTable system_;
  OwnChildProcessesOnly ownChildren_;
};

TEST_F(ViewerCheckTest, FileOutputPrintsOnlyWithAViewerRunning) {
  host_.printer = "QVR7m_FileOutput";
  dialog::QVMainSetting panel(systemServices());
  ASSERT_TRUE(panel.initWithCallback(&host_));
  // On a file-output queue with no viewer running, the veto raises exactly one alert, the
  // localized ErrorFileViewer text.
  EXPECT_FALSE(panel.shouldPrint());
  ASSERT_EQ(alerts_.alerts.size(), 1u);
  EXPECT_EQ(alerts_.alerts[0].message, panel.localizedString("ErrorFileViewer"));

  // Either process name counts as the viewer. Stopping the process brings the veto back, so the
  // check runs on each call rather than once.
  for (const char* name : {"QVR7mFileViewer", "QVR-7m File Viewer"}) {
    FakeProcess viewer(name);
    ASSERT_TRUE(viewer.running()) << name;
    EXPECT_TRUE(panel.shouldPrint()) << name;
    viewer.stop();
    EXPECT_FALSE(panel.shouldPrint()) << name;
  }
  // A printer queue needs no viewer.
  host_.printer = "QVR7m";
  EXPECT_TRUE(panel.shouldPrint());
}

TEST_F(ViewerCheckTest, AnotherUsersViewerDoesNotCount) {
  const std::optional<uid_t> nobody = nobodyUser();
  // Starting a process under the nobody user needs root, so the test is skipped otherwise.
  if (::getuid() != 0 || !nobody) GTEST_SKIP() << "needs root to run a process as another user";
  host_.printer = "QVR7m_FileOutput";
  dialog::QVMainSetting panel(systemServices());
  ASSERT_TRUE(panel.initWithCallback(&host_));
  for (const char* name : {"QVR7mFileViewer", "QVR-7m File Viewer"}) {
    // The viewer runs under the other user's uid, so the panel's check must skip it.
    FakeProcess viewer(name, nobody);
    ASSERT_TRUE(viewer.running()) << name;
    EXPECT_FALSE(panel.shouldPrint()) << name;
  }
  // Each of the two vetoes in the loop adds one alert, and the second carries the same message.
  ASSERT_EQ(alerts_.alerts.size(), 2u);
  EXPECT_EQ(alerts_.alerts[1].message, panel.localizedString("ErrorFileViewer"));
}

}  // namespace
}  // namespace qvr::test
