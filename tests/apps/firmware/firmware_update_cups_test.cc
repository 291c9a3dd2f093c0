// The update wizard against the printer emulator through a queue of a
// private cupsd: the wizard's page set on recording controls, the printers
// reached through the shared wrapper and the flat printer interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/firmware/app_delegate.h"
#include "apps/firmware/firmware_package.h"
#include "apps/firmware/printer_link.h"
#include "apps/firmware/update_steps.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"
#include "tests/apps/firmware/fake_printer.h"

namespace qvr::firmup {
namespace {

using nlohmann::json;
using qvr::test::loopback;
using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// Name of the queue lpadmin creates, and the only item the printer popup is expected to list.
constexpr const char* kQueue = "QVR7m_Firmware";
// Identification code the updater accepts. The "other model" case swaps in a different code to
// reach IDS_ERR_SUPPORT.
constexpr const char* kSupported = "KQV7MPDL8135570001";

// Expected texts come from the same string table the updater reads, so the assertions follow the
// localisation rather than literal strings.
std::string tr(std::string_view key) {
  return platform::localisedString(qvrFirmwareStrings, key);
}

// A QVR7 printer with special heads whose 15 components all report `version`.
json scenario(uint32_t version, const std::string& code = kSupported) {
  json versions;
  // Each component id becomes a four-digit lowercase hex key, for example 0x0201 becomes "0201".
  // key holds those four digits and the terminating NUL.
  for (int component : {0x0100, 0x0200, 0x0201, 0x0202, 0x0203, 0x0300, 0x0400, 0x0500, 0x0600, 0x0601, 0x0602, 0x0603,
                        0x0604, 0x0605, 0x0700}) {
    char key[8];
    std::snprintf(key, sizeof key, "%04x", component);
    versions[key] = version;
  }
  return {{"model_family", "QVR-7m"},
          {"firmware_versions", versions},
          {"identity", {{"digits_18_code", code}, {"serial_number", "QV7M00000001"}}}};
}

// The whole updater on recording controls and services.
struct Updater {
  // Settling right after launch applies the first step's queued button mask before any test reads
  // the window.
  Updater() {
    delegate.applicationDidFinishLaunching();
    settle();
  }
  // Button masks are applied from the queue, so each action that changes step settles before the
  // buttons are read.
  void settle() { services.queue.runPending(); }
  void next() {
    delegate.pushNext();
    settle();
  }
  int step() const { return view->step(); }
  std::string text(const char* outlet) { return view->at(outlet).text(); }
  // The enabled buttons; Next and Finish count when shown (the updater never
  // hides Close or Back), Finish whenever it is shown.
  int buttons() const {
    // Close and Back count when enabled. Next counts only when it is both visible and enabled.
    // Finish counts whenever it is visible.
    int mask = 0;
    if (window.isButtonEnabled(kButtonClose)) mask |= kButtonClose;
    if (window.isButtonEnabled(kButtonBack)) mask |= kButtonBack;
    if (window.isButtonVisible(kButtonNext) && window.isButtonEnabled(kButtonNext)) mask |= kButtonNext;
    return mask | (window.isButtonVisible(kButtonFinish) ? kButtonFinish : 0);
  }
  std::vector<std::string> alerts() const {
    std::vector<std::string> messages;
    for (const auto& alert : services.alerts.shown) messages.push_back(alert.message);
    return messages;
  }
  // Chooses `package` and goes on to the printer step.
  void toPrinterStep(const std::string& package) {
    view->at("text1File").setText(test::packagePath(package));
    next();
    next();
  }

  wizard::RecordingWindow window;
  wizard::RecordingServices services;
  FlatPrinterAccess printers;
  wizard::RecordingView* view = nullptr;
  // Declared after the window, services, printer access and view pointer, so it is built after
  // them. The factory records each view it makes in view.
  AppDelegate delegate{window, services.services(), printers, wizard::RecordingView::factory(kStepCount, &view)};
};

class FirmwareUpdateCupsTest : public qvr::test::CupsTest {
 protected:
  // Starts the emulator on `address` with `printer` and a queue on it with
  // the project's PPD.
  void startPrinter(const std::string& address, const json& printer) {
    emulator_ = std::make_unique<qvr::test::PrinterEmulator>(address, std::vector<std::string>{}, printer.dump());
    ASSERT_EQ(emulator_->problem(), "");
    std::string output;
    // lpadmin's output is captured so that a failing exit status prints it.
    ASSERT_EQ(qvr::test::runProgram({"lpadmin", "-p", kQueue, "-E", "-v", "socket://" + address + "?snmp=false", "-P",
                                     QVR7M_SOURCE_DIR "/resources/qvr7m.ppd"},
                                    &output),
              0)
        << output;
  }
  // The firmware parts the emulator received.
  json receivedParts() { return emulator_->admin({{"op", "state"}})["state"]["scenario"]["firmware_parts"]; }

