// A private scheduler with the project's queues: the built filter and the
// PPD installed by resources/setup-queues.sh, a printer queue whose device
// is a file, the "_FileOutput" queue, and a driver and cache folder of
// their own. Shared by the filter's and the print dialog's scheduler tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cups/cupsd_fixture.h"

namespace qvr::test {

// Returns the whole content of a file ("" when it cannot be read).
std::string readText(const std::string& path);

class ProjectQueuesTest : public CupsTest {
 protected:
  static constexpr const char* kPrinter = "QVR7m";
  static constexpr const char* kFileOutput = "_FileOutput";

  void SetUp() override;
  void TearDown() override;
  std::vector<std::pair<std::string, std::string>> variables() const override;

  // Submits file to queue with lp and the options. Returns the job id, 0 on
  // failure.
  int submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {});
  // Prints file and waits for the scheduler. Returns the job's final state.
  int print(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {},
            int* jobId = nullptr);
  // Waits until the job has left the pending, held and processing states.
  // Returns its state, -1 on time-out.
  int finalState(const std::string& queue, int id);
  // The scheduler's log, its rotated part first.
  std::string errorLog() const;

  std::string work_;
  std::string filter_;
  std::string driver_;
  std::string cache_;
  // The printer queue's device file: the last job's data.
  std::string output_;
};

}  // namespace qvr::test
