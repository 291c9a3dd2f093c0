// The job's work pool: a few threads that take the independent pieces of a
// band (planes of the halftone stage, row ranges of the colour stage, lines
// of the line senders) beside the band stages' own three workers. A pool of
// one thread has no threads: every piece runs on the caller, in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qvr {

// A piece of work: fn(context, index) for index 0..count-1.
using PoolTask = void (*)(void* context, int index);

class WorkPool {
 public:
  static constexpr int kMaxThreads = 8;

  // threads counts the caller: threads - 1 workers are started at once.
  // Throws std::system_error or std::bad_alloc when they cannot be started
  // (the ones started are joined first).
  explicit WorkPool(int threads);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Threads the pool works with, the caller included.
  int threads() const { return threads_; }

  // Runs task(context, i) for every i in [0, count) and returns when all
  // have finished; the caller takes pieces too. Several threads may call run
  // at once (each waits for its own pieces only). Pieces must not throw.
  void run(int count, PoolTask task, void* context);

 private:
  struct Batch {
    PoolTask task = nullptr;
    void* context = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int finished = 0;  // pieces run, under the pool's lock
    int users = 0;     // workers inside the batch, under the pool's lock
  };

  // Takes and runs pieces of b until none is left; returns how many it ran.
  static int drain(Batch& b);
  void work();

  const int threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Batch*> open_;  // batches with pieces not yet taken
  bool stopping_ = false;
};

// Returns the pool size a new job gets: QVR7M_THREADS when it holds 1..8,
// else std::thread::hardware_concurrency() capped at 8 (at least 1).
int jobPoolThreads();

}  // namespace qvr
