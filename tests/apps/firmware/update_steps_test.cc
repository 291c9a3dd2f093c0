/*
 * Tests the updater's step logic without widgets: the pure decision functions taken after each
 * printer step, positional placeholder filling, and walks through UpdateWizard with FakeHost
 * standing in for the frame. FakeHost records alerts, button masks, quits and chooser calls, and
 * its search lists printers from the sheet, switching the sheet to demonstration first when asked.
 * The fixture offers one queue, makes the printer report 0x01000000 for every component and calls
 * start(), so each test begins on the package step. Several tests build their own access, sheet,
 * host and wizard per case, so no state carries from one case to the next.
 */
#include "apps/firmware/update_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/apps/firmware/fake_printer.h"

namespace qvr::firmup {
namespace {

using test::allComponents;
using test::FakeAccess;
using test::packagePath;

std::string tr(std::string_view key) {
  return platform::localisedString(qvrFirmwareStrings, key);
}

TEST(StepDecisions, AfterEachPrinterStep) {
  using D = StepDecision;
  // A decision holds the outcome kind, an alert code, a result key and a final flag; in these
  // cases the flag is set on finishes caused by errors and clear when the printer is already up to
  // date.
  const D stay1{D::kStay, 1, {}, false};
  EXPECT_EQ(decideAfterPrinter(1, true), stay1);
  // Codes with an operation key, such as 1 and 1009, and the not-supported code keep the wizard on
  // the printer step with an alert.
  EXPECT_EQ(decideAfterPrinter(1009, false), (D{D::kStay, 1009, {}, false}));
  EXPECT_EQ(decideAfterPrinter(kCodeNotSupported, true), (D{D::kStay, kCodeNotSupported, {}, false}));
  // Communication failures such as 1005 and 6 end the walk, showing their communication key
  // instead of an alert.
  EXPECT_EQ(decideAfterPrinter(1005, true), (D{D::kFinish, 0, "IDS_ERR_COMMU_1", true}));
  EXPECT_EQ(decideAfterPrinter(6, true), (D{D::kFinish, 0, "IDS_ERR_DEVICE", true}));
  EXPECT_EQ(decideAfterPrinter(0, true), (D{D::kGoOn, 0, {}, false}));
  // Success with the second argument false finishes with IDS_ALREADY400; with it true the walk
  // goes on.
  EXPECT_EQ(decideAfterPrinter(0, false), (D{D::kFinish, 0, "IDS_ALREADY400", false}));

  EXPECT_EQ(decideAfterTransfer(16), (D{D::kStay, 16, {}, false}));
  // 1001 finishes with its communication key IDS_ERR_UNEXPECTED_ERROR, while 16 stays with an
  // alert.
  EXPECT_EQ(decideAfterTransfer(1001), (D{D::kFinish, 0, "IDS_ERR_UNEXPECTED_ERROR", true}));
  EXPECT_EQ(decideAfterTransfer(0), (D{D::kGoOn, 0, {}, false}));

  EXPECT_EQ(decideAfterConfirm(15, false), (D{D::kStay, 15, {}, false}));
  EXPECT_EQ(decideAfterConfirm(0, false), (D{D::kGoOn, 0, {}, false}));
  // With no error code, the second argument true ends in IDS_FAILED; a communication failure such
  // as 1005 ends the same way.
  EXPECT_EQ(decideAfterConfirm(0, true), (D{D::kFinish, 0, "IDS_FAILED", true}));
  EXPECT_EQ(decideAfterConfirm(1005, false), (D{D::kFinish, 0, "IDS_FAILED", true}));
}

TEST(FillPlaceholders, PositionalOnly) {
  EXPECT_EQ(fillPlaceholders("v %1.%2.%3", {"1", "02", "0003"}), "v 1.02.0003");
  // %1 to %n take the nth value and %% becomes %, while %s, %d and %4 with only three values are
  // left as written.
  EXPECT_EQ(fillPlaceholders("%3-%1 100%% %s %d %4", {"a", "b", "c"}), "c-a 100% %s %d %4");
  // A lone % with no digit after it is kept.
  EXPECT_EQ(fillPlaceholders("%", {}), "%");
}

// The frame's side: alerts, buttons, quit, the file chooser and the search.
struct FakeHost : WizardHost {
  std::vector<int> alerts;
  std::vector<int> masks;
  bool quitted = false;
  int searches = 0;
  // When set, the search switches the sheet to demonstration before listing, as holding Shift and
  // Control does in the window.
  bool demoOnSearch = false;
  std::vector<std::string> found{"QVR7m"};
  // Returned by every chooseFile call; chooserStart keeps the path the chooser was opened at.
  std::string chosen;
  std::string chooserStart;

