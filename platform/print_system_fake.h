// A print system held in memory for tests: queues are set by the test, raw
// jobs are recorded with their bytes and how they ended.
#pragma once

#include <map>
#include <mutex>

#include "platform/print_system.h"

namespace qvr::platform {

class FakePrintSystem final : public PrintSystem {
 public:
  struct Job {
    std::string identifier;
    std::string title;
    std::vector<uint8_t> data;
    enum class End { kOpen, kFinished, kCancelled } end = End::kOpen;
    // Jobs made with submitJob: their options, copies and document format.
    std::vector<std::pair<std::string, std::string>> options;
    int copies = 1;
    std::string format = "application/octet-stream";
  };

  // What the queue list returns; stateReasons() answers from each queue's
  // stateReasons unless reasonsMissing names the identifier.
  std::vector<PrintQueue> queueList;
  std::vector<std::string> reasonsMissing;
  // Failure injection: refuse to start jobs, refuse to accept a finished
  // document, or refuse a write once a job holds this many bytes.
  bool failStart = false;
  bool failFinish = false;
  std::size_t failWriteAfter = SIZE_MAX;

  std::vector<PrintQueue> queues() override;
  std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) override;
  std::unique_ptr<RawJob> startRawJob(const std::string& identifier, const std::string& title) override;
  // Records a finished job (failStart or an unknown queue: 0, nothing kept).
  int submitJob(const JobRequest& request) override;

  // Returns a copy of every job started so far, in order.
  std::vector<Job> jobs() const;

 private:
  friend class FakeRawJob;
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
};

// Installs a FakePrintSystem for the life of the scope.
class ScopedFakePrintSystem {
 public:
  ScopedFakePrintSystem() { setPrintSystem(&fake_); }
  ~ScopedFakePrintSystem() { setPrintSystem(nullptr); }
  ScopedFakePrintSystem(const ScopedFakePrintSystem&) = delete;
  ScopedFakePrintSystem& operator=(const ScopedFakePrintSystem&) = delete;
  FakePrintSystem* operator->() { return &fake_; }
  FakePrintSystem& get() { return fake_; }

 private:
  FakePrintSystem fake_;
};

}  // namespace qvr::platform
