// The updater's delegate: its button policy, the deferred masks and its one
// page set, on the frame's recording window and services.
#include "apps/firmware/app_delegate.h"

#include <gtest/gtest.h>

#include "apps/firmware/update_steps.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "tests/apps/firmware/fake_printer.h"

namespace qvr::firmup {
namespace {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// The five button states the tests look at, held as one value so a single EXPECT_EQ compares them
// all through the defaulted operator==.
struct Buttons {
  bool close, back, next, nextShown, finishShown;
  bool operator==(const Buttons&) const = default;
};

// Fields are read in declaration order: Close, Back and Next enabled, then Next and Finish
// visible. Finish's enabled state is left out here and checked on its own in MaskTable.
Buttons read(const wizard::RecordingWindow& w) {
  return {w.isButtonEnabled(kButtonClose), w.isButtonEnabled(kButtonBack), w.isButtonEnabled(kButtonNext),
          w.isButtonVisible(kButtonNext), w.isButtonVisible(kButtonFinish)};
}

// Each row gives a wizard mask and the buttons it should produce on a fresh window. Next is
// visible in every row without Finish and hidden in every row with it.
TEST(UpdaterButtons, MaskTable) {
  const struct {
    int mask;
    Buttons shown;
  } cases[] = {
      {0, {false, false, false, true, false}},
      {kButtonClose | kButtonNext, {true, false, true, true, false}},
      {kButtonClose | kButtonBack | kButtonNext, {true, true, true, true, false}},
      {kButtonClose | kButtonBack, {true, true, false, true, false}},
      // Finish takes Next's place; Next keeps the enabled state it had.
      {kButtonFinish, {false, false, true, false, true}},
      {kButtonClose | kButtonBack | kButtonFinish | kButtonNext, {true, true, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    wizard::RecordingWindow window;
    // Starting with Next enabled and Finish disabled shows whether a mask that hides Next leaves
    // Next's enabled state alone. It also lets the Finish check below catch any write to Finish.
    window.setButtonEnabled(kButtonNext, true);
    window.setButtonEnabled(kButtonFinish, false);
    applyUpdaterButtons(window, c.mask);
    EXPECT_EQ(read(window), c.shown);
    EXPECT_FALSE(window.isButtonEnabled(kButtonFinish)) << "Finish's own state is never changed";
  }
}

class AppDelegateTest : public ::testing::Test {
 protected:
  // Launching queues the first step's button mask. Running the queue applies it, so every test
  // starts from the step-0 buttons, Close and Next.
  void SetUp() override {
    delegate.applicationDidFinishLaunching();
    services.queue.runPending();
  }

  wizard::RecordingWindow window;
  wizard::RecordingServices services;
  test::FakeAccess access;
  wizard::RecordingView* view = nullptr;
  // Declared last, so it is built after the window, services, access and view pointer it uses and
  // destroyed before them. The factory writes each view it makes into view, so after a new wizard
  // view points at the newest one.
  AppDelegate delegate{window, services.services(), access, wizard::RecordingView::factory(6, &view)};
};

// wizardCallback only queues its mask. Two calls before the queue runs are applied in call order,
// so the second mask, Finish alone, decides the final state.
TEST_F(AppDelegateTest, ButtonMasksApplyAfterTheEventInOrder) {
  EXPECT_EQ(read(window), (Buttons{true, false, true, true, false})) << "step 0 of the wizard";
  delegate.wizardCallback(kButtonClose | kButtonBack);
  delegate.wizardCallback(kButtonFinish);
  EXPECT_EQ(read(window), (Buttons{false, false, false, true, false})) << "every button off meanwhile";
  services.queue.runPending();
  EXPECT_EQ(read(window), (Buttons{false, false, false, false, true})) << "the last report wins";
}

// The delegate is destroyed while its mask is still queued. The queued task still runs, since the
// count is above zero, but it must not touch the window.
TEST(AppDelegateLifetime, MasksQueuedPastTheDelegateAreDropped) {
  wizard::RecordingWindow window;
  wizard::RecordingServices services;
  test::FakeAccess access;
  {
    AppDelegate delegate(window, services.services(), access, wizard::RecordingView::factory(6));
    delegate.applicationDidFinishLaunching();
    delegate.wizardCallback(kButtonClose | kButtonBack | kButtonNext);
  }
  EXPECT_GT(services.queue.runPending(), 0);
  EXPECT_FALSE(window.isButtonEnabled(kButtonBack)) << "no mask applied after the delegate went";
}

TEST_F(AppDelegateTest, OnlyTheMainIdShowsAPageSet) {
  ASSERT_NE(delegate.sheet().pages(), nullptr);
  view->at("text1File").setText("/old.qzd");
  // -3 is an id other than the main wizard's. It drops the page set and leaves nothing shown on
  // the window's host.
  delegate.wizardCallback(-3);
  EXPECT_EQ(delegate.sheet().pages(), nullptr);
  EXPECT_EQ(window.host.shown, nullptr);
  // -1 makes a new wizard with a new view: nothing of the earlier one stays.
  delegate.wizardCallback(-1);
  ASSERT_NE(delegate.sheet().pages(), nullptr);
  EXPECT_EQ(view->at("text1File").text(), "");
  EXPECT_EQ(view->step(), 0);
}

// The four codes, two negative and two positive, each expect the key in the same position in keys,
// looked up in the updater's string table.
TEST_F(AppDelegateTest, AlertKeysAreTheUpdaters) {
  for (int code : {-211, -231, 1009, 1005}) delegate.sheet().showAlert(code);
  ASSERT_EQ(services.alerts.shown.size(), 4u);
  const char* keys[] = {"IDS_ERR_NOTQZD", "IDS_ERR_SUPPORT", "IDS_ERR_USB_BUSY", "IDS_ERR_COMMU_1"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(services.alerts.shown[i].message, platform::localisedString(qvrFirmwareStrings, keys[i]));
  }
  EXPECT_EQ(services.alerts.shown[1].informative, "Error code : -231");
}

}  // namespace
}  // namespace qvr::firmup
