// The end-to-end suite's printer: one emulator on its own loopback address, reached
// by address, through the two socket queues of the program's private cupsd
// (without and with the port 9100 in the device URI) and through a USB queue
// whose device is a relay device of the fake USB bus connected to that
// emulator. Status blocks come from the generated vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "platform/fake_usb_fixture.h"
#include "qvbidi.h"

namespace qvr::test {

// A generated status block and its golden JSON ("" when it has none).
struct StatusVector {
  std::string path;
  std::vector<uint8_t> bytes;
  std::string json;
};

// The vector of that layout and case ("full", "length-704", ...); fails the
// test when it is missing.
StatusVector statusVector(const std::string& layout, const std::string& kase);
// The scenario whose eight status blocks are the "full" vectors.
nlohmann::json goldenScenario();

// One way of reaching the printer and its handle.
struct PrinterPath {
  std::string name;  // "address", "socket queue", "socket queue :9100", "usb queue"
  qvbidi_printer_tag* handle = nullptr;
};

class E2ePrinter {
 public:
  // address: qvr::test::loopback(N); scenario: the emulator's (goldenScenario() merged
  // under it); snmp: serve the device identifier by a private snmpd.
  E2ePrinter(CupsDaemon& daemon, const std::string& address, const nlohmann::json& scenario = {}, bool snmp = false);
  ~E2ePrinter();
  E2ePrinter(const E2ePrinter&) = delete;
  E2ePrinter& operator=(const E2ePrinter&) = delete;

  // "" once everything runs.
  const std::string& problem() const { return problem_; }
  PrinterEmulator& emulator() { return *emulator_; }
  FakeUsbBackend& bus() { return *bus_; }
  const std::string& deviceId() const { return deviceId_; }

  const PrinterPath& byAddress() const { return paths_[0]; }
  const PrinterPath& socketQueue() const { return paths_[1]; }
  const PrinterPath& portQueue() const { return paths_[2]; }
  const PrinterPath& usbQueue() const { return paths_[3]; }
  // The address and both socket queues.
  std::vector<PrinterPath> networkPaths() const { return {paths_[0], paths_[1], paths_[2]}; }
  // Both socket queues and the USB queue.
  std::vector<PrinterPath> queuePaths() const { return {paths_[1], paths_[2], paths_[3]}; }

  // Connections the emulator accepted on a channel ("job", "control", "raw", "usb").
  int connections(const std::string& channel);

 private:
  std::unique_ptr<PrinterEmulator> emulator_;
  std::unique_ptr<FakeUsbBackend> bus_;
  std::vector<PrinterPath> paths_;
  std::string deviceId_;
  std::string problem_;
};

// Test base: one private cupsd for the test program, started by the first
// test and stopped at the end of the run; tests skip where none can run (not
// root).
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  static CupsDaemon& daemon();
};

// True when this process may bind port 161 (snmpd); else the reason.
std::string snmpSkipReason();

}  // namespace qvr::test
