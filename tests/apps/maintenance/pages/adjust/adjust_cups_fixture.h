// The adjustment page sets on a real printer path: a private cupsd with one
// QVR-7m queue on a printer emulator, the sheet's printer set to it, and the
// installed test prints as resource folder.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"

namespace qvr::test {

class AdjustCupsTest : public CupsTest {
 protected:
  static constexpr const char* kQueue = "QVR7m_Adjust";

  void SetUp() override;
  void TearDown() override;

  // Starts the emulator on `address` with `scenario` and adds the queue.
  void startPrinter(const std::string& address, const nlohmann::json& scenario = nlohmann::json::object());
  // The payloads (lower-case hex) of every job-channel command `code`, in
  // order; each must follow the maintenance-mode request 22 in its job.
  std::vector<std::string> payloads(int code);
  // The test prints the raw port received, once `count` have arrived (or
  // after a wait when fewer do).
  std::vector<std::vector<uint8_t>> rawJobs(std::size_t count);
  // The installed test print `name`.
  std::vector<uint8_t> testPrint(const std::string& name);

  std::unique_ptr<PrinterEmulator> printer_;
};

}  // namespace qvr::test
