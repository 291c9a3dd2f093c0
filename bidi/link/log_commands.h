// The two logs a printer hands out as byte streams: the printer log, numbered
// chunks put back in order, and the parts log, a 36-byte header then the log
// bytes, over the job protocol or the control channel. Both pass their bytes
// to a sink as they come, so a log of any size never sits in memory whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "bidi/link/date_time.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

// Takes log bytes; false asks for no more (honoured by the printer log only).
using LogSink = std::function<bool(const uint8_t*, std::size_t)>;

// One printer-log chunk; data views the payload it was parsed from.
struct FetchLogResponse {
  uint32_t headerWord = 0;
  uint32_t sequenceNumber = 0;
  uint32_t dataLength = 0;
  bool isLast = false;
  SequenceRef<uint8_t> data;
};

// 16 header bytes then the announced data; shorter is 1006. Bytes after the
// data are ignored.
FetchLogResponse ParsePayload(const SequenceRef<uint8_t>& payload);

class FetchLog {
 public:
  static constexpr uint16_t kRequestID = 35;
  static constexpr uint16_t kResponseID = 6;

  // Job start, the log request, job end; no maintenance mode.
  static Qvr2RequestJob CreateJob(uint32_t jobId);
};

// Delivers the chunks of one printer log in sequence order, holding those
// that come early (each in its own copy) until their turn. Early chunks that
// would hold more than kJobAnswerHeldLimit bytes are 1006.
class FetchLogResponseParser {
 public:
  explicit FetchLogResponseParser(LogSink sink) : sink_(std::move(sink)) {}

  // Every answer command as it arrives; codes other than 6 are ignored.
  void OnCommand(const Command& command);
  // The final chunk has been delivered in its turn.
  bool IsComplete() const { return complete_; }

 private:
  struct EarlyChunk {
    std::vector<uint8_t> data;
    bool isLast = false;
  };

  // Hands data to the sink unless it has asked to stop; advances the count.
  void deliver(const uint8_t* data, std::size_t size);

  LogSink sink_;
  uint32_t expected_ = 0;
  // Ordered by number; a repeated number goes after the ones already held.
  std::multimap<uint32_t, EarlyChunk> early_;
  std::size_t earlyBytes_ = 0;
  bool complete_ = false;
  bool stopped_ = false;
};

struct PartsLog {
  // Log bytes delivered to the sink.
  uint64_t logSize = 0;
  std::string identificationCode;
  std::string serialNumber;
};

struct FetchPartsLogResponse {
  uint32_t result = 0;
  PartsLog log;
};

// {"log_size", "digits_18_code", "serial_number"}.
void to_json(nlohmann::json& j, const PartsLog& value);

class FetchPartsLog {
 public:
  static constexpr uint16_t kRequestID = 151;
  static constexpr uint16_t kResponseID = 97;
  static constexpr uint16_t kQvr7ResponseID = 112;

  // Job start, the parts-log request from since (printer clock, no range
  // check) for the kind, job end; no maintenance mode.
  static Qvr2RequestJob CreateJob(uint32_t jobId, SystemTimePoint since, uint32_t kind);
};

// The parts-log answer of one code (97, 112, or 0x10B on the control
// channel), fed as the clients' (code, bytes, count) pieces; a piece with no
// data pointer ends the answer. A 0-byte piece with data is not the end.
class FetchPartsLogResponseParser {
 public:
  static constexpr std::size_t kHeaderSize = 36;

  FetchPartsLogResponseParser(uint32_t answerCode, LogSink sink) : answerCode_(answerCode), sink_(std::move(sink)) {}

  // Header bytes are collected, later bytes go to the sink; the end reaches
  // the sink as (nullptr, size). After a non-zero result nothing reaches the
  // sink. A header cut short with result 0 is 1006.
  void OnResponsePayload(uint32_t code, const uint8_t* data, std::size_t size);
  const FetchPartsLogResponse& GetResponse() const { return response_; }
  // Some piece under the parser's code has arrived.
  bool HasResponse() const { return hasResponse_; }

 private:
  // The header from its first count bytes.
  void parseHeader(std::size_t count);

  uint32_t answerCode_;
  LogSink sink_;
  uint8_t header_[kHeaderSize] = {};
  std::size_t headerCount_ = 0;
  bool headerComplete_ = false;
  bool hasResponse_ = false;
  FetchPartsLogResponse response_;
};

}  // namespace QvBidi::commands
