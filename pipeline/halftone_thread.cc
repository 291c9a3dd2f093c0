/*
 * Runs the halftone stage of one slice at a time on a worker thread that shares a single mutex
 * with its callers. start stores the slice, sets busy_ and wakes the loop; the loop halftones the
 * slice, stores its result and clears busy_; wait blocks until busy_ is clear. The destructor lets
 * the slice in hand finish before stopping and joining.
 */
#include "pipeline/halftone_thread.h"

#include <atomic>

#include "pipeline/band_stages.h"

namespace qvr {

namespace {
std::atomic<bool> halftoneThreadOn{true};
}  // namespace

HalftoneThread::HalftoneThread() : thread_([this] { loop(); }) {}

HalftoneThread::~HalftoneThread() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HalftoneThread::start(const HalftoneSlice& slice) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slice_ = slice;
    result_ = 0;
    busy_ = true;
  }
  wake_.notify_one();
}

int HalftoneThread::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  const int result = result_;
  // Cleared so a later wait with no new start returns 0.
  result_ = 0;
  return result;
}

void HalftoneThread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stopping_; });
    // Woken with no slice, so stopping_ is set.
    if (!busy_) return;
    const HalftoneSlice slice = slice_;
    // Unlocked while halftoning, so start and wait can still take the mutex.
    lock.unlock();
    const int result = halftoneTakenRows(slice.maker, slice.in, slice.out, slice.rows, slice.vertical, slice.pageRow);
    lock.lock();
    result_ = result;
    busy_ = false;
    done_.notify_all();
  }
}

void useHalftoneThread(bool on) {
  halftoneThreadOn.store(on, std::memory_order_relaxed);
}

bool halftoneThreadInUse() {
  return halftoneThreadOn.load(std::memory_order_relaxed);
}

}  // namespace qvr
