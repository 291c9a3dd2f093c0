// The job's work pool: every piece runs once, callers on several threads
// wait for their own pieces only, and a pool of one runs pieces in order.
#include "pipeline/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One atomic counter per piece index, so pool threads can count different pieces at the same time.
struct Counts {
  std::vector<std::atomic<int>> runs;
  explicit Counts(int n) : runs(n) {}
};

// The pool calls this with the caller's context and a piece index, which must be below
// runs.size().
void countPiece(void* context, int index) {
  static_cast<Counts*>(context)->runs[index].fetch_add(1);
}

TEST(WorkPool, EveryPieceRunsOnceAlsoWithCallersOnSeveralThreads) {
  qvr::WorkPool pool(4);
  EXPECT_EQ(pool.threads(), 4);
  std::vector<std::thread> callers;
  std::vector<Counts> counts;
  counts.reserve(6);
  for (int c = 0; c < 6; ++c) counts.emplace_back(97 + c);
  // Caller c runs 97 + c pieces into its own Counts, 50 times over, so each of its counters must
  // end at exactly 50.
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&pool, &counts, c] {
      for (int round = 0; round < 50; ++round) pool.run(97 + c, countPiece, &counts[c]);
      // The caller's pieces are all done when run returns.
      for (auto& r : counts[c].runs) EXPECT_EQ(r.load(), 50);
    });
  }
  for (std::thread& t : callers) t.join();
  // Zero pieces with a null context must return without calling countPiece, since that call would
  // dereference null.
  pool.run(0, countPiece, nullptr);  // nothing to do
}

TEST(WorkPool, OneThreadRunsPiecesInOrderOnTheCaller) {
  qvr::WorkPool pool(1);
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  struct Context {
    std::vector<int>* order;
    std::thread::id caller;
  } context{&order, caller};
  pool.run(
      5,
      [](void* c, int i) {
        auto* ctx = static_cast<Context*>(c);
        EXPECT_EQ(std::this_thread::get_id(), ctx->caller);
        ctx->order->push_back(i);
      },
      &context);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkPool, SizeComesFromTheEnvironmentWithinOneToEight) {
  const char* previous = std::getenv("QVR7M_THREADS");
  // Copies the old value, because a later setenv may overwrite the storage that getenv returned.
  const std::string kept = previous ? previous : "";
  for (auto [value, expected] : {std::pair{"1", 1}, {"2", 2}, {"8", 8}}) {
    setenv("QVR7M_THREADS", value, 1);
    EXPECT_EQ(qvr::jobPoolThreads(), expected) << value;
  }
  // Invalid or out-of-range values fall back to the hardware count clamped to 1..8. A hardware
  // count of 0, meaning unknown, becomes 1.
  const int hardware = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  for (const char* value : {"0", "9", "x", "2x", ""}) {
    setenv("QVR7M_THREADS", value, 1);
    EXPECT_EQ(qvr::jobPoolThreads(), hardware) << value;
  }
  // Puts the environment back as it was, so later tests see the caller's setting.
  if (previous) {
    setenv("QVR7M_THREADS", kept.c_str(), 1);
  } else {
    unsetenv("QVR7M_THREADS");
  }
  // The constructor clamps a requested size to 1..8 as well.
  EXPECT_EQ(qvr::WorkPool(20).threads(), 8);
  EXPECT_EQ(qvr::WorkPool(0).threads(), 1);
}

}  // namespace
