// What one request may cost its caller: how long a blocked send and the
// reading of the answers may go without progress, and how many answer bytes
// it may hold in memory. A peer that stops reading, trickles, or sends
// garbage, foreign jobs or a huge length field cannot keep the caller or
// grow its memory beyond these.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace QvBidi {

// Answer bytes one request holds at once: job protocol and control channel.
inline constexpr std::size_t kJobAnswerHeldLimit = std::size_t{16} << 20;
inline constexpr std::size_t kControlAnswerHeldLimit = std::size_t{1} << 20;
// Payload bytes of a matching answer command that count as progress.
inline constexpr uint64_t kAnswerProgressStep = uint64_t{1} << 20;
// Reading the answers of one request without progress.
inline constexpr std::chrono::milliseconds kAnswerProgressDeadline{60000};
// One blocked network send without a byte taken.
inline constexpr std::chrono::milliseconds kWriteStallLimit{10000};

struct LinkDeadlines {
  std::chrono::milliseconds answerProgress = kAnswerProgressDeadline;
  std::chrono::milliseconds writeStall = kWriteStallLimit;
};

// The deadlines in force: the constants above unless a test set others.
LinkDeadlines linkDeadlines();
// Installs deadlines (tests shorten them) and returns the previous ones.
LinkDeadlines setLinkDeadlines(LinkDeadlines deadlines);

// The answer side of one request: the bytes held against the limit, and the
// progress of the commands of the request's job id, reported to onProgress
// when a command completes or kAnswerProgressStep more payload bytes arrived.
class AnswerWatch {
 public:
  AnswerWatch(uint32_t jobId, std::size_t heldLimit, std::function<void()> onProgress = {})
      : jobId_(jobId), limit_(heldLimit), onProgress_(std::move(onProgress)) {}

  uint32_t jobId() const { return jobId_; }
  bool reportsProgress() const { return static_cast<bool>(onProgress_); }
  // Counts n more held bytes; Error 1006 when the total would pass the limit
  // (nothing is counted then).
  void hold(uint64_t n);
  void release(uint64_t n) { held_ -= n < held_ ? n : held_; }
  uint64_t held() const { return held_; }
  // n more payload bytes of a matching command arrived.
  void delivered(uint64_t n);
  // A matching command is complete.
  void completed();

 private:
  void progress();

  uint32_t jobId_;
  uint64_t limit_;
  uint64_t held_ = 0;
  uint64_t sinceProgress_ = 0;
  std::function<void()> onProgress_;
};

}  // namespace QvBidi
