// The frame's rules without widgets: button masks, step handler tables, the
// sheet swapping page sets, base and Ex navigation, alerts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "apps/wizard/frame/wizard_sheet.h"
#include "sample_pages_fixture.h"

namespace qvr::wizard {
namespace {

using test::SamplePages;

// Each case is a step, a step count and the expected mask. Mask 9 is 1|8 for the single step, 5 is
// 1|4 for the first of several, 11 is 1|2|8 for the last, and 7 is 1|2|4 for a middle step. The 1
// bit is set in every case.
TEST(BaseButtonMask, FollowsStepAndCount) {
  struct Case {
    int step, count, mask;
  } cases[] = {{0, 1, 9}, {0, 2, 5}, {1, 2, 11}, {0, 3, 5}, {1, 3, 7}, {2, 3, 11}};
  for (const auto& c : cases) EXPECT_EQ(baseButtonMask(c.step, c.count), c.mask) << c.step << "/" << c.count;
}

// Counter is a minimal target for StepTable. start counts its calls, and stop returns `answer`.
// That answer is false by default, so a real stop handler can be told apart from the true given
// when no handler runs.
struct Counter {
  int starts = 0;
  bool answer = false;
  void start() { ++starts; }
  bool stop() { return answer; }
};

// Row 0 has only a start handler and row 1 only a stop handler. Step 1 has no start handler, and
// steps -1, 2 and 7 fall outside the two rows, so none of them may count a start.
TEST(StepTable, RunsOnlyHandlersInRange) {
  const StepTable<Counter, 2> table{{&Counter::start, nullptr}, {nullptr, &Counter::stop}};
  Counter counter;
  for (int step : {-1, 1, 2, 7}) table.runStart(counter, step);
  EXPECT_EQ(counter.starts, 0);
  table.runStart(counter, 0);
  EXPECT_EQ(counter.starts, 1);
  EXPECT_TRUE(table.runStop(counter, 0));  // no stop handler
  EXPECT_FALSE(table.runStop(counter, 1));
  EXPECT_TRUE(table.runStop(counter, -1));
  EXPECT_TRUE(table.runStop(counter, 2));
}

// A sheet in a recording window, reporting to `reports`.
struct Frame {
  // Members are built in declaration order, so services, host and reports already exist when
  // `sheet` is built from them. Its report callback captures `this` and appends each reported
  // value to `reports`.
  RecordingServices services;
  RecordingHost host;
  std::vector<int> reports;
  NSWizardSheet sheet{host, [this](int n) { reports.push_back(n); }, services.services()};

