// The job's work pool. Pieces are taken by an atomic counter, so a batch of
// many small pieces costs one lock to open and one to close.
#include "pipeline/work_pool.h"

#include <algorithm>
#include <cstdlib>

namespace qvr {

WorkPool::WorkPool(int threads) : threads_(std::clamp(threads, 1, kMaxThreads)) {
  try {
    workers_.reserve(static_cast<size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back(&WorkPool::work, this);
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    throw;
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int WorkPool::drain(Batch& b) {
  int ran = 0;
  for (int i = b.next.fetch_add(1, std::memory_order_relaxed); i < b.count;
       i = b.next.fetch_add(1, std::memory_order_relaxed)) {
    b.task(b.context, i);
    ++ran;
  }
  return ran;
}

void WorkPool::run(int count, PoolTask task, void* context) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(context, i);
    return;
  }
  Batch b;
  b.task = task;
  b.context = context;
  b.count = count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.push_back(&b);
  }
  wake_.notify_all();
  const int ran = drain(b);
  std::unique_lock<std::mutex> lock(mutex_);
  // Every piece is taken: no worker enters this batch any more.
  open_.erase(std::find(open_.begin(), open_.end(), &b));
  b.finished += ran;
  // The batch lives on this stack: wait until no worker is inside it.
  done_.wait(lock, [&] { return b.finished == count && b.users == 0; });
}

void WorkPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Batch* b = nullptr;
    wake_.wait(lock, [&] {
      if (stopping_) return true;
      for (Batch* o : open_) {
        if (o->next.load(std::memory_order_relaxed) < o->count) {
          b = o;
          return true;
        }
      }
      return false;
    });
    if (!b) return;  // stopping
    ++b->users;
    lock.unlock();
    const int ran = drain(*b);
    lock.lock();
    b->finished += ran;
    --b->users;
    done_.notify_all();
  }
}

int jobPoolThreads() {
  if (const char* text = std::getenv("QVR7M_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= WorkPool::kMaxThreads) return static_cast<int>(n);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(hardware), 1, WorkPool::kMaxThreads);
}

}  // namespace qvr