  void showAlert(int code) override { alerts.push_back(code); }
  void reportButtons(int mask) override { masks.push_back(mask); }
  void quit() override { quitted = true; }
  std::string chooseFile(const std::string& start) override {
    chooserStart = start;
    return chosen;
  }
  std::vector<std::string> searchPrinters(UpdateSheet& sheet) override {
    ++searches;
    if (demoOnSearch) sheet.setDemo();
    std::vector<std::string> titles;
    // Titles follow the map's order, sorted by name, and the network flag is dropped.
    for (const auto& [name, network] : sheet.getPrinterList()) titles.push_back(name);
    return titles;
  }
};

class UpdateWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    access.state.queues = {{"QVR7m", 0x20000100}};
    access.state.reported = allComponents(0x01000000);
    wizard.start();
  }
  // Goes from step 0 to the printer step with `package`.
  void toPrinterStep(const std::string& package = "intact.qzd") {
    // The first Next checks the package, the second leaves the version page and lists printers;
    // the assertions stop the helper if either is refused.
    wizard.setPackagePath(packagePath(package));
    wizard.pressButton(kNext);
    ASSERT_EQ(wizard.step(), kStepPackageVersion);
    wizard.pressButton(kNext);
    ASSERT_EQ(wizard.step(), kStepPrinter);
  }

  FakeAccess access;
  UpdateSheet sheet{access};
  FakeHost host;
  // Built after the sheet and host it refers to; the strings table supplies its localised texts.
  UpdateWizard wizard{sheet, host, qvrFirmwareStrings};
};

TEST_F(UpdateWizardTest, DemonstrationWalkThroughAllSteps) {
  host.demoOnSearch = true;
  EXPECT_EQ(wizard.step(), kStepPackage);
  EXPECT_EQ(wizard.buttons(), kClose | kNext);
  host.chosen = packagePath("intact.qzd");
  // The typed path is where the chooser opens; the chosen path then replaces it.
  wizard.setPackagePath("/tmp/start.qzd");
  wizard.push1Browse();
  EXPECT_EQ(host.chooserStart, "/tmp/start.qzd");
  EXPECT_EQ(wizard.packagePath(), packagePath("intact.qzd"));

  wizard.pressButton(kNext);
  EXPECT_EQ(wizard.step(), kStepPackageVersion);
  EXPECT_EQ(wizard.packageVersionText(), "Firmware package version: 1.02.0003");
  // Back appears from the version step onward.
  EXPECT_EQ(wizard.buttons(), kClose | kBack | kNext);

  wizard.pressButton(kNext);
  EXPECT_EQ(wizard.step(), kStepPrinter);
  EXPECT_EQ(wizard.printers(), std::vector<std::string>{"Virtual Printer"});
  EXPECT_EQ(wizard.buttons(), kClose | kBack | kNext);

  wizard.pressButton(kNext);
  ASSERT_EQ(wizard.step(), kStepParts);
  // A heading, then each part's localised name on its own line, indented by four spaces, in
  // package order.
  EXPECT_EQ(wizard.partListText(), tr("IDS_1TIME_2") + "\n    " + tr("IDS_FIRM_MAIN") + "\n    " +
                                       tr("IDS_FIRM_ACTUATOR") + "\n    " + tr("IDS_FIRM_MESSAGE") + "\n    " +
                                       tr("IDS_FIRM_TEST") + "\n    " + tr("IDS_FIRM_HEAD") + "\n    " +
                                       tr("IDS_FIRM_LCD"));
  // Each line opens with a newline; 0.01.0000 is the demonstration printer's 0x10000 for every
  // part.
  EXPECT_EQ(wizard.partVersionsText(),
            "\n0.01.0000 -> 1.02.0003\n0.01.0000 -> 1.01.0000\n0.01.0000 -> 0.03.0004\n0.01.0000 -> 0.01.0001"
            "\n0.01.0000 -> 2.00.0010\n0.01.0000 -> 1.00.0000");

  wizard.pressButton(kNext);
  EXPECT_EQ(wizard.step(), kStepConfirm);
  EXPECT_EQ(wizard.buttons(), 0);
  // Ticking the box is what enables Close and Next on the confirm step.
  wizard.push5Confirm(true);
  EXPECT_EQ(wizard.buttons(), kClose | kNext);

  wizard.pressButton(kNext);
  EXPECT_EQ(wizard.step(), kStepFinish);
  EXPECT_EQ(wizard.resultText(), tr("IDS_SUCCESS"));
  EXPECT_EQ(wizard.buttons(), kFinish);
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_EQ(access.state.opens, 0);
  wizard.pressButton(kFinish);
  EXPECT_TRUE(host.quitted);
}

