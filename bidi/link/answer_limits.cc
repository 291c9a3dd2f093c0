/*
 * Keeps the link deadlines in process-wide atomics and counts one request's held answer bytes and
 * progress.
 */
#include "bidi/link/answer_limits.h"

#include <atomic>

#include "bidi/link/error.h"

namespace QvBidi {

namespace {
std::atomic<int64_t> answerProgressMs{kAnswerProgressDeadline.count()};
std::atomic<int64_t> writeStallMs{kWriteStallLimit.count()};
}  // namespace

LinkDeadlines linkDeadlines() {
  return {std::chrono::milliseconds(answerProgressMs.load()), std::chrono::milliseconds(writeStallMs.load())};
}

// Each exchange returns the old value, so a test can restore the previous deadlines.
LinkDeadlines setLinkDeadlines(LinkDeadlines deadlines) {
  return {std::chrono::milliseconds(answerProgressMs.exchange(deadlines.answerProgress.count())),
          std::chrono::milliseconds(writeStallMs.exchange(deadlines.writeStall.count()))};
}

void AnswerWatch::hold(uint64_t n) {
  // Testing n first keeps limit_ - n from wrapping; comparing against the difference avoids
  // overflow in held_ + n.
  Error::VerifyResponse(n <= limit_ && held_ <= limit_ - n);
  held_ += n;
}

void AnswerWatch::delivered(uint64_t n) {
  sinceProgress_ += n;
  // A single 3 MiB delivery reports progress once and resets the count to 0.
  if (sinceProgress_ >= kAnswerProgressStep) progress();
}

void AnswerWatch::completed() {
  progress();
}

void AnswerWatch::progress() {
  sinceProgress_ = 0;
  if (onProgress_) onProgress_();
}

}  // namespace QvBidi
