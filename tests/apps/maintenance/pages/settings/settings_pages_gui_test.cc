// Demonstration walks through the settings page sets, offscreen: typing and
// Return go through QTest so the text observers and actions fire as they do
// for the operator.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/maintenance/app/app_delegate.h"
#include "apps/maintenance/app/page_set_table.h"
#include "apps/maintenance/pages/settings/log_pages.h"
#include "apps/wizard/frame/qt_pages_view.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "pages_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::mainte {
namespace {

using test::PagesWindow;

// Every walk runs with demonstration mode on and switches it off in TearDown, so each window
// starts from the demonstration values (clock 21:45, host QVR7, the six-time schedule) and no
// later test inherits the mode.
class SettingsWalk : public ::testing::Test {
 protected:
  void SetUp() override { test::demoMode(true); }
  void TearDown() override { test::demoMode(false); }

  // button(row) looks the button up by its id in the group, and click() emits clicked and toggled
  // as an operator's click would, so the page's own row handler runs.
  void chooseRow(PagesWindow& w, const char* matrix, int row) { w.find<QButtonGroup>(matrix)->button(row)->click(); }
};

// Row 0 of matrix1Select (manual) leads from step 0 to step 1 with the printer's three addresses.
// A mask octet of 256 is refused with alert -211 and the step stays at 1. "10.1" is accepted and
// Next jumps to step 3, past step 2, which only row 1 reaches.
TEST_F(SettingsWalk, IpManualShowsTheAddressesAndRefusesABadOne) {
  PagesWindow w;
  w.show(pageSetFactory(kIpPagesId)({0}));
  EXPECT_EQ(w.find<QButtonGroup>("matrix1Select")->checkedId(), 0);
  // 7 is the same mask as in the humidify walk once a day is ticked, where 3 means Next is
  // disabled.
  EXPECT_EQ(w.mask(), 7);
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.text("text2Address"), "192.168.0.0");
  EXPECT_EQ(w.text("text2Mask"), "255.255.255.0");
  EXPECT_EQ(w.text("text2Gateway"), "202.168.0.254");

  w.retype("text2Mask", "255.255.255.256");
  w.next();
  EXPECT_EQ(w.step(), 1);
  // An alert is recorded as the message id, a bar, then "Error code : " and the code. A refused
  // Next leaves step() unchanged.
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_IP1_2|Error code : -211"}));

  w.retype("text2Mask", "10.1");
  w.next();
  EXPECT_EQ(w.step(), 3);
  w.back();  // rereads the printer's values
  EXPECT_EQ(w.step(), 1);
  // The typed "10.1" is gone: going back into step 1 shows the printer's mask again, not the last
  // text typed.
  EXPECT_EQ(w.text("text2Mask"), "255.255.255.0");
  w.back();
  EXPECT_EQ(w.step(), 0);
}

// Row 1 (automatic) sends Next to step 2, the host name step. The underscore and the space are
// removed as they are typed, without an alert, and the filtered name passes Next.
TEST_F(SettingsWalk, IpAutomaticShowsAndFiltersTheHostName) {
  PagesWindow w;
  w.show(pageSetFactory(kIpPagesId)({0}));
  chooseRow(w, "matrix1Select", 1);
  w.next();
  ASSERT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("text3Hostname"), "QVR7");
  w.retype("text3Hostname", "host_1 a");
  EXPECT_EQ(w.text("text3Hostname"), "host1a");
  w.next();
  EXPECT_EQ(w.step(), 3);
  EXPECT_TRUE(w.alerts().empty());
}

