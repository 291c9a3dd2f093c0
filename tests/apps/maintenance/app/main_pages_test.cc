// The main page and the AppDelegate without widgets, in demonstration mode
// (the virtual printer) or on a printer list set by the test.
#include "apps/maintenance/app/main_pages.h"

#include <gtest/gtest.h>

#include "apps/maintenance/app/app_delegate.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "apps/wizard/frame/sample_pages_fixture.h"

namespace qvr::mainte {
namespace {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// The AppDelegate in a recording window; task ids -2 ... -12 show a
// three-step sample page set (Ex pair).
struct App {
  wizard::RecordingServices services;
  wizard::RecordingWindow window;
  // Handed to the view factories, which fill them in when the main page and a task page are built;
  // tests compare them with the window's shown view.
  wizard::RecordingView* main = nullptr;
  wizard::RecordingView* task = nullptr;
  // Each call of a page-set factory appends its id, in order; an empty vector shows that no task
  // page set was built.
  std::vector<int> madeIds;
  std::unique_ptr<AppDelegate> app;

  App() {
    // The sheet's state outlives an AppDelegate, so it is reset before construction and again in
    // the destructor; otherwise one test's printer, demo mode or done masks would reach the next.
    NSWizardSheet::resetStateForTest();
    app = std::make_unique<AppDelegate>(
        window, services.services(), wizard::RecordingView::factory(1, &main), [this](int id) -> PageSetFactory {
          // Ids outside -12 ... -2 (0, -1, -13 and below) get an empty factory, which is the path
          // for "no page set".
          if (id < -12 || id > -2) return {};
          return [this, id](const PageSetContext&) {
            madeIds.push_back(id);
            return std::make_shared<test::SamplePages>(wizard::RecordingView::factory(3, &task), true);
          };
        });
  }
  ~App() { NSWizardSheet::resetStateForTest(); }

