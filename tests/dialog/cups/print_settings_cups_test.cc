// The host program's window on the project's queues of a private scheduler:
// saving to lpoptions, reading it back, printing with the saved options and
// the print veto.
#include <cups/cups.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cups/project_queues_fixture.h"
#include "dialog/core/ink_setting.h"
#include "dialog/cups/cups_dest_host.h"
#include "dialog/cups/settings_window.h"
#include "dialog/qt/widget_layout.h"
#include "dialog_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "tests/cups/fake_process_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

// The seven-by-eight sample PDF from the source tree; it is printed both by lp and from the
// window.
const std::string kSample = std::string(QVR7M_SOURCE_DIR) + "/resources/samples/sample-7x8.pdf";

// The job's driver settings as the job-file reader reads them.
std::vector<int> driverSettings(const std::string& path) {
  // If the reader fails to load, an empty vector comes back, so callers assert it is non-empty
  // before comparing jobs.
  CZepFile zep(path.c_str());
  char message[256] = {};
  uint32_t background = 0;
  if (zep.LoadData(message, 0, &background, 1, 0, 0, 0) < 0) return {};
  // Twelve fields in a fixed order. Comparing two vectors compares every setting at once, and cyan
  // is the only balance included.
  return {zep.mResolutionIndex,
          zep.mHighlight,
          zep.mWhiteEnhance,
          zep.mAntiBlur,
          zep.mMask,
          zep.mTransparentOn,
          static_cast<int>(zep.mTransparentColour),
          zep.mMinimumWhite,
          zep.mChoke,
          zep.mSaturation,
          zep.mCyanBalance,
          zep.mInkVolume};
}

class PrintSettingsCupsTest : public ProjectQueuesTest {
 protected:
  void SetUp() override {
    ProjectQueuesTest::SetUp();
    // Stop here if the scheduler fixture skipped or failed, so nothing below runs without queues.
    if (IsSkipped() || HasFatalFailure()) return;
    ensureQtApplication();
    // The scheduler fixture's HOME: lpoptions of this process and of lp.
    lpoptions_ = std::string(std::getenv("HOME")) + "/.cups/lpoptions";
    fs::remove(lpoptions_);
  }

  std::unique_ptr<dialog::CupsDestHost> openHost(const std::string& queue) {
    std::string error;
    auto host = dialog::CupsDestHost::open(queue, &error);
    // The helper must return a value, so it only EXPECTs; each caller ASSERTs non-null itself.
    EXPECT_NE(host, nullptr) << error;
    return host;
  }
  std::unique_ptr<dialog::SettingsWindow> window(dialog::CupsDestHost& host, std::vector<std::string> files = {}) {
    dialog::PdeServices services = dialog::widgetServices(alerts_);
    // widgetServices routes every alert into alerts_, which the tests inspect.
    return std::make_unique<dialog::SettingsWindow>(host, std::move(files), services);
  }
  dialog::PDEBaseView& showTab(dialog::SettingsWindow& w, int index) {
    // Making the tab current shows that panel the way the window does; the panel at the same index
    // is returned.
    w.tabs()->setCurrentIndex(index);
    return *w.panels()[index];
  }

  // Sets WhiteColor at 1212 with transparent pure red, white enhance 1.5
  // (under a decimal-comma locale) and highlight 7, on the 7x8 platen.
  void editSettings(dialog::CupsDestHost& host, dialog::SettingsWindow& w) {
    host.setPaperName("7x8");
    dialog::PDEBaseView& advanced = showTab(w, 2);
    // The colour is set in the effect content before the check box is ticked, so ticking it takes
    // pure red.
    advanced.panelView()->effectContent().setValue("ZeTransparent", dialog::Colour{1, 0, 0});
    setCheckBox(advanced, "checkTransparent", true);
    dialog::PDEBaseView& ink = showTab(w, 1);
    // The comma locale is active for both slider moves. Even so, lpoptions must still hold "1.5"
    // with a dot.
    ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active());
    moveSlider(ink, "sliderWEnhance", 1.5);
    moveSlider(ink, "sliderHighlight", 7);
  }

  dialog::RecordingAlertSink alerts_;
  std::string lpoptions_;
  OwnChildProcessesOnly ownChildren_;
};

