/*
 * Helpers for the cupsd fixture. startPrinter starts an emulator and adds a queue that points at
 * it. The query helpers read the emulator's log and state to find which job-channel commands and
 * connections arrived. TearDown undoes this in reverse: it clears the sheet's shared state, then
 * stops the emulator, and only then lets the base fixture stop the daemon.
 */
#include "wrapper_fixture.h"

#include <fstream>
#include <iterator>

#include "apps/maintenance/sheet/wizard_sheet.h"

namespace qvr::test {

void WrapperCupsTest::TearDown() {
  mainte::NSWizardSheet::resetStateForTest();
  printer_.reset();
  CupsTest::TearDown();
}

void WrapperCupsTest::startPrinter(const std::string& address) {
  printer_ = std::make_unique<PrinterEmulator>(address);
  ASSERT_EQ(printer_->problem(), "");
  // A failed ASSERT here only leaves this helper, because gtest fatal failures abort just the
  // current function, so the calling test keeps running.
  ASSERT_TRUE(daemon_->addQueue(kQueue, "socket://" + address + "?snmp=false", "Vantor QVR-7m")) << daemon_->problem();
}

std::vector<std::string> WrapperCupsTest::payloads(int code) {
  std::vector<std::string> found;
  for (const auto& record : printer_->log()) {
    // Records from other channels, or with no commands list, are skipped. A command with no code
    // counts as -1, and one with no payload counts as an empty string.
    if (record.value("channel", "") != "job" || !record.contains("commands")) continue;
    for (const auto& command : record["commands"]) {
      if (command.value("code", -1) == code) found.push_back(command.value("payload", ""));
    }
  }
  return found;
}

std::vector<int> WrapperCupsTest::commandCodes() {
  std::vector<int> codes;
  for (const auto& record : printer_->log()) {
    if (record.value("channel", "") != "job" || !record.contains("commands")) continue;
    for (const auto& command : record["commands"]) codes.push_back(command.value("code", -1));
  }
  return codes;
}

int WrapperCupsTest::jobConnections() {
  // Gives -1 when the emulator's state has no job counter.
  return printer_->admin({{"op", "state"}})["state"]["connections"].value("job", -1);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  // A file that cannot be opened gives an empty range, so the result is an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qvr::test