// With the schedule on, text typed as four characters without a colon is normalised at once:
// "0930" becomes "09:30", and "2460" is cleared with alert -222. Shorter or colon-bearing text
// waits for Return.
TEST_F(SettingsWalk, CirculationOnNormalisesTypingAndSendsAValidTable) {
  PagesWindow w;
  w.show(pageSetFactory(kCircPagesId)({}));
  // The demonstration schedule, long run at 0:00.
  EXPECT_EQ(w.text("text2Sche1"), "00:00");
  EXPECT_EQ(w.text("text2Sche6"), "18:00");
  EXPECT_EQ(w.text("text2Sche7"), "");
  // The long-run mark starts on row 0, the field holding 00:00.
  EXPECT_EQ(w.find<QButtonGroup>("matrix2Long")->checkedId(), 0);
  chooseRow(w, "matrix1Schedule", 0);
  w.next();
  ASSERT_EQ(w.step(), 1);
  // Step 1 shows the demonstration clock. Its timer is stopped again once the step is left, as
  // running() at the end shows.
  EXPECT_EQ(w.text("text2Time"), "21:45");

  w.type("text2Sche7", "0930");
  EXPECT_EQ(w.text("text2Sche7"), "09:30");
  w.type("text2Sche8", "2460");
  // Hour 24 is out of range, so the field is emptied rather than kept.
  EXPECT_EQ(w.text("text2Sche8"), "");
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3|Error code : -222"}));
  w.clearAlerts();

  // Confirmed with Return: 930 and 9:5 normalise, abc is cleared quietly.
  w.retype("text2Sche7", "930");
  // Three characters are not complete typing, so the field keeps the raw text until Return.
  EXPECT_EQ(w.text("text2Sche7"), "930");
  w.confirm("text2Sche7");
  EXPECT_EQ(w.text("text2Sche7"), "09:30");
  w.type("text2Sche8", "abc");
  w.confirm("text2Sche8");
  // "abc" parses as -1, not a time. Return clears it with no alert, unlike the -222 of an
  // out-of-range time.
  EXPECT_EQ(w.text("text2Sche8"), "");
  EXPECT_TRUE(w.alerts().empty());

  // 09:00 to 09:30 is too short a gap.
  w.next();
  EXPECT_EQ(w.step(), 1);
  // The demonstration times plus 09:30 leave a 30-minute gap after 09:00, below the one-hour
  // minimum, so Next stays on step 1 with -221.
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1|Error code : -221"}));
  w.retype("text2Sche5", "9:5");  // now 09:05 twice after the check sorted
  // With 21:00 in this field the times are 00:00, 03:00, 06:00, 09:00, 12:00, 18:00 and 21:00. The
  // gaps are 3, 3, 3, 3, 6, 3 and 3 hours, the last across midnight, so the check passes.
  w.retype("text2Sche5", "2100");
  w.next();
  EXPECT_EQ(w.step(), 2);
  // The result step is labelled as the third step because the time step came before it.
  EXPECT_EQ(w.text("label3Step"), "IDS_STEP3");
  // Leaving the time step stopped its clock timer.
  EXPECT_EQ(w.services().clock.running(), 0);
}

// The off row skips the time step. Step 2 is then labelled as the second step and shows the off
// message.
TEST_F(SettingsWalk, CirculationOffSkipsTheTimes) {
  PagesWindow w;
  w.show(pageSetFactory(kCircPagesId)({}));
  chooseRow(w, "matrix1Schedule", 1);
  w.next();
  EXPECT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("label3Step"), "IDS_STEP2");
  EXPECT_EQ(w.text("label3Message"), "IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX");
  w.back();  // step 1 anew
  EXPECT_EQ(w.step(), 0);
  w.next();
  w.next();
  // After two Nexts from step 0 with the off row, the window has recorded exactly one id, -1.
  EXPECT_EQ(w.ids(), (std::vector<int>{-1}));
}

