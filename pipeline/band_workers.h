// The per-handle worker threads of the band stages: three threads started at
// the first band of a job and joined when the job's band stages close, so that
// bands of a single row do not pay for thread creation.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qvr {

// A task body: a plain function and its context, so handing a task over
// allocates nothing.
using BandTask = void (*)(void* context);

class BandWorkers {
 public:
  static constexpr int kWorkers = 3;

  // sequential: every posted task runs at once on the posting thread (the
  // test hook that proves threaded output equals single-thread output).
  explicit BandWorkers(bool sequential) : sequential_(sequential) {}
  ~BandWorkers() { stop(); }
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  // Hands task to worker `index` (0..2); starts the threads on first use.
  // Throws std::system_error when a thread cannot be started (the threads
  // already started are joined first); std::bad_alloc likewise.
  void post(int index, BandTask task, void* context);

  // Returns once every posted task has finished. The caller owns the contexts
  // again afterwards.
  void wait();

  // Joins the threads (idempotent). No task may be outstanding.
  void stop();

  bool sequential() const { return sequential_; }

 private:
  void start();
  void run(int index);

  struct Slot {
    BandTask task = nullptr;
    void* context = nullptr;
    bool pending = false;
  };

  const bool sequential_;
  bool started_ = false;
  bool stopping_ = false;
  int outstanding_ = 0;
  Slot slots_[kWorkers];
  std::thread threads_[kWorkers];
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
};

// Test hook: makes band stages opened from now on run their worker bodies in
// order on the calling thread. Returns the previous setting.
bool setSequentialBandWorkers(bool sequential);
// Returns the current setting of the test hook.
bool sequentialBandWorkers();

}  // namespace qvr
