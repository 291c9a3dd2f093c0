/*
 * Implements the CUPS-backed adjustment fixture. SetUp points QVR7M_RESOURCE_DIR at the built
 * resources before the base setup runs, and startPrinter then starts the emulator with a scenario
 * and adds the queue. payloads, rawJobs and testPrint read back what the emulator received or what
 * was installed, for comparison. TearDown resets the sheet's shared state and drops the emulator
 * before the base teardown, then clears the variable.
 */
#include "tests/apps/maintenance/pages/adjust/adjust_cups_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "apps/maintenance/sheet/wizard_sheet.h"

namespace qvr::test {
namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void AdjustCupsTest::SetUp() {
  ::setenv("QVR7M_RESOURCE_DIR", QVR7M_BINARY_DIR "/resources", 1);
  CupsTest::SetUp();
}

void AdjustCupsTest::TearDown() {
  mainte::NSWizardSheet::resetStateForTest();
  printer_.reset();
  CupsTest::TearDown();
  ::unsetenv("QVR7M_RESOURCE_DIR");
}

void AdjustCupsTest::startPrinter(const std::string& address, const nlohmann::json& scenario) {
  printer_ = std::make_unique<PrinterEmulator>(address, std::vector<std::string>{}, scenario.dump());
  ASSERT_EQ(printer_->problem(), "");
  // The queue is added only once the emulator reports no problem; its URI turns SNMP off.
  ASSERT_TRUE(daemon_->addQueue(kQueue, "socket://" + address + "?snmp=false", "Vantor QVR-7m")) << daemon_->problem();
}

std::vector<std::string> AdjustCupsTest::payloads(int code) {
  std::vector<std::string> found;
  for (const auto& record : printer_->log()) {
    if (record.value("channel", "") != "job" || !record.contains("commands")) continue;
    // Starting at -1 makes a matching command that comes first in its job fail the check, because
    // code 22 must immediately precede it.
    int previous = -1;
    for (const auto& command : record["commands"]) {
      const int current = command.value("code", -1);
      if (current == code) {
        EXPECT_EQ(previous, 22) << "command " << code << " without the maintenance-mode request before it";
        found.push_back(command.value("payload", ""));
      }
      previous = current;
    }
  }
  return found;
}

std::vector<std::vector<uint8_t>> AdjustCupsTest::rawJobs(std::size_t count) {
  EXPECT_TRUE(daemon_->waitForJobs());
  std::vector<nlohmann::json> raw;
  // Polls up to 50 times 100 ms, about 5 s, then returns whatever has arrived, even if fewer than
  // `count` jobs.
  for (int i = 0; i < 50 && (raw = printer_->raw()).size() < count; ++i) ::usleep(100000);
  std::vector<std::vector<uint8_t>> jobs;
  for (const auto& item : raw) jobs.push_back(readBytes(item["path"]));
  return jobs;
}

std::vector<uint8_t> AdjustCupsTest::testPrint(const std::string& name) {
  std::vector<uint8_t> bytes = readBytes(QVR7M_BINARY_DIR "/resources/" + name + ".zeq7");
  // A missing file reads as empty; the failure is recorded, but the empty bytes are still
  // returned.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

}  // namespace qvr::test