// The time step starts one clock timer on entry and stops it on Back. After leaving and entering
// again exactly one timer runs, not two.
TEST_F(SettingsWalk, ScheduleStepKeepsOneTimerAcrossBackAndNext) {
  PagesWindow w;
  w.show(pageSetFactory(kCircPagesId)({}));
  chooseRow(w, "matrix1Schedule", 0);
  w.next();
  EXPECT_EQ(w.services().clock.running(), 1);
  w.back();
  EXPECT_EQ(w.services().clock.running(), 0);
  w.type("text2Sche8", "2460");  // no observer while the step is left
  EXPECT_EQ(w.text("text2Sche8"), "2460");
  // Two Nexts from step 0 with the entry still in the field; whatever the step's check does with
  // it, one timer remains.
  w.next();
  w.next();
  EXPECT_EQ(w.services().clock.running(), 1);
}

// Day check boxes are numbered 1 to 7 here, while HumidTable arrays count from 0 (index 1, 3 and 6
// in the timetable tests). A day's time fields are enabled only while its box is ticked.
TEST_F(SettingsWalk, HumidifyWeekChecksAndExtension) {
  PagesWindow w;
  w.show(pageSetFactory(kHumidPagesId)({}));
  // Demonstration week: Monday, Wednesday and Saturday, 09:00 to 18:00.
  for (int d = 1; d <= 7; ++d) {
    const bool on = d == 2 || d == 4 || d == 7;
    const std::string day = "check2Day" + std::to_string(d);
    EXPECT_EQ(w.find<QCheckBox>(day.c_str())->isChecked(), on) << d;
    EXPECT_EQ(w.find<QLineEdit>(("text2Start" + std::to_string(d)).c_str())->isEnabled(), on) << d;
  }
  EXPECT_EQ(w.text("text2Start2"), "09:00");
  chooseRow(w, "matrix1Schedule", 0);
  w.next();
  ASSERT_EQ(w.step(), 1);

  // Clicking the three ticked days unticks them all, leaving no day chosen.
  for (const char* day : {"check2Day2", "check2Day4", "check2Day7"}) w.click(day);
  EXPECT_EQ(w.mask(), 3);  // no day: Next disabled
  w.click("check2Day3");
  EXPECT_EQ(w.mask(), 7);
  // Ticking a day enables its time fields at once.
  EXPECT_TRUE(w.find<QLineEdit>("text2Start3")->isEnabled());

  // 25:00 typed and not confirmed: only the step's check refuses it.
  w.type("text2Start3", "25:00");
  w.type("text2Stop3", "1830");
  // Four characters without a colon normalise while typing. The start field's "25:00" has a colon,
  // so it is left for the step's check.
  EXPECT_EQ(w.text("text2Stop3"), "18:30");
  EXPECT_TRUE(w.alerts().empty());
  w.next();
  EXPECT_EQ(w.step(), 1);
  // -227 is the missing or invalid time code. The check also empties the bad start field.
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_HUMID2_MESSAGE1|Error code : -227"}));
  EXPECT_EQ(w.text("text2Start3"), "");
  w.clearAlerts();

  // "1830" becomes 18:30, the same as the stop time. A stop not after its start gives -228.
  w.type("text2Start3", "1830");
  w.next();
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_HUMID2_MESSAGE2|Error code : -228"}));
  w.clearAlerts();
  // 06:00 to 18:30 is a valid span, so Next reaches the extension step.
  w.retype("text2Start3", "0600");
  w.next();
  ASSERT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("label3Step"), "IDS_STEP3");
  EXPECT_EQ(w.find<QButtonGroup>("matrix3Extension")->checkedId(), 0);  // level 1
  w.next();
  EXPECT_EQ(w.step(), 3);
  // The extension step leads on to step 3, labelled as the fourth step.
  EXPECT_EQ(w.text("label4Step"), "IDS_STEP4");
}

// Both schedule tasks open with switch-on chosen, so Next never acts on a
// choice the operator cannot see, and it leads to the time step.
TEST_F(SettingsWalk, ScheduleTasksStartWithSwitchOnChosen) {
  // The same check runs for both schedule page sets, each in its own window, and SCOPED_TRACE
  // names the failing id.
  for (int id : {kCircPagesId, kHumidPagesId}) {
    SCOPED_TRACE(id);
    PagesWindow w;
    w.show(pageSetFactory(id)({}));
    EXPECT_EQ(w.find<QButtonGroup>("matrix1Schedule")->checkedId(), 0);
    w.next();
    EXPECT_EQ(w.step(), 1);
    EXPECT_TRUE(w.alerts().empty());
  }
}

