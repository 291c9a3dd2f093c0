// A private cupsd with one QVR-7m queue on a printer emulator, for the
// wrapper's and the sheet's tests; the sheet's process-wide state is reset
// around each test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"

namespace qvr::test {

class WrapperCupsTest : public CupsTest {
 protected:
  void TearDown() override;

  // Starts the emulator on address and adds the queue kQueue on it.
  void startPrinter(const std::string& address);
  // The payloads (hex) of every job-channel command of that code, in order.
  std::vector<std::string> payloads(int code);
  // Every job-channel command code received, in order.
  std::vector<int> commandCodes();
  // Number of job-channel connections the emulator has taken.
  int jobConnections();

  static constexpr const char* kQueue = "QVR7m_Wrap";
  std::unique_ptr<PrinterEmulator> printer_;
};

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::string& path);

}  // namespace qvr::test