TEST_F(PrintSettingsCupsTest, SavesToLpoptionsKeepingOtherQueuesAndReadsItBack) {
  fs::create_directories(fs::path(lpoptions_).parent_path());
  // An existing entry for another queue must survive the save unchanged.
  std::ofstream(lpoptions_) << "Dest _FileOutput ZeHighlight=3\n";
  {
    auto host = openHost(kPrinter);
    ASSERT_NE(host, nullptr);
    auto w = window(*host);
    editSettings(*host, *w);
    ASSERT_TRUE(w->save()) << (alerts_.alerts.empty() ? "" : alerts_.alerts[0].message);
  }
  std::string saved = readText(lpoptions_);
  // Each value must appear both as a PPD option and under its mirror key. Pure red is stored as
  // 255, and the file-output queue's own line is kept.
  for (const char* entry :
       {"ZeTransparent=255", "ZeWEnhance=1.5", "ZeHighlight=7", "ZeInk=WhiteColor",
        "com.vantor.qvr7m.settings.P7P_Highlight=7", "com.vantor.qvr7m.settings.P7P_rWEnhance=1.5",
        "com.vantor.qvr7m.settings.P7P_Transparent=255", "PageSize=7x8", "Dest _FileOutput ZeHighlight=3"}) {
    EXPECT_NE(saved.find(entry), std::string::npos) << entry << " in " << saved;
  }

  // A different ZeHighlight written into lpoptions: the mirror value wins.
  const std::size_t at = saved.find(" ZeHighlight=7");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, 14, " ZeHighlight=5");
  std::ofstream(lpoptions_) << saved;
  auto host = openHost(kPrinter);
  ASSERT_NE(host, nullptr);
  auto w = window(*host);
  dialog::PDEBaseView& ink = showTab(*w, 1);
  // The panel shows 7 from the mirror key, not the 5 now in the PPD option.
  EXPECT_EQ(working(ink, "ZeHighlight"), "7");
  EXPECT_EQ(working(ink, "ZeWEnhance"), "1.5");
  EXPECT_EQ(working(showTab(*w, 2), "ZeTransparent"), "255");
}

TEST_F(PrintSettingsCupsTest, OutOfRangeSavedValuesAreKeptAsShownOrNamedWhenRefused) {
  fs::create_directories(fs::path(lpoptions_).parent_path());
  // Choke 99 and saturation -7 are outside the ranges the panel allows.
  std::ofstream(lpoptions_) << "Dest " << kPrinter << " ZeInk=WhiteColor ZeChoke=99 ZeSaturation=-7\n";
  {
    auto host = openHost(kPrinter);
    ASSERT_NE(host, nullptr);
    host->setPaperName("7x8");
    auto w = window(*host, {kSample});
    // The advanced panel has not read them yet: the driver refuses the
    // choke, and the alert says which setting it is.
    EXPECT_FALSE(w->print());
    ASSERT_EQ(alerts_.alerts.size(), 1u);
    // The alert names the refused option by its title plus the driver's code, and no job reaches
    // the scheduler.
    EXPECT_NE(alerts_.alerts[0].message.find("Choke (error -1118)"), std::string::npos) << alerts_.alerts[0].message;
    EXPECT_TRUE(daemon_->jobStates(kPrinter).empty());

    dialog::PDEBaseView& advanced = showTab(*w, 2);
    // Once shown, the panel replaces choke 99 with 10 and saturation -7 with 0, and the sliders
    // agree with those values.
    EXPECT_EQ(working(advanced, "ZeChoke"), "10");
    EXPECT_EQ(working(advanced, "ZeSaturation"), "0");
    EXPECT_EQ(slider(advanced, "sliderChoke").value(), 10);
    EXPECT_EQ(slider(advanced, "sliderSaturation").value(), 0);
    ASSERT_TRUE(w->save()) << (alerts_.alerts.empty() ? "" : alerts_.alerts.back().message);
    // What is shown prints.
    ASSERT_TRUE(w->print()) << alerts_.alerts.back().message;
    ASSERT_TRUE(daemon_->waitForJobs());
  }
  const std::string saved = readText(lpoptions_);
  // Both the PPD keys and the mirror keys hold the corrected values.
  for (const char* entry : {"ZeChoke=10", "ZeSaturation=0", "P7P_Choke=10", "P7P_Saturation=0"}) {
    EXPECT_NE(saved.find(entry), std::string::npos) << entry << " in " << saved;
  }
  const auto jobs = daemon_->jobStates(kPrinter);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].second, IPP_JSTATE_COMPLETED) << errorLog();
}