// Back from the extension step with the schedule on returns to the week as
// it was left (no start handler runs); Next sends it again.
TEST_F(SettingsWalk, HumidifyBackFromTheExtensionKeepsTheWeek) {
  PagesWindow w;
  w.show(pageSetFactory(kHumidPagesId)({}));
  // Next with the preset on row leads straight to the week step.
  w.next();
  ASSERT_EQ(w.step(), 1);
  w.click("check2Day1");
  w.type("text2Start1", "0700");
  // Both entries are four characters without a colon, so they show as 07:00 and 08:00 at once.
  w.type("text2Stop1", "0800");
  w.next();
  ASSERT_EQ(w.step(), 2);
  w.back();
  EXPECT_EQ(w.step(), 1);
  EXPECT_TRUE(w.find<QCheckBox>("check2Day1")->isChecked());
  EXPECT_EQ(w.text("text2Start1"), "07:00");
  EXPECT_EQ(w.text("text2Stop1"), "08:00");
  // One ticked day keeps Next enabled after Back.
  EXPECT_EQ(w.mask(), 7);
  w.next();
  EXPECT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("label3Step"), "IDS_STEP3");
  EXPECT_TRUE(w.alerts().empty());
}

// With the schedule off, the extension step comes second: it is labelled as step two and the
// following step as step three. Back returns to step 0, past the unused week step.
TEST_F(SettingsWalk, HumidifyOffGoesToTheExtensionAsStepTwo) {
  PagesWindow w;
  w.show(pageSetFactory(kHumidPagesId)({}));
  chooseRow(w, "matrix1Schedule", 1);
  w.next();
  EXPECT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("label3Step"), "IDS_STEP2");
  EXPECT_EQ(w.text("label4Step"), "IDS_STEP3");
  w.back();
  EXPECT_EQ(w.step(), 0);
}

// The time page shows the clock from its first step. advance(1) moves the label from 21:45 to
// 21:46, which proves a timer refreshes it. Next stops that timer.
TEST_F(SettingsWalk, LocalTimeLabelFollowsTheClock) {
  PagesWindow w;
  w.show(pageSetFactory(kTimePagesId)({}));
  EXPECT_EQ(w.text("text1Time"), "21:45");
  w.services().clock.advance(1);
  EXPECT_EQ(w.text("text1Time"), "21:46");
  EXPECT_EQ(w.services().clock.running(), 1);
  w.next();
  EXPECT_EQ(w.step(), 1);
  EXPECT_EQ(w.services().clock.running(), 0);
  EXPECT_TRUE(w.alerts().empty());
}

TEST_F(SettingsWalk, LogDownloadFillsTheBarAndNamesTheFile) {
  // The process id in the folder name keeps concurrent runs apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qvr_log_walk_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  PagesWindow w;
  w.show(pageSetFactory(kLogPagesId)({}));
  EXPECT_EQ(w.find<QProgressBar>("progress2Log")->maximum(), kLogProgressMax);

  // A missing folder: the alert without code, and the operator picks another.
  w.find<QLineEdit>("text1File")->setText(QString::fromStdString((dir / "missing").string()));
  w.next();
  EXPECT_EQ(w.step(), 0);
  // A folder that does not exist gives the failure message with an empty code after the bar, and
  // the walk stays on step 0.
  EXPECT_EQ(w.alerts(), (std::vector<std::string>{"IDS_LOG1_FAILED|"}));

  // The recording file dialog returns queued answers in order. Its first request records the
  // folder it was opened at, which is the field's current text.
  w.services().files.answers.push_back(dir.string());
  w.click("button1Browse");
  EXPECT_EQ(w.services().files.requests.at(0).start, (dir / "missing").string());
  EXPECT_EQ(w.text("text1File"), dir.string());
  w.next();
  ASSERT_EQ(w.step(), 1);
  // The demonstration serial A0000000 gives the part 0000 and the demonstration clock gives the
  // rest, as logFileName does in the log file tests.
  const std::string path = (dir / "QVR-7m_xxxx0000_261214_2145.log").string();
  EXPECT_EQ(LogPages::logFilePath(), path);
  EXPECT_EQ(w.find<QProgressBar>("progress2Log")->value(), kLogProgressMax);
  // The message label shows the full path, a newline, then the finished message id.
  EXPECT_EQ(w.text("label2Message"), path + "\nIDS_LOG2_3");
  EXPECT_EQ(w.mask(), 7);
  // The folder check leaves no file, and the demonstration writes none.
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  // Back keeps the folder the operator chose; step 1 does not start again.
  w.back();
  EXPECT_EQ(w.step(), 0);
  EXPECT_EQ(w.text("text1File"), dir.string());
  std::filesystem::remove_all(dir);
}

