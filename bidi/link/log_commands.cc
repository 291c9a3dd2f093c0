/*
 * Builds the two log-fetch jobs and turns their answers into ordered byte streams for a sink.
 * ParsePayload reads one printer-log chunk. FetchLogResponseParser passes a chunk on when its
 * number matches a running count, and holds any other chunk in a multimap until the gap closes.
 * The parts-log parser is instead fed streamed pieces: it copies the first 36 bytes into a fixed
 * buffer, reads the result, code and serial from it, and forwards every later byte while counting
 * them.
 */
#include "bidi/link/log_commands.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "bidi/link/answer_limits.h"
#include "bidi/link/bounded_read.h"
#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"

namespace QvBidi::commands {
namespace {

constexpr std::size_t kChunkHeaderSize = 16;

// The text of a fixed field up to its first zero byte.
std::string fieldText(const uint8_t* field, std::size_t width) {
  // memchr stops the text at the first zero; with none, all width bytes are kept.
  const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, width));
  return std::string(reinterpret_cast<const char*>(field), end ? static_cast<std::size_t>(end - field) : width);
}

}  // namespace

FetchLogResponse ParsePayload(const SequenceRef<uint8_t>& payload) {
  Error::VerifyResponse(payload.size() >= kChunkHeaderSize);
  FetchLogResponse chunk;
  chunk.headerWord = ReadBe32(payload, 0);
  chunk.sequenceNumber = ReadBe32(payload, 4);
  chunk.dataLength = ReadBe32(payload, 8);
  chunk.isLast = ReadU8(payload, 12) != 0;
  // Widened to 64 bits so a huge announced length cannot wrap the sum. For example, a 30-byte
  // payload announcing 20 data bytes needs 36 and is 1006.
  Error::VerifyResponse(uint64_t{payload.size()} >= uint64_t{kChunkHeaderSize} + chunk.dataLength);
  chunk.data = payload.substr(kChunkHeaderSize, chunk.dataLength);
  return chunk;
}

Qvr2RequestJob FetchLog::CreateJob(uint32_t jobId) {
  return {JobStartForControlJob(jobId), {FetchLogRequest()}, JobEndForControlJob(jobId)};
}

void FetchLogResponseParser::deliver(const uint8_t* data, std::size_t size) {
  // A false from the sink latches stopped_ and later chunks are dropped. expected_ still advances,
  // so reordering and completion go on.
  if (!stopped_ && !sink_(data, size)) stopped_ = true;
  ++expected_;
}

void FetchLogResponseParser::OnCommand(const Command& command) {
  if (command.code != FetchLog::kResponseID) return;
  const FetchLogResponse chunk = ParsePayload(SequenceRef<uint8_t>(command.payload));
  if (chunk.sequenceNumber != expected_) {
    // Early chunks are copies held in memory: their sum has the job
    // protocol's limit on held answer bytes.
    Error::VerifyResponse(chunk.data.size() <= kJobAnswerHeldLimit - earlyBytes_);
    earlyBytes_ += chunk.data.size();
    // emplace places an equal key after those already held.
    early_.emplace(chunk.sequenceNumber, EarlyChunk{{chunk.data.begin(), chunk.data.end()}, chunk.isLast});
    return;
  }
  deliver(chunk.data.data(), chunk.data.size());
  // A last chunk ends the log at once; chunks with later numbers that are still held are not
  // delivered.
  if (chunk.isLast) {
    complete_ = true;
    return;
  }
  // Held chunks drain while the smallest held number equals the new count. For example, holding 3
  // and 4 when chunk 2 arrives delivers 2, 3 and 4, and leaves expected_ at 5.
  while (!early_.empty() && early_.begin()->first == expected_) {
    auto held = early_.extract(early_.begin());
    earlyBytes_ -= held.mapped().data.size();
    deliver(held.mapped().data.data(), held.mapped().data.size());
    if (held.mapped().isLast) {
      complete_ = true;
      return;
    }
  }
}

void to_json(nlohmann::json& j, const PartsLog& value) {
  j = nlohmann::json{
      {"log_size", value.logSize}, {"digits_18_code", value.identificationCode}, {"serial_number", value.serialNumber}};
}

Qvr2RequestJob FetchPartsLog::CreateJob(uint32_t jobId, SystemTimePoint since, uint32_t kind) {
  const auto printerTime = static_cast<uint32_t>(convert_to_printer_clock_from_system_clock(since));
  return {JobStartForControlJob(jobId), {FetchPartsLogRequest(printerTime, kind)}, JobEndForControlJob(jobId)};
}

void FetchPartsLogResponseParser::parseHeader(std::size_t count) {
  const SequenceRef<uint8_t> header(header_, count);
  // Fewer than 4 bytes cannot hold even the result word, so they are 1006.
  Error::VerifyResponse(count > 3);
  response_.result = ReadBe32(header, 0);
  response_.log = PartsLog{};
  if (response_.result != 0) return;
  Error::VerifyResponse(count >= kHeaderSize);
  // Code at 4-21 and serial at 24-35, each up to its first zero byte; bytes 22-23 are not read.
  response_.log.identificationCode = fieldText(header_ + 4, 18);
  response_.log.serialNumber = fieldText(header_ + 24, 12);
}

void FetchPartsLogResponseParser::OnResponsePayload(uint32_t code, const uint8_t* data, std::size_t size) {
  if (code != answerCode_) return;
  hasResponse_ = true;
  // A refusal delivers nothing, not even the end mark.
  if (response_.result != 0) return;
  // A null pointer ends the answer. If the header is done, the end reaches the sink. If not,
  // parseHeader on the bytes collected either records a refusal or throws 1006.
  if (data == nullptr) {
    if (headerComplete_) {
      sink_(nullptr, size);
    } else {
      parseHeader(headerCount_);
    }
    return;
  }
  if (!headerComplete_) {
    // The header may be split across pieces. For example, pieces of 20 and 30 bytes fill 20 and
    // then 16 header bytes, and the other 14 go to the sink.
    const std::size_t take = std::min(kHeaderSize - headerCount_, size);
    std::memcpy(header_ + headerCount_, data, take);
    headerCount_ += take;
    data += take;
    size -= take;
    if (headerCount_ < kHeaderSize) return;
    parseHeader(kHeaderSize);
    headerComplete_ = true;
    if (response_.result != 0) return;
  }
  if (size == 0) return;
  sink_(data, size);
  response_.log.logSize += size;
}

}  // namespace QvBidi::commands