  // Demo mode must be on before launching so the list holds only the Virtual Printer; runPending
  // then drains queued main-thread work such as button-mask reports.
  void launchInDemo() {
    app->sheet().setDemoMode(true);
    app->applicationDidFinishLaunching();
    services.queue.runPending();
  }
  wizard::RecordingControl& at(const char* outlet) { return main->at(outlet); }
  // Button masks reach the window through the queue, so it is drained before reading; without
  // this, a fresh report can still show 0.
  int buttons() {
    services.queue.runPending();
    return window.enabledMask();
  }
};

TEST(MainPages, StartsOnTheVirtualPrinterWithVRatingChosen) {
  App app;
  app.launchInDemo();
  ASSERT_NE(app.main, nullptr);
  EXPECT_EQ(app.window.host.shown, app.main);
  auto& popup = app.at("popupPrinter");
  ASSERT_EQ(popup.itemCount(), 1);
  EXPECT_EQ(popup.itemTitle(0), "Virtual Printer");
  EXPECT_EQ(popup.itemValue(0), 0x40000100);
  EXPECT_EQ(popup.selectedIndex(), 0);
  EXPECT_TRUE(app.at("radioVRate").checked_);
  EXPECT_EQ(app.app->mainPages()->getWizPage(), -2);
  EXPECT_EQ(app.at("labelMenu").text_, "IDS_MAIN_3");  // no table in this test: keys show
  EXPECT_EQ(app.at("viewMenu").scrolled_, wizard::ScrollEnd::kTop);
  EXPECT_EQ(app.buttons(), kButtonClose | kButtonNext);
}

TEST(MainPages, TaskRadiosGivePageSetIdsInOrder) {
  App app;
  app.launchInDemo();
  MainPages& main = *app.app->mainPages();
  // The order is not monotonic: radio indexes 6 and 7 map to -11 and -12, and 8 to 10 map to -8
  // ... -10.
  const int ids[] = {-2, -3, -4, -5, -6, -7, -11, -12, -8, -9, -10};
  for (int index = 0; index < kTaskCount; ++index) {
    main.selectMenuIndex(index);
    EXPECT_EQ(main.getWizPage(), ids[index]) << index;
  }
  // Out-of-range indexes are ignored, so the last valid choice (index 10, id -10) stays.
  for (int bad : {-1, 11, 12}) {
    main.selectMenuIndex(bad);
    EXPECT_EQ(main.getWizPage(), -10);
  }
  // With no radio checked, getWizPage gives 0, an id for which the factory builds nothing.
  for (const auto& task : kMainTasks) app.at(task.radio).checked_ = false;
  EXPECT_EQ(main.getWizPage(), 0);
}

TEST(MainPages, NetworkPrinterDisablesTheIpTask) {
  App app;
  app.launchInDemo();
  MainPages& main = *app.app->mainPages();
  auto& popup = app.at("popupPrinter");
  // These are appended after the Virtual Printer at index 0, so they sit at indexes 1 and 2.
  popup.addItem("QVR_net", 0x20000100);
  popup.addItem("QVR_usb", 0x40000100);
  main.selectMenuIndex(kIpTask);
  popup.selected_ = 2;  // the USB printer keeps the IP task
  app.main->operate("popupPrinter");
  EXPECT_TRUE(app.at("radioIp").enabled_);
  EXPECT_EQ(main.getWizPage(), -11);
  // Choosing the network item disables the IP task and moves the checked IP choice to the first
  // task, -2.
  popup.selected_ = 1;
  app.main->operate("popupPrinter");
  EXPECT_FALSE(app.at("radioIp").enabled_);
  EXPECT_FALSE(app.at("labelIp").enabled_);
  EXPECT_EQ(main.getWizPage(), -2);
  popup.selected_ = 2;
  app.main->operate("popupPrinter");
  EXPECT_TRUE(app.at("labelIp").enabled_);
  EXPECT_EQ(main.getWizPage(), -2);  // the choice stays moved
}

TEST(MainPages, ShiftAndControlTogetherSwitchDemonstrationModeOn) {
  struct Case {
    int held;
    bool demo;
  } cases[] = {{0, false},
               {wizard::kModifierShift, false},
               {wizard::kModifierControl, false},
               {wizard::kModifierShift | wizard::kModifierControl, true}};
  for (const auto& c : cases) {
    App app;
    // Set after the App is built but before launch, so the non-demo printer search finds no queue
    // and only demo mode fills the list.
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);  // no printers without demo
    app.app->applicationDidFinishLaunching();
    // Modifiers are read when Search is pressed, not at launch.
    app.services.modifiers.held = c.held;
    app.main->operate("buttonSearch");
    EXPECT_EQ(app.app->sheet().getDemoMode(), c.demo) << c.held;
    EXPECT_EQ(app.at("popupPrinter").itemCount(), c.demo ? 1 : 0);
    EXPECT_EQ(app.buttons(), c.demo ? kButtonClose | kButtonNext : kButtonClose);
    unsetenv("CUPS_SERVER");
  }
}

TEST(MainPages, NextShowsTheTaskAndReturningKeepsTheChoices) {
  App app;
  app.launchInDemo();
  MainPages& main = *app.app->mainPages();
  main.selectMenuIndex(3);
  // A done mask set before Next shows whether choosing the printer clears it: the sheet's printer
  // starts empty, so the Virtual Printer counts as new.
  app.app->sheet().setSameDone(5);
  app.app->pushNext();
  EXPECT_EQ(app.madeIds, std::vector<int>{-5});
  EXPECT_EQ(app.app->sheet().getPrinter(), "Virtual Printer");
  EXPECT_EQ(app.app->sheet().getSameDone(), 0u);  // a new printer clears the done masks
  EXPECT_EQ(app.window.host.shown, app.task);
  EXPECT_EQ(app.buttons(), kButtonClose | kButtonBack | kButtonNext);

  // Back on the task's first step returns; the list is read again.
  app.at("popupPrinter").removeAllItems();
  // The mask is set again so the next Next can show it survives when the printer is unchanged.
  app.app->sheet().setSameDone(5);
  app.app->pushBack();
  EXPECT_EQ(app.window.host.shown, app.main);
  EXPECT_EQ(app.at("popupPrinter").itemCount(), 1);
  EXPECT_EQ(main.getWizPage(), -5);
  EXPECT_EQ(app.buttons(), kButtonClose | kButtonNext);

  // Next with the same printer keeps the done masks.
  app.app->pushNext();
  EXPECT_EQ(app.app->sheet().getSameDone(), 5u);
  EXPECT_EQ(app.madeIds, (std::vector<int>{-5, -5}));

  // Finish of the task returns to the main page as well.
  app.app->pushFinish();
  EXPECT_EQ(app.window.host.shown, app.main);
  app.app->pushClose();
  EXPECT_EQ(app.services.quitter.quits, 1);
}

TEST(MainPages, LogAndIpTasksScrollTheListToItsLowerEnd) {
  App app;
  app.launchInDemo();
  MainPages& main = *app.app->mainPages();
  // Index 7 (id -12) and the IP task (id -11) scroll to the bottom, index 10 (id -10) to the top;
  // viewWillAppear applies the scroll for the current choice.
  for (auto [index, end] : {std::pair{7, wizard::ScrollEnd::kBottom}, std::pair{kIpTask, wizard::ScrollEnd::kBottom},
                            std::pair{10, wizard::ScrollEnd::kTop}}) {
    main.selectMenuIndex(index);
    main.viewWillAppear();
    EXPECT_EQ(app.at("viewMenu").scrolled_, end) << index;
  }
}

TEST(AppDelegate, TheLastButtonReportWins) {
  App app;
  app.launchInDemo();
  // A report clears the enabled buttons at once; the mask itself is applied later through the
  // queue, so the second report replaces the first.
  app.app->wizardCallback(7);
  EXPECT_EQ(app.window.enabledMask(), 0);  // off at once
  app.app->wizardCallback(kButtonClose | kButtonFinish);
  EXPECT_EQ(app.buttons(), kButtonClose | kButtonFinish);
}

TEST(AppDelegate, UnknownIdsEmptyTheHostView) {
  App app;
  app.launchInDemo();
  // Ids below the factory's range, down to -0x7fffffff, must leave the host empty instead of
  // failing.
  for (int id : {-13, -100, 0 - 0x7fffffff}) {
    app.app->setWizardPages(id);
    EXPECT_EQ(app.window.host.shown, nullptr) << id;
    app.app->setWizardPages(-1);
  }
}

TEST(AppDelegate, IpPagesAlertOnAFailedReadAndStay) {
  // No CUPS server and an unknown queue make the IP page set's address read fail before its
  // factory runs.
  App app;
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  app.app->applicationDidFinishLaunching();
  app.app->sheet().setPrinter("NoSuchQueue");
  app.app->setWizardPages(-11);
  unsetenv("CUPS_SERVER");
  ASSERT_EQ(app.services.alerts.shown.size(), 1u);
  // The alert carries a non-zero error code; the main page stays shown and no page set is made.
  EXPECT_NE(app.services.alerts.shown[0].informative, "Error code : 0");
  EXPECT_EQ(app.window.host.shown, app.main);
  EXPECT_TRUE(app.madeIds.empty());
}

TEST(MainPages, RemoteRequests) {
  struct Case {
    const char* name;
    const char* object;
    bool answered;
    bool demo;
    int task;  // page-set id chosen afterwards
  } cases[] = {
      {"virtual printer and menu", "printer=Virtual Printer&menu=3", true, true, -5},
      {"item without equals", "menu", true, false, -2},
      {"menu out of range", "menu=12", true, false, -2},
      {"huge menu", "menu=99999999999999999999", true, false, -2},
      {"non-numeric menu", "menu=abc", true, false, -2},  // leading integer 0: V-rating
      {"unknown key and empty value", "colour=red&printer=", true, false, -2},
      {"own echo", "echo", false, false, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    app.app->applicationDidFinishLaunching();
    // A known starting choice (-2) makes an ignored or out-of-range menu visible as an unchanged
    // id.
    app.app->mainPages()->selectMenuIndex(0);
    // Worked cases: "menu=12" is out of range, and the huge value clamps to INT_MAX, which is also
    // out of range, so both keep -2. "abc" reads as 0, a valid index that again gives -2. Only an
    // "echo" is left unanswered.
    EXPECT_EQ(app.app->mainPages()->notified(c.object), c.answered);
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(app.app->sheet().getDemoMode(), c.demo);
    EXPECT_EQ(app.app->mainPages()->getWizPage(), c.task);
    if (c.demo) {
      EXPECT_EQ(app.at("popupPrinter").itemTitle(app.at("popupPrinter").selectedIndex()), "Virtual Printer");
      EXPECT_EQ(app.buttons(), kButtonClose | kButtonNext);
    }
  }
}

TEST(MainPages, RemoteRequestWhileATaskIsShownIsOnlyAnswered) {
  App app;
  app.launchInDemo();
  app.app->pushNext();
  ASSERT_EQ(app.window.host.shown, app.task);
  // The request is answered while the task is shown but changes nothing: after Back the choice is
  // still -2.
  EXPECT_TRUE(app.app->mainPages()->notified("menu=4"));
  app.app->pushBack();
  EXPECT_EQ(app.app->mainPages()->getWizPage(), -2);
}

TEST(MainPages, RemoteRequestNamingAnUnlistedPrinterKeepsTheSelection) {
  App app;
  app.launchInDemo();
  auto& popup = app.at("popupPrinter");
  popup.addItem("QVR_usb", 0x40000100);
  popup.selected_ = 1;
  // An unlisted printer keeps the current selection, while the menu part still applies: menu=1
  // gives -3.
  EXPECT_TRUE(app.app->mainPages()->notified("printer=Nobody&menu=1"));
  EXPECT_EQ(popup.selectedIndex(), 1);
  EXPECT_EQ(app.app->mainPages()->getWizPage(), -3);
  // A network printer named from outside refuses the IP task like a click.
  popup.addItem("QVR_net", 0x20000100);
  // Naming the network item selects it, and menu=6, the IP task, falls back to -2 as a click
  // would.
  EXPECT_TRUE(app.app->mainPages()->notified("printer=QVR_net&menu=6"));
  EXPECT_EQ(app.app->mainPages()->getWizPage(), -2);
}

}  // namespace
}  // namespace qvr::mainte