// The folder offered first: the desktop folder when the home has one, else
// the home folder itself (many Linux homes have no desktop folder).
TEST_F(SettingsWalk, LogFolderIsTheDesktopOrElseTheHome) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("qvr_log_home_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "config");
  // HOME and XDG_CONFIG_HOME are saved so the real environment is restored after the loop,
  // including unsetting XDG_CONFIG_HOME when it was absent.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfigText = savedConfig ? savedConfig : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);  // no user-dirs.dirs
  // The first pass has no Desktop folder and expects the home. The second creates it and expects
  // the Desktop.
  for (bool desktop : {false, true}) {
    SCOPED_TRACE(desktop);
    if (desktop) std::filesystem::create_directories(home / "Desktop");
    PagesWindow w;
    w.show(pageSetFactory(kLogPagesId)({}));
    EXPECT_EQ(w.text("text1File"), desktop ? (home / "Desktop").string() : home.string());
  }
  ::setenv("HOME", savedHome.c_str(), 1);
  if (savedConfig) {
    ::setenv("XDG_CONFIG_HOME", savedConfigText.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  std::filesystem::remove_all(home);
}

// The application delegate, built on recording doubles, must build every settings page set from
// its table. Each set is shown through setWizardPages, the shown view is found as a QtPagesView, a
// widget named in that set is looked up, and the set is closed with -1.
TEST_F(SettingsWalk, TheUtilitysTableMakesEachSettingsPageSet) {
  test::ensureQtApplication();
  wizard::RecordingServices services;
  wizard::RecordingWindow window;
  AppDelegate app(window, services.services(), wizard::RecordingView::factory(1));
  app.applicationDidFinishLaunching();
  const struct {
    int id;
    const char* outlet;
  } cases[] = {{kTimePagesId, "text1Time"},
               {kCircPagesId, "text2Sche8"},
               {kHumidPagesId, "check2Day7"},
               {kIpPagesId, "text3Hostname"},
               {kLogPagesId, "progress2Log"}};
  for (const auto& c : cases) {
    app.setWizardPages(c.id);
    // dynamic_cast yields null when the host shows any other view type, which the ASSERT turns
    // into a failure for that id.
    auto* shown = dynamic_cast<wizard::QtPagesView*>(window.host.shown);
    ASSERT_NE(shown, nullptr) << c.id;
    EXPECT_NE(shown->widget()->findChild<QWidget*>(c.outlet), nullptr) << c.id;
    if (c.id == kIpPagesId) {
      // The configuration read before the page set was made: manual.
      EXPECT_EQ(shown->widget()->findChild<QButtonGroup*>("matrix1Select")->checkedId(), 0);
    }
    app.setWizardPages(-1);
  }
  // No alert was shown while all five page sets were built and closed.
  EXPECT_TRUE(services.alerts.shown.empty());
}

}  // namespace
}  // namespace qvr::mainte
