// A private scheduler with the project's queues: the filter and PPD
// installed by the queue set-up script, a printer queue whose device is a
// file, the "_FileOutput" queue, and a driver and cache folder of their own.
// Used by the filter's end-to-end tests and the viewer's intake test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cups/cupsd_fixture.h"

namespace qvr::test {

inline constexpr const char* kPrinter = "QVR7m";
inline constexpr const char* kFileOutput = "_FileOutput";

class FilterQueuesTest : public CupsTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::vector<std::pair<std::string, std::string>> variables() const override;

  // Submits file to queue with the options. Returns the job id, 0 on failure.
  int submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {});
  // Prints file and waits for the scheduler. Returns the job's final state.
  int print(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {},
            int* jobId = nullptr);
  // Waits until the job has left the pending, held and processing states
  // (a filter failure stops a job; it stays "active" for the scheduler).
  // Returns its state, -1 on time-out.
  int finalState(const std::string& queue, int id);
  // The scheduler's log, its rotated part first (job polling fills it).
  std::string errorLog() const;

  std::string work_;  // removed after the test
  std::string filter_;
  std::string driver_;
  std::string cache_;
  std::string output_;
};

}  // namespace qvr::test