TEST_F(UpdateWizardTest, BadPackageStaysOnFirstStep) {
  // An empty path, a checksum mismatch and a missing file are all refused the same way.
  for (const std::string& path : {std::string(), packagePath("crc_mismatch.qzd"), packagePath("missing.qzd")}) {
    wizard.setPackagePath(path);
    wizard.pressButton(kNext);
    EXPECT_EQ(wizard.step(), kStepPackage);
  }
  // Each refusal raises one not-package alert and leaves the wizard on the first step.
  EXPECT_EQ(host.alerts, (std::vector<int>{kCodeNotPackage, kCodeNotPackage, kCodeNotPackage}));
}

TEST_F(UpdateWizardTest, PrinterStepOutcomes) {
  struct Case {
    const char* what;
    std::string identification;
    int versionResult;
    uint32_t printerVersion;
    int step;
    std::vector<int> alerts;
    std::string result;
    int buttons;
  };
  const Case cases[] = {
      {"other model", "KQV5X", 0, 0x01000000, kStepPrinter, {kCodeNotSupported}, "", kClose | kBack | kNext},
      {"busy", "KQV7MPDL8135570", 17, 0x01000000, kStepPrinter, {17}, "", kClose | kBack | kNext},
      {"no answer", "KQV7MPDL8135570", 1005, 0x01000000, kStepFinish, {}, tr("IDS_ERR_COMMU_1"), kClose | kNext},
      {"up to date", "KQV7MPDL8135570", 0, 0x0F000000, kStepFinish, {}, tr("IDS_ALREADY400"), kFinish},
      {"newer parts", "KQV7MPDL8135570", 0, 0x01000000, kStepParts, {}, "", kClose | kBack | kNext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAccess access;
    access.state.queues = {{"QVR7m", 0x20000100}};
    access.state.identification = c.identification;
    access.state.versionResult = c.versionResult;
    access.state.reported = allComponents(c.printerVersion);
    UpdateSheet sheet{access};
    FakeHost host;
    UpdateWizard wizard{sheet, host, qvrFirmwareStrings};
    wizard.start();
    wizard.setPackagePath(packagePath("intact.qzd"));
    // Three Next presses: package, version page, then the printer step, where the check and
    // version read run.
    wizard.pressButton(kNext);
    wizard.pressButton(kNext);
    wizard.pressButton(kNext);
    EXPECT_EQ(wizard.step(), c.step);
    EXPECT_EQ(host.alerts, c.alerts);
    EXPECT_EQ(wizard.resultText(), c.result);
    EXPECT_EQ(wizard.buttons(), c.buttons);
    // The first listed queue stays selected on the sheet in every outcome.
    EXPECT_EQ(sheet.printer(), "QVR7m");
    EXPECT_EQ(access.state.opens, access.state.closes);
    if (c.buttons == (kClose | kNext)) {
      // Next on the finish step starts over, keeping the chosen package.
      wizard.pressButton(kNext);
      EXPECT_EQ(wizard.step(), kStepPackage);
      EXPECT_EQ(wizard.buttons(), kClose | kNext);
      EXPECT_EQ(wizard.packagePath(), packagePath("intact.qzd"));
    }
  }
}

TEST_F(UpdateWizardTest, NoPrinterLeavesNextOff) {
  access.state.queues.clear();
  // No queue is listed, so the printer step offers no Next.
  toPrinterStep();
  EXPECT_EQ(wizard.buttons(), kClose | kBack);
  access.state.queues = {{"QVR7m", 0x40000100}};
  // A new search that finds a queue enables Next without leaving the step.
  wizard.push3Search();
  EXPECT_EQ(wizard.buttons(), kClose | kBack | kNext);
}

TEST_F(UpdateWizardTest, BackFromPartsRefreshesPrinters) {
  toPrinterStep();
  wizard.pressButton(kNext);
  ASSERT_EQ(wizard.step(), kStepParts);
  const int searches = host.searches;
  access.state.queues = {{"A first", 0}, {"QVR7m", 0x20000100}};
  // Going back reruns the search once, so printers that appeared meanwhile are listed.
  wizard.pressButton(kBack);
  EXPECT_EQ(wizard.step(), kStepPrinter);
  EXPECT_EQ(host.searches, searches + 1);
  EXPECT_EQ(wizard.printers(), (std::vector<std::string>{"A first", "QVR7m"}));
  // Selection follows the printer's name: "QVR7m" moves to index 1 behind the new "A first".
  EXPECT_EQ(wizard.selectedPrinter(), 1) << "the chosen printer stays chosen";
  access.state.queues = {{"Other", 0}};
  wizard.push3Search();
  // When the chosen name is gone, the first entry is selected.
  EXPECT_EQ(wizard.selectedPrinter(), 0) << "a vanished printer falls back to the first";
}

TEST_F(UpdateWizardTest, ConfirmTellsSuccessFromFailure) {
  struct Case {
    const char* what;
    int firmwareResult;
    int maintenanceResult;
    int step;
    std::string result;
    std::vector<int> alerts;
  };
  const Case cases[] = {
      {"installed", 0, 0, kStepFinish, tr("IDS_SUCCESS"), {}},
      {"refused", 1000, 0, kStepFinish, tr("IDS_FAILED"), {}},
      {"busy at transfer", 0, 1, kStepParts, "", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAccess access;
    access.state.queues = {{"QVR7m", 0x20000100}};
    access.state.reported = allComponents(0x01000000);
    access.state.firmwareResult = c.firmwareResult;
    access.state.maintenanceResult = c.maintenanceResult;
    // The printer takes the package's versions of the parts it is sent.
    access.state.installs = {{1, 0x01020003}, {2, 0x01010000}, {6, 0x02000010}};
    UpdateSheet sheet{access};
    FakeHost host;
    UpdateWizard wizard{sheet, host, qvrFirmwareStrings};
    wizard.start();
    wizard.setPackagePath(packagePath("intact.qzd"));
    // Four presses reach the confirm step: package, version page, printer and parts, where Next
    // runs the transfer.
    for (int i = 0; i < 4; ++i) wizard.pressButton(kNext);
    // A failing maintenance check keeps the wizard on the parts step with an alert, so the confirm
    // branch is skipped.
    if (wizard.step() == kStepConfirm) {
      EXPECT_EQ(wizard.buttons(), 0);
      wizard.push5Confirm(true);
      wizard.pressButton(kNext);
    }
    EXPECT_EQ(wizard.step(), c.step);
    EXPECT_EQ(wizard.resultText(), c.result);
    EXPECT_EQ(host.alerts, c.alerts);
    if (c.step == kStepFinish) {
      // Success leaves only Finish; a failure offers Close and Next to start over.
      EXPECT_EQ(wizard.buttons(), c.result == tr("IDS_SUCCESS") ? kFinish : kClose | kNext);
    }
  }
}

TEST_F(UpdateWizardTest, EveryKeyHasAText) {
  // A lookup that comes back equal to its key counts as a key without text.
  for (const PackagePart& part : kPackageParts) EXPECT_NE(tr(part.nameKey), part.nameKey);
  for (const char* key : {"IDS_ERR_NOTQZD",
                          "IDS_ERR_SUPPORT",
                          "IDS_ERR_MAINTE",
                          "IDS_ERR_USB_BUSY",
                          "IDS_ERR_DEVICE",
                          "IDS_ERR_EEPROM_WRITE",
                          "IDS_ERR_UNEXPECTED_ERROR",
                          "IDS_ERR_COMMU_1",
                          "IDS_FSEL_1",
                          "IDS_FSEL_FILE",
                          "IDS_FIRST_1",
                          "IDS_FIRST_3",
                          "IDS_FIRST_4",
                          "IDS_FIRST_5",
                          "IDS_FIRST_6",
                          "IDS_FIRST_8",
                          "IDS_PSEL_1",
                          "IDS_PSEL_2",
                          "IDS_PSEL_3",
                          "IDS_BTN_RESCAN",
                          "IDS_1TIME_1",
                          "IDS_1TIME_2",
                          "IDS_1TIME_3",
                          "IDS_RESTART_MANUAL",
                          "IDS_NOTE_XP",
                          "IDS_FIRMUP3_1",
                          "IDS_FIRMUP3_2",
                          "IDS_FIRMUP3_3",
                          "IDS_FIRMUP3_4",
                          "IDS_CHECK_DONE",
                          "IDS_SUCCESS",
                          "IDS_FAILED",
                          "IDS_ALREADY400"}) {
    EXPECT_NE(tr(key), key);
  }
}

}  // namespace
}  // namespace qvr::firmup