  // show wraps a SamplePages over a RecordingView factory of `steps` steps and hands it to the
  // sheet. It optionally returns the built view through `view`, and the caller keeps a shared_ptr
  // to the pages.
  std::shared_ptr<SamplePages> show(int steps, bool ex, RecordingView** view = nullptr) {
    auto pages = std::make_shared<SamplePages>(RecordingView::factory(steps, view), ex);
    sheet.setPages(pages);
    return pages;
  }
};

TEST(WizardSheet, ShowsAPageSetOnceAndReportsItsButtons) {
  Frame frame;
  RecordingView* view = nullptr;
  auto pages = frame.show(1, false, &view);
  EXPECT_EQ(frame.host.shown, view);
  EXPECT_EQ(pages->log, (std::vector<std::string>{"setLanguage"}));  // step 0 has no start handler
  EXPECT_EQ(view->at("label0Title").text_, "IDS_SAMPLE_TITLE");      // no table: the key shows
  // The single report 9 is baseButtonMask(0, 1) for the one-step base page set.
  EXPECT_EQ(frame.reports, std::vector<int>{9});

  // Passing the page set already shown neither reports again nor counts as a new host change.
  frame.sheet.setPages(pages);  // already shown
  EXPECT_EQ(frame.reports, std::vector<int>{9});
  EXPECT_EQ(frame.host.changes, 1);

  // Clearing the sheet empties the host and reports no buttons.
  frame.sheet.setPages(nullptr);
  EXPECT_EQ(frame.host.shown, nullptr);
  EXPECT_EQ(frame.sheet.pages(), nullptr);
  EXPECT_EQ(frame.reports, std::vector<int>{9});

  // Shown again: the loaded view and its state stay, viewDidLoad does not rerun.
  frame.sheet.setPages(pages);
  EXPECT_EQ(pages->log, (std::vector<std::string>{"setLanguage"}));
  EXPECT_EQ(frame.host.shown, view);
}

// With the check set, selectPage first runs the current step's stop handler. Here it refuses, so
// the page stays at 0 and no buttons are reported.
TEST(WizardSheet, SelectPageWithRefusingStopChangesNothing) {
  Frame frame;
  auto pages = frame.show(3, false);
  pages->stopAnswer = false;
  frame.reports.clear();
  frame.sheet.selectPage(2, true);
  EXPECT_EQ(pages->page(), 0);
  EXPECT_TRUE(frame.reports.empty());
  EXPECT_EQ(pages->log.back(), "stop0");

  frame.sheet.selectPage(2, false);  // no handlers without check
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(pages->log.back(), "stop0");
  // 11 is the mask of the last of three steps.
  EXPECT_EQ(frame.reports, std::vector<int>{11});

  pages->stopAnswer = true;
  // With the stop accepted, step 1's start handler runs and the middle-step mask 7 is reported.
  frame.sheet.selectPage(1, true);
  EXPECT_EQ(pages->log.back(), "start1");
  EXPECT_EQ(frame.reports.back(), 7);
}

TEST(WizardSheet, BaseButtons) {
  Frame frame;
  auto pages = frame.show(3, false);
  // stopAnswer is true by default, so Next runs stop0, moves to step 1 and runs start1.
  frame.sheet.actionNextButton();
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(pages->log.back(), "start1");
  EXPECT_EQ(frame.reports.back(), 7);

  // Back logs the press as "button2@1" and then moves without calling any stop or start handler.
  // It reports 5 for step 0 of 3.
  frame.sheet.actionBackButton();  // no handlers
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(pages->log.back(), "button2@1");
  EXPECT_EQ(frame.reports.back(), 5);

  // Finish runs the stop handler only, whatever it answers.
  for (bool answer : {true, false}) {
    pages->stopAnswer = answer;
    frame.reports.clear();
    pages->log.clear();
    frame.sheet.actionFinishButton();
    EXPECT_EQ(pages->log, (std::vector<std::string>{"button8@0", "stop0"}));
    EXPECT_TRUE(frame.reports.empty());
    EXPECT_EQ(pages->page(), 0);
  }

  pages->stopAnswer = false;  // a refusing stop keeps the step on Next
  frame.sheet.actionNextButton();
  EXPECT_EQ(pages->page(), 0);

  // Close goes to the services' quitter, once per press.
  frame.sheet.actionCloseButton();
  EXPECT_EQ(frame.services.quitter.quits, 1);
}

TEST(WizardSheet, ExNavigation) {
  struct Case {
    const char* name;
    int steps, from, button;
    bool stopAnswer;
    int step;        // step afterwards
    int lastReport;  // -1: back to the main page set, 0: nothing reported
  } cases[] = {
      {"back on step 0", 3, 0, kButtonBack, true, 0, kMainPagesId},
      {"back on step 2", 3, 2, kButtonBack, true, 1, 7},
      {"next in the middle", 3, 1, kButtonNext, true, 2, 7},
      {"next refused", 3, 0, kButtonNext, false, 0, 0},
      {"next on the last step", 3, 2, kButtonNext, true, 2, kMainPagesId},
      {"next on the last step refused", 1, 0, kButtonNext, false, 0, 0},
      {"finish", 2, 0, kButtonFinish, true, 0, kMainPagesId},
      {"finish refused", 2, 0, kButtonFinish, false, 0, 0},
      {"one-step next", 1, 0, kButtonNext, true, 0, kMainPagesId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    auto pages = frame.show(c.steps, true);
    // A freshly shown Ex page set reports 7 for every step count tested here, even one step, where
    // the base pair would report 9.
    EXPECT_EQ(frame.reports, std::vector<int>{7});
    // selectPage without the check moves to the case's start step without running handlers.
    frame.sheet.selectPage(c.from, false);
    pages->stopAnswer = c.stopAnswer;
    frame.reports.clear();
    // The press goes straight to the page set's handler, as the sheet would pass it on.
    pages->actionWizardButton(c.button, c.from);
    EXPECT_EQ(pages->page(), c.step);
    if (c.lastReport == 0) {
      EXPECT_TRUE(frame.reports.empty());
    } else {
      ASSERT_FALSE(frame.reports.empty());
      EXPECT_EQ(frame.reports.back(), c.lastReport);
    }
  }
}

TEST(WizardSheet, PageSetReleasedInsideItsOwnHandlerStaysAliveUntilItEnds) {
  // The application swaps page sets from the callback of the very handler
  // that asked for it; the old page set must survive that handler.
  RecordingServices services;
  RecordingHost host;
  // The sheet sits in a unique_ptr so the callback, built before the sheet exists, can still reach
  // it later. Any negative report clears the sheet from inside that callback.
  std::unique_ptr<NSWizardSheet> sheet;
  std::weak_ptr<SamplePages> watch;
  sheet = std::make_unique<NSWizardSheet>(
      host,
      [&](int n) {
        if (n < 0) sheet->setPages(nullptr);
      },
      services.services());
  {
    // Inside this block the local shared_ptr is moved into the sheet and then goes out of scope,
    // so the sheet becomes the page set's only owner.
    auto pages = std::make_shared<SamplePages>(RecordingView::factory(1, nullptr), true);
    watch = pages;
    sheet->setPages(std::move(pages));
  }
  // Next on a one-step Ex page set reports a negative value, and the callback clears the sheet
  // during that handler. The page set must be gone only after the handler returns, which the
  // expired weak_ptr then confirms.
  sheet->actionNextButton();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(sheet->pages(), nullptr);

  RecordingView* view = nullptr;
  auto pages = std::make_shared<SamplePages>(RecordingView::factory(1, &view), true);
  sheet->setPages(pages);
  watch = pages;
  pages.reset();
  // Once the test's own pointer is reset, the sheet is the last owner, so destroying the sheet
  // must free the page set.
  sheet.reset();  // the sheet let go of the page set
  EXPECT_TRUE(watch.expired());
}

TEST(WizardSheet, ControlActionsReachThePageSet) {
  Frame frame;
  RecordingView* view = nullptr;
  auto pages = frame.show(1, true, &view);
  // operate acts as an operator change on the recording view, which reaches the page set's
  // controlAction by outlet name.
  view->operate("check0Finish");
  EXPECT_EQ(pages->log.back(), "action:check0Finish");
}

TEST(WizardSheet, AlertShowsTheKeysTextAndTheCode) {
  // The table is static and installed globally. It is removed again before the asserts, so a
  // failing check cannot leave it in place for later tests.
  static const platform::StringTable table{"IDS_EER_COMMUNICATION=Communication failed.\n"};
  useStringTable(&table);
  Frame frame;
  // Only 1006 maps to a key. For -215 the key is empty, which gives an empty message but still
  // shows the code.
  frame.services.alertKey = [](int code) {
    return code == 1006 ? std::string("IDS_EER_COMMUNICATION") : std::string();
  };
  frame.sheet.showAlert(1006);
  // Code 0 shows no alert, so only two alerts are recorded.
  frame.sheet.showAlertIf(0);
  frame.sheet.showAlertIf(-215);
  useStringTable(nullptr);
  ASSERT_EQ(frame.services.alerts.shown.size(), 2u);
  EXPECT_EQ(frame.services.alerts.shown[0].message, "Communication failed.");
  EXPECT_EQ(frame.services.alerts.shown[0].informative, "Error code : 1006");
  EXPECT_EQ(frame.services.alerts.shown[1].message, "");
  EXPECT_EQ(frame.services.alerts.shown[1].informative, "Error code : -215");
}

TEST(WindowButtons, MaskEnablesEachButtonByItsBit) {
  RecordingWindow window;
  // Every mask enables exactly the buttons of its bits, and all four buttons stay visible whatever
  // the enable state.
  for (int mask : {0, 1, 5, 7, 9, 11, 15}) {
    applyButtonMask(window, mask);
    EXPECT_EQ(window.enabledMask(), mask);
    for (int bit : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) EXPECT_TRUE(window.isButtonVisible(bit));
  }
}

// Page-set tests drive their one-second clocks with ManualClock.
TEST(ManualClock, FiresEachRunningTimerOncePerPeriod) {
  // The clock starts at 100. advance(5) fires the one-second timer five times and the two-second
  // timer at 102 and 104. That second tick resets the two-second timer's own unique_ptr, so one
  // timer is left running.
  ManualClock clock(100);
  int fast = 0, slow = 0;
  auto everySecond = clock.every(1.0, [&] { ++fast; });
  std::unique_ptr<Timer> everyTwo;
  everyTwo = clock.every(2.0, [&] {
    if (++slow == 2) everyTwo.reset();  // a tick may stop its own timer
  });
  clock.advance(5);
  EXPECT_EQ(clock.now(), 105);
  EXPECT_EQ(fast, 5);
  EXPECT_EQ(slow, 2);
  EXPECT_EQ(clock.running(), 1);
  // Resetting the owning unique_ptr stops the timer, so the later advance fires nothing.
  everySecond.reset();
  clock.advance(3);
  EXPECT_EQ(fast, 5);
  EXPECT_EQ(clock.running(), 0);
}

}  // namespace
}  // namespace qvr::wizard