  std::unique_ptr<qvr::test::PrinterEmulator> emulator_;
};

TEST_F(FirmwareUpdateCupsTest, NewerPartsAreSentAndConfirmed) {
  // intact.qzd: main 1.02.0003, actuator 1.01.0000 and head 2.00.0010 are
  // newer than 1.00.0000; message and test print older; LCD equal.
  json printer = scenario(0x01000000);
  // What the emulator reports for part types 1, 2 and 6 once a job installs them. These are the
  // package's main, actuator and head versions, so the check after the transfer finds them
  // installed.
  printer["firmware_part_versions"] = {{"1", 0x01020003}, {"2", 0x01010000}, {"6", 0x02000010}};
  ASSERT_NO_FATAL_FAILURE(startPrinter(loopback(50), printer));
  Updater u;
  u.toPrinterStep("intact.qzd");
  ASSERT_EQ(u.step(), kStepPrinter);
  // Value 1 marks the queue as a network printer.
  ASSERT_EQ(u.view->at("popup3Printer").itemCount(), 1);
  EXPECT_EQ(u.view->at("popup3Printer").itemTitle(0), kQueue);
  EXPECT_EQ(u.view->at("popup3Printer").itemValue(0), 1) << "a socket queue is a network printer";

  u.next();
  ASSERT_EQ(u.step(), kStepParts) << ::testing::PrintToString(u.alerts());
  // Parts newer than the printer are listed under IDS_1TIME_2. Older or equal parts are listed
  // under IDS_1TIME_3. Part names are indented four spaces and a blank line separates the two
  // groups.
  EXPECT_EQ(u.text("label4List"), tr("IDS_1TIME_2") + "\n    " + tr("IDS_FIRM_MAIN") + "\n    " +
                                      tr("IDS_FIRM_ACTUATOR") + "\n    " + tr("IDS_FIRM_HEAD") + "\n\n" +
                                      tr("IDS_1TIME_3") + "\n    " + tr("IDS_FIRM_MESSAGE") + "\n    " +
                                      tr("IDS_FIRM_TEST") + "\n    " + tr("IDS_FIRM_LCD"));
  // Lines up with label4List: an empty line opposite each heading, then "printer -> package" for
  // each part. For example, main goes from 1.00.0000 to 0x01020003, shown as 1.02.0003.
  EXPECT_EQ(u.text("label4Vers"),
            "\n1.00.0000 -> 1.02.0003\n1.00.0000 -> 1.01.0000\n1.00.0000 -> 2.00.0010\n\n"
            "\n1.00.0000 -> 0.03.0004\n1.00.0000 -> 0.01.0001\n1.00.0000 -> 1.00.0000");

  // Clearing the log here means only the commands sent while moving to the confirm step are
  // counted below.
  emulator_->clearLog();
  u.next();
  ASSERT_EQ(u.step(), kStepConfirm);
  // Every button is off on the confirm step until its checkbox is ticked.
  EXPECT_EQ(u.buttons(), 0);
  // One maintenance check, then one job: request 22 and a command 26 for each
  // newer part in package order.
  std::vector<std::vector<int>> jobs;
  for (const json& record : emulator_->log()) {
    if (record.value("channel", "") != "job") continue;
    std::vector<int> codes;
    for (const json& command : record["commands"]) codes.push_back(command["code"]);
    jobs.push_back(codes);
  }
  // The first job carries request 22 alone. The second carries 22 plus one command 26 for each of
  // the three newer parts.
  EXPECT_EQ(jobs, (std::vector<std::vector<int>>{{22}, {22, 26, 26, 26}}));

  FirmwarePackage package;
  package.setFirmFile(test::packagePath("intact.qzd"));
  ASSERT_TRUE(package.checkFile());
  const json parts = receivedParts();
  ASSERT_EQ(parts.size(), 3u);
  // Package indexes 0, 1 and 4 are the main, actuator and head parts, the three newer than
  // 1.00.0000.
  const std::size_t newer[] = {0, 1, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::span<const uint8_t> data = package.partData(newer[i]);
    EXPECT_TRUE(parts[i]["ok"].get<bool>()) << "type, reserved bytes, size and checksum pass";
    EXPECT_EQ(parts[i]["type"], kPackageParts[newer[i]].type);
    EXPECT_EQ(parts[i]["version"], 0x01020003u) << "every part carries the package's main version";
    EXPECT_EQ(parts[i]["size"], data.size());
    EXPECT_EQ(test::readFile(parts[i]["path"]), std::vector<uint8_t>(data.begin(), data.end()));
  }

  // Ticking the box and firing its action enables Close and Next once the queue runs.
  u.view->at("check5Confirm").setChecked(true);
  u.view->operate("check5Confirm");
  u.settle();
  EXPECT_EQ(u.buttons(), kButtonClose | kButtonNext);
  u.next();
  EXPECT_EQ(u.step(), kStepFinish);
  EXPECT_EQ(u.text("label6A"), tr("IDS_SUCCESS"));
  EXPECT_EQ(u.buttons(), kButtonFinish);
  EXPECT_TRUE(u.alerts().empty());
}

TEST_F(FirmwareUpdateCupsTest, FailedTransferEndsFailed) {
  struct Case {
    const char* what;
    std::string address;
    const char* package;
    uint32_t printerVersion;
    int reject;
    std::size_t partsReceived;
  };
  // The first case lets all three newer parts arrive before the printer rejects the job with 5.
  // The second expects nothing to reach the emulator.
  const Case cases[] = {
      {"the printer refuses the job", loopback(51), "intact.qzd", 0x01000000, 5, 3},
      // Every part is newer, the LCD part has no data: the interface refuses
      // the whole transfer before anything is sent.
      {"a newer part of size 0", loopback(56), "empty_part.qzd", 0x00010000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json printer = scenario(c.printerVersion);
    printer["firmware_reject"] = c.reject;
    ASSERT_NO_FATAL_FAILURE(startPrinter(c.address, printer));
    Updater u;
    u.toPrinterStep(c.package);
    u.next();
    ASSERT_EQ(u.step(), kStepParts);
    u.next();
    ASSERT_EQ(u.step(), kStepConfirm) << "the transfer's own result is read back on the next step";
    u.view->at("check5Confirm").setChecked(true);
    u.view->operate("check5Confirm");
    u.next();
    EXPECT_EQ(u.step(), kStepFinish);
    EXPECT_EQ(u.text("label6A"), tr("IDS_FAILED"));
    // After a failure, Close and Next stay enabled, and Next returns to the package step so
    // another package can be chosen.
    EXPECT_EQ(u.buttons(), kButtonClose | kButtonNext);
    u.next();
    EXPECT_EQ(u.step(), kStepPackage);
    EXPECT_EQ(receivedParts().size(), c.partsReceived);
  }
}

TEST_F(FirmwareUpdateCupsTest, PrinterStepOutcomes) {
  struct Case {
    const char* what;
    std::string address;
    std::string code;
    json fault;
    int step;
    std::vector<std::string> alerts;
    std::string result;
    int buttons;
  };
  // Every case uses the same package against a printer at 1.00.0000, and none may send a part.
  // They differ only in the model code or an injected fault.
  const Case cases[] = {
      {"up to date", loopback(52), kSupported, nullptr, kStepFinish, {}, tr("IDS_ALREADY400"), kButtonFinish},
      {"other model",
       loopback(53),
       "KQV5XPDL8135570001",
       nullptr,
       kStepPrinter,
       {tr("IDS_ERR_SUPPORT")},
       "",
       kButtonClose | kButtonBack | kButtonNext},
      {"closed without answer",
       loopback(54),
       kSupported,
       {{"channel", "job"}, {"kind", "close"}},
       kStepFinish,
       {},
       tr("IDS_ERR_COMMU_1"),
       kButtonClose | kButtonNext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(startPrinter(c.address, scenario(0x01000000, c.code)));
    // The fault closes the job channel without an answer. The updater then ends on the finish step
    // with IDS_ERR_COMMU_1 and keeps Close and Next.
    if (!c.fault.is_null()) emulator_->addFault(c.fault);
    Updater u;
    u.toPrinterStep("equal_versions.qzd");
    u.next();
    EXPECT_EQ(u.step(), c.step);
    EXPECT_EQ(u.alerts(), c.alerts);
    EXPECT_EQ(u.text("label6A"), c.result);
    EXPECT_EQ(u.buttons(), c.buttons);
    EXPECT_TRUE(receivedParts().empty());
  }
}

TEST_F(FirmwareUpdateCupsTest, BusyPrinterKeepsThePartsStep) {
  ASSERT_NO_FATAL_FAILURE(startPrinter(loopback(55), scenario(0x01000000)));
  Updater u;
  u.toPrinterStep("intact.qzd");
  u.next();
  ASSERT_EQ(u.step(), kStepParts);
  // The maintenance result is set only after the parts step is reached, so the check made before
  // the transfer fails. The updater stays on the parts step, shows IDS_ERR_MAINTE with code 1 and
  // sends nothing.
  emulator_->admin({{"op", "state"}, {"set", {{"maintenance_result", 1}}}});
  u.next();
  EXPECT_EQ(u.step(), kStepParts);
  EXPECT_EQ(u.alerts(), std::vector<std::string>{tr("IDS_ERR_MAINTE")});
  EXPECT_EQ(u.services.alerts.shown[0].informative, "Error code : 1");
  EXPECT_TRUE(receivedParts().empty());
}

}  // namespace
}  // namespace qvr::firmup
