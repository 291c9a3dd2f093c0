// The halftone stage's own thread in a band: the band loop hands it one
// slice of choke lines at a time and goes on with the colour and choke
// stages of the next slice and the sending of the previous one, so the
// error chain, which cannot be split along a line, runs beside the stages
// that can.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "qvr7m_lines.h"

namespace qvr {

// One slice of the halftone stage, as claimed with takeHalftoneRows.
struct HalftoneSlice {
  void* maker = nullptr;
  _LINE_ORDERING_DATA* in = nullptr;
  _LINE_ORDERING_DATA* out = nullptr;
  int rows = 0;
  uint32_t vertical = 0;
  int64_t pageRow = 0;
};

class HalftoneThread {
 public:
  // Throws std::system_error when the thread cannot be started.
  HalftoneThread();
  // Waits for the slice in hand, then ends the thread.
  ~HalftoneThread();
  HalftoneThread(const HalftoneThread&) = delete;
  HalftoneThread& operator=(const HalftoneThread&) = delete;

  // Hands over a slice; the previous one must have been waited for.
  void start(const HalftoneSlice& slice);
  // Waits for the slice in hand and returns the stage's code for it (0 when
  // none was in hand).
  int wait();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  HalftoneSlice slice_;
  bool busy_ = false;
  bool stopping_ = false;
  int result_ = 0;
  std::thread thread_;  // last: starts once the members above exist
};

// With on (the default) a job with a pool runs its halftone stage on a
// thread of its own where halftoneRunsBeside allows; off, every stage of a
// slice runs before the next slice starts. Both give the same bytes; meant
// for tests that compare the two.
void useHalftoneThread(bool on);
bool halftoneThreadInUse();

}  // namespace qvr