TEST_F(PrintSettingsCupsTest, SavedOptionsPrintAsTheSameValuesGivenToLp) {
  const std::vector<std::string> given = {"PageSize=7x8",  "ZeInk=WhiteColor", "ZeResolution=1212dpi",
                                          "ZeHighlight=7", "ZeWEnhance=1.5",   "ZeTransparent=255"};
  // The reference job prints with the options given directly to lp; its job file supplies the
  // expected driver settings.
  ASSERT_EQ(print(kPrinter, kSample, given), IPP_JSTATE_COMPLETED) << errorLog();
  EXPECT_TRUE(walkJobFile(output_).ok);
  const std::vector<int> expected = driverSettings(output_);
  ASSERT_FALSE(expected.empty());

  auto host = openHost(kPrinter);
  ASSERT_NE(host, nullptr);
  auto w = window(*host, {kSample});
  // The same settings are then entered through the window and saved as the queue's defaults.
  editSettings(*host, *w);
  ASSERT_TRUE(w->save()) << (alerts_.alerts.empty() ? "" : alerts_.alerts[0].message);
  // lp of the file with the saved defaults.
  ASSERT_EQ(print(kPrinter, kSample), IPP_JSTATE_COMPLETED) << errorLog();
  const JobWalk walk = walkJobFile(output_);
  EXPECT_TRUE(walk.ok) << walk.error;
  // A plain lp that relies on the saved defaults must give exactly the reference settings.
  EXPECT_EQ(driverSettings(output_), expected);

  // Print from the window.
  ASSERT_TRUE(w->print()) << (alerts_.alerts.empty() ? "" : alerts_.alerts[0].message);
  ASSERT_TRUE(daemon_->waitForJobs());
  EXPECT_EQ(driverSettings(output_), expected);
}

TEST_F(PrintSettingsCupsTest, FileOutputNeedsTheViewerAndPaperMustBeAPlaten) {
  auto host = openHost(kFileOutput);
  ASSERT_NE(host, nullptr);
  host->setPaperName("7x8");
  auto w = window(*host, {kSample});
  // With no viewer running, the file-output queue refuses with one alert and submits no job.
  EXPECT_FALSE(w->print());
  ASSERT_EQ(alerts_.alerts.size(), 1u);
  EXPECT_EQ(alerts_.alerts[0].message, w->panels()[0]->localizedString("ErrorFileViewer"));
  EXPECT_TRUE(daemon_->jobStates(kFileOutput).empty());

  {
    // The viewer exists only inside this block, so it runs for this one print.
    FakeProcess viewer("QVR7mFileViewer");
    ASSERT_TRUE(viewer.running());
    ASSERT_TRUE(w->print()) << alerts_.alerts.back().message;
    ASSERT_TRUE(daemon_->waitForJobs());
  }
  const auto jobs = daemon_->jobStates(kFileOutput);
  ASSERT_EQ(jobs.size(), 1u);
  struct stat st {};
  // The job file sits in cache_, named by the job id with a .zeq7 suffix.
  const std::string jobFile = cache_ + std::to_string(jobs[0].first) + ".zeq7";
  ASSERT_EQ(::stat(jobFile.c_str(), &st), 0) << errorLog();
  // Every permission bit of the job file must be 0777.
  EXPECT_EQ(st.st_mode & 07777, 0777u);

  host->setPaperName("A4");
  // The viewer is gone and the paper is A4; the last alert is the page-size one.
  EXPECT_FALSE(w->print());
  EXPECT_EQ(alerts_.alerts.back().message, w->panels()[0]->localizedString("ErrorPageSize"));
}

TEST_F(PrintSettingsCupsTest, BadQueuesAndFilesAreClearErrorsBeforeAnythingIsDone) {
  std::string error;
  // Opening an unknown queue returns null and names the queue in the error text.
  EXPECT_EQ(dialog::CupsDestHost::open("NoSuchQueue", &error), nullptr);
  EXPECT_NE(error.find("NoSuchQueue"), std::string::npos);

  // A queue of another model, which the program must refuse by name.
  ASSERT_TRUE(daemon_->addQueue("OtherPrinter", "file:///dev/null", "Other Maker Printer")) << daemon_->problem();
  const std::string program = std::string(QVR7M_BINARY_DIR) + "/dialog/cups/qvr7m-print-settings";
  struct Case {
    std::vector<std::string> arguments;
    const char* named;
  };
  // The cases cover an unknown queue, another model's queue, a missing file and a directory. Each
  // must exit with status 1 and name the offending argument.
  for (const Case& c :
       {Case{{"-d", "NoSuchQueue"}, "NoSuchQueue"}, Case{{"-d", "OtherPrinter"}, "OtherPrinter"},
        Case{{"-d", kPrinter, "/no/such/file.pdf"}, "/no/such/file.pdf"}, Case{{"-d", kPrinter, "/tmp"}, "/tmp"}}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string words;
    EXPECT_EQ(runProgram(argv, &words), 1) << c.named;
    EXPECT_NE(words.find(c.named), std::string::npos) << words;
  }
  // None of these failures writes lpoptions or submits a job.
  EXPECT_FALSE(fs::exists(lpoptions_));
  EXPECT_TRUE(daemon_->jobStates(kPrinter).empty());
}

}  // namespace
}  // namespace qvr::test
