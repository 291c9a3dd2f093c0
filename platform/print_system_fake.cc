/*
 * Keeps every job in one vector behind the owner's mutex. startRawJob appends an open job and
 * hands out a FakeRawJob that refers to it by index, while submitJob appends an already finished
 * one. Each FakeRawJob call locks the owner's mutex and changes only its own entry. A FakeRawJob
 * holds a reference to its FakePrintSystem, so it must be destroyed before the fake is.
 */
#include "platform/print_system_fake.h"

#include <algorithm>

namespace qvr::platform {

class FakeRawJob final : public RawJob {
 public:
  FakeRawJob(FakePrintSystem& owner, std::size_t index) : owner_(owner), index_(index) {}
  // An open job is recorded as cancelled; a finished or cancelled job stays as it is, since end()
  // changes only open jobs.
  ~FakeRawJob() override { cancel(); }

  bool write(const uint8_t* data, std::size_t size) override {
    std::lock_guard lock(owner_.mutex_);
    auto& job = owner_.jobs_[index_];
    if (job.end != FakePrintSystem::Job::End::kOpen) return false;
    // The limit counts the bytes already held plus this write: with failWriteAfter 10 and 8 bytes
    // held, a 3-byte write is refused whole and nothing is appended.
    if (job.data.size() + size > owner_.failWriteAfter) return false;
    job.data.insert(job.data.end(), data, data + size);
    return true;
  }

  bool finish() override {
    // A scheduler that refuses the finished document leaves the job aborted.
    if (owner_.failFinish) {
      end(FakePrintSystem::Job::End::kCancelled);
      return false;
    }
    return end(FakePrintSystem::Job::End::kFinished);
  }
  void cancel() override { end(FakePrintSystem::Job::End::kCancelled); }

 private:
  bool end(FakePrintSystem::Job::End how) {
    std::lock_guard lock(owner_.mutex_);
    auto& job = owner_.jobs_[index_];
    // Only the first end counts; a later finish or cancel returns false and leaves the recorded
    // end unchanged.
    if (job.end != FakePrintSystem::Job::End::kOpen) return false;
    job.end = how;
    return true;
  }

  FakePrintSystem& owner_;
  std::size_t index_;
};

std::vector<PrintQueue> FakePrintSystem::queues() {
  std::lock_guard lock(mutex_);
  return queueList;
}

std::optional<std::vector<std::string>> FakePrintSystem::stateReasons(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  // reasonsMissing is checked first, so a listed queue answers as if the attribute were absent; an
  // unknown identifier also gives nullopt.
  if (std::find(reasonsMissing.begin(), reasonsMissing.end(), identifier) != reasonsMissing.end()) {
    return std::nullopt;
  }
  for (const auto& queue : queueList) {
    if (queue.identifier == identifier) return queue.stateReasons;
  }
  return std::nullopt;
}

std::unique_ptr<RawJob> FakePrintSystem::startRawJob(const std::string& identifier, const std::string& title) {
  std::lock_guard lock(mutex_);
  const bool known = std::any_of(queueList.begin(), queueList.end(),
                                 [&](const PrintQueue& queue) { return queue.identifier == identifier; });
  if (failStart || !known) return nullptr;
  jobs_.push_back(Job{identifier, title, {}, Job::End::kOpen});
  // An index rather than a pointer, because appending to jobs_ may reallocate it; entries are
  // never removed.
  return std::make_unique<FakeRawJob>(*this, jobs_.size() - 1);
}

int FakePrintSystem::submitJob(const JobRequest& request) {
  std::lock_guard lock(mutex_);
  const bool known = std::any_of(queueList.begin(), queueList.end(),
                                 [&](const PrintQueue& queue) { return queue.identifier == request.identifier; });
  if (failStart || !known) return 0;
  Job job{request.identifier, request.title, request.document, Job::End::kFinished};
  job.options = request.options;
  job.copies = request.copies;
  job.format = request.format;
  jobs_.push_back(std::move(job));
  // The id is the job's 1-based position in jobs_, and raw jobs count too: after one raw job, the
  // first submitted job gets id 2.
  return static_cast<int>(jobs_.size());
}

std::vector<FakePrintSystem::Job> FakePrintSystem::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

}  // namespace qvr::platform
