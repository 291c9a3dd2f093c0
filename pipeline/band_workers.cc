// Worker threads of the band stages and their hand-off: the only lock of the
// band path besides the random dither's generator.
#include "pipeline/band_workers.h"

#include <atomic>
#include <system_error>

namespace qvr {
namespace {
// Atomic so the hook can be set and read from different threads without a lock.
std::atomic<bool> gSequential{false};
}  // namespace

bool setSequentialBandWorkers(bool sequential) {
  return gSequential.exchange(sequential);
}

bool sequentialBandWorkers() {
  return gSequential.load();
}

void BandWorkers::start() {
  int started = 0;
  try {
    for (; started < kWorkers; ++started) threads_[started] = std::thread(&BandWorkers::run, this, started);
  } catch (...) {
    {
      // A thread failed to start: the running ones wake, find stopping_ set with no pending slot
      // and return, are joined, and the error goes on to post's caller.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (int i = 0; i < started; ++i) threads_[i].join();
    stopping_ = false;
    throw;
  }
  started_ = true;
}

void BandWorkers::post(int index, BandTask task, void* context) {
  if (sequential_) {
    task(context);
    return;
  }
  // If start throws, no slot is marked pending.
  if (!started_) start();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[index] = Slot{task, context, true};
    ++outstanding_;
  }
  work_.notify_all();
}

void BandWorkers::wait() {
  // Sequential tasks already ran inside post.
  if (sequential_ || !started_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return outstanding_ == 0; });
}

void BandWorkers::stop() {
  if (!started_) return;
  // Join only after every posted task has finished.
  wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
  started_ = false;
  stopping_ = false;
}

void BandWorkers::run(int index) {
  for (;;) {
    Slot slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || slots_[index].pending; });
      // A pending slot runs before the worker exits, so stopping never drops a posted task.
      if (!slots_[index].pending) return;  // stopping with nothing to do
      slot = slots_[index];
    }
    // Runs outside the lock so the workers execute their tasks in parallel.
    slot.task(slot.context);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[index].pending = false;
      // When outstanding_ reaches zero, wait on done_ returns.
      --outstanding_;
    }
    done_.notify_all();
  }
}

}  // namespace qvr
