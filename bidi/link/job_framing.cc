#include "bidi/link/job_framing.h"

#include <cstring>
#include <limits>

#include "bidi/link/answer_limits.h"
#include "bidi/link/byte_source.h"
#include "bidi/link/error.h"
#include "platform/byte_order.h"

namespace QvBidi {

namespace {

using detail::kEnd;

constexpr std::size_t kLeadIn = 2432;
constexpr std::size_t kStartBlock = 32;
constexpr std::size_t kEndBlock = 16;
constexpr std::size_t kTrailer = 2048;
constexpr std::size_t kBlock = 10240;
constexpr std::size_t kCommandHeader = 8;
constexpr std::size_t kWrapperHeader = 8;

constexpr uint8_t kStartMarker[5] = {0x1B, '|', '1', '0', '@'};
constexpr uint8_t kEndMarker[5] = {0x1B, '|', '1', '0', '$'};

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Frame lengths are 32 bits on the wire; a longer payload cannot be sent whole.
uint32_t wireLength(std::size_t n) {
  Error::VerifyArgument(static_cast<uint64_t>(n) <= std::numeric_limits<uint32_t>::max());
  return static_cast<uint32_t>(n);
}

void appendCommand(std::vector<uint8_t>& out, const Command& command) {
  uint8_t header[kCommandHeader] = {'#', '#'};
  qvr::store_be16(header + 2, command.code);
  qvr::store_be32(header + 4, wireLength(command.payload.size()));
  out.insert(out.end(), header, header + kCommandHeader);
  append(out, command.payload);
}

// Lead-in, start block, the commands, end block, trailing zeros, then zeros up
// to the next whole block (a whole further block when already whole).
template <typename Commands, typename GetCommand>
std::vector<uint8_t> serializeJob(const JobStart& start, const Commands& commands, const JobEnd& end, GetCommand get) {
  uint64_t content = kLeadIn + kStartBlock + kEndBlock + kTrailer;
  for (const auto& c : commands) content += kCommandHeader + static_cast<uint64_t>(get(c).payload.size());
  const uint64_t total = content + (kBlock - content % kBlock);
  std::vector<uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  out.resize(kLeadIn);
  append(out, start.Serialize());
  for (const auto& c : commands) appendCommand(out, get(c));
  append(out, end.Serialize());
  out.resize(static_cast<std::size_t>(total));
  return out;
}

// Finds the start marker and reads the rest of the start block. A 0x1B "|"
// that breaks off resumes the search at the byte that broke the match.
template <typename Source>
JobStart readStartBlock(Source& in) {
  std::size_t matched = 0;
  while (matched < sizeof kStartMarker) {
    const int c = in.peek();
    Error::VerifyResponse(c != kEnd);
    if (c == kStartMarker[matched]) {
      in.bump();
      ++matched;
    } else if (matched != 0) {
      matched = 0;  // look at this byte again as a possible first marker byte
    } else {
      in.bump();
    }
  }
  uint8_t rest[kStartBlock - sizeof kStartMarker];
  Error::VerifyResponse(in.read(rest, sizeof rest) == sizeof rest);
  JobStart start;
  start.kind = rest[0];
  start.jobClass = rest[1];
  start.jobId = qvr::load_be32(rest + 3);
  return start;
}

template <typename Source>
void skipZeros(Source& in) {
  while (in.peek() == 0) in.bump();
}

// After a "#": the second "#", code and length. Data must follow the code and
// the length (a zero-length command cannot be the last thing in the data).
template <typename Source>
std::pair<uint16_t, uint32_t> readCommandHeader(Source& in) {
  in.bump();
  Error::VerifyResponse(in.bump() == '#');
  uint8_t field[4];
  Error::VerifyResponse(in.read(field, 2) == 2);
  const uint16_t code = qvr::load_be16(field);
  Error::VerifyResponse(in.peek() != kEnd);
  Error::VerifyResponse(in.read(field, 4) == 4);
  const uint32_t length = qvr::load_be32(field);
  Error::VerifyResponse(in.peek() != kEnd);
  return {code, length};
}

template <typename Source>
JobEnd readEndBlock(Source& in) {
  uint8_t block[kEndBlock];
  Error::VerifyResponse(in.read(block, sizeof block) == sizeof block);
  Error::VerifyResponse(std::memcmp(block, kEndMarker, sizeof kEndMarker) == 0);
  JobEnd end;
  end.kind = block[5];
  end.jobId = qvr::load_be32(block + 8);
  return end;
}

// The commands and end block of a job whose start block was read; each
// command goes to onCommand(code, length), which consumes exactly its payload.
template <typename Source, typename OnCommand>
JobEnd readJobBody(Source& in, OnCommand onCommand) {
  skipZeros(in);
  while (in.peek() == '#') {
    const auto [code, length] = readCommandHeader(in);
    onCommand(code, length);
    skipZeros(in);
  }
  return readEndBlock(in);
}

template <typename Source>
Qvr2Job readWholeJob(Source& in, AnswerWatch& watch) {
  Qvr2Job job;
  job.start = readStartBlock(in);
  const bool wanted = job.start.jobId == watch.jobId();
  job.end = readJobBody(in, [&](uint16_t code, uint32_t length) {
    Command command;
    command.code = code;
    watch.hold(length);
    Error::VerifyResponse(in.readAll(command.payload, length, [&](std::size_t n) {
      if (wanted) watch.delivered(n);
    }));
    job.commands.push_back(std::move(command));
    if (wanted) watch.completed();
  });
  return job;
}

template <typename Source>
std::size_t walkJob(uint32_t jobId, Source& in, const CommandCallback& callback, AnswerWatch& watch) {
  const bool wanted = readStartBlock(in).jobId == jobId;
  std::size_t handed = 0;
  Command command;
  readJobBody(in, [&](uint16_t code, uint32_t length) {
    if (!wanted) {
      detail::readPieces(in, length, [](const uint8_t*, std::size_t) {});
      return;
    }
    command.code = code;
    watch.hold(length);
    Error::VerifyResponse(in.readAll(command.payload, length, [&](std::size_t n) { watch.delivered(n); }));
    watch.completed();
    callback(command);
    watch.release(length);
    ++handed;
  });
  return handed;
}

template <typename Source>
std::size_t walkJob(uint32_t jobId, Source& in, const PayloadCallback& callback, AnswerWatch& watch) {
  const bool wanted = readStartBlock(in).jobId == jobId;
  std::size_t handed = 0;
  readJobBody(in, [&](uint16_t code, uint32_t length) {
    detail::readPieces(in, length, [&](const uint8_t* bytes, std::size_t n) {
      if (!wanted) return;
      watch.delivered(n);
      callback(code, bytes, n);
    });
    if (wanted) {
      watch.completed();
      callback(code, nullptr, 0);
      ++handed;
    }
  });
  return handed;
}

// The "@@" header up to its length: the second field is not checked, and
// bytes missing at the end read as zero.
template <typename Source>
uint32_t readWrapperHeader(Source& in) {
  Error::VerifyResponse(detail::skipToDoubleAt(in));
  Error::VerifyResponse(in.peek() != kEnd);
  detail::readBeZeroFilled(in, 2);
  return detail::readBeZeroFilled(in, 4);
}

// True when bytes [from, end) of the message complete a start block of jobId.
bool startsJob(const std::vector<uint8_t>& bytes, std::size_t from, uint32_t jobId) {
  const std::size_t idEnd = 12;  // marker, kind, class, a zero, the id
  std::size_t at = from > idEnd ? from - idEnd : 0;
  for (; at + idEnd <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, kStartMarker, sizeof kStartMarker) == 0 &&
        qvr::load_be32(bytes.data() + at + 8) == jobId) {
      return true;
    }
  }
  return false;
}

// The wrapped message, held to the watch's limit before a byte of it is
// read. Once a start block of the watch's job id has arrived, the rest of
// the message counts as that job's progress.
template <typename Source>
std::vector<uint8_t> readWrapped(Source& in, AnswerWatch& watch) {
  const uint32_t length = readWrapperHeader(in);
  watch.hold(length);
  std::vector<uint8_t> wrapped;
  bool matching = false;
  Error::VerifyResponse(in.readAll(wrapped, length, [&](std::size_t n) {
    if (!watch.reportsProgress()) return;
    if (!matching) matching = startsJob(wrapped, wrapped.size() - n, watch.jobId());
    if (matching) watch.delivered(n);
  }));
  return wrapped;
}

// Bytes already in memory are not held again.
AnswerWatch unheld() {
  return AnswerWatch(0, std::numeric_limits<std::size_t>::max());
}

// A watch for the forms that are not given one.
AnswerWatch ownWatch() {
  return AnswerWatch(0, kJobAnswerHeldLimit);
}

uint64_t payloadBytes(const Qvr2Job& job) {
  uint64_t n = 0;
  for (const Command& c : job.commands) n += c.payload.size();
  return n;
}

}  // namespace

std::vector<uint8_t> JobStart::Serialize() const {
  std::vector<uint8_t> out(kStartBlock, 0);
  std::memcpy(out.data(), kStartMarker, sizeof kStartMarker);
  out[5] = kind;
  out[6] = jobClass;
  qvr::store_be32(out.data() + 8, jobId);
  return out;
}

std::vector<uint8_t> JobEnd::Serialize() const {
  std::vector<uint8_t> out(kEndBlock, 0);
  std::memcpy(out.data(), kEndMarker, sizeof kEndMarker);
  out[5] = kind;
  qvr::store_be32(out.data() + 8, jobId);
  return out;
}

std::vector<uint8_t> Command::Serialize() const {
  std::vector<uint8_t> out;
  out.reserve(kCommandHeader + payload.size());
  appendCommand(out, *this);
  return out;
}

std::vector<uint8_t> Qvr2Job::Serialize() const {
  return serializeJob(start, commands, end, [](const Command& c) -> const Command& { return c; });
}

std::vector<uint8_t> Qvr2RequestJob::Serialize() const {
  return serializeJob(start, commands, end, [](const RequestCommand& c) -> const Command& { return c.command; });
}

std::size_t Qvr2RequestJob::RequiredResponseCount() const {
  std::size_t n = 0;
  for (const auto& c : commands) n += c.requiredResponseCount;
  return n;
}

std::vector<uint8_t> SerializeAsQvr2NetworkBidi(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(kWrapperHeader, 0);
  out[0] = '@';
  out[1] = '@';
  qvr::store_be32(out.data() + 4, wireLength(bytes.size()));
  out.reserve(kWrapperHeader + bytes.size());
  append(out, bytes);
  return out;
}

std::vector<Qvr2Job> ParseQvr2Job(const std::vector<uint8_t>& bytes) {
  std::vector<Qvr2Job> jobs;
  detail::MemorySource in(bytes.data(), bytes.size());
  AnswerWatch watch = unheld();
  while (in.remaining() != 0) {
    try {
      jobs.push_back(readWholeJob(in, watch));
    } catch (const Error&) {
      break;  // the padding after the last job ends the parse this way too
    }
  }
  return jobs;
}

Qvr2Job ParseQvr2Job(std::istream& in) {
  AnswerWatch watch = ownWatch();
  return ParseQvr2Job(in, watch);
}

Qvr2Job ParseQvr2Job(std::istream& in, AnswerWatch& watch) {
  detail::StreamSource source(in);
  return readWholeJob(source, watch);
}

std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const CommandCallback& callback) {
  AnswerWatch watch = ownWatch();
  return WalkQvr2Job(jobId, in, callback, watch);
}

std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const PayloadCallback& callback) {
  AnswerWatch watch = ownWatch();
  return WalkQvr2Job(jobId, in, callback, watch);
}

std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const CommandCallback& callback, AnswerWatch& watch) {
  detail::StreamSource source(in);
  return walkJob(jobId, source, callback, watch);
}

std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const PayloadCallback& callback, AnswerWatch& watch) {
  detail::StreamSource source(in);
  return walkJob(jobId, source, callback, watch);
}

std::vector<uint8_t> ParseQvr2NetworkBidi(const std::vector<uint8_t>& bytes) {
  detail::MemorySource in(bytes.data(), bytes.size());
  AnswerWatch watch = unheld();
  return readWrapped(in, watch);
}

std::vector<Qvr2Job> ParseQvr2NetworkBidi(std::istream& in) {
  AnswerWatch watch = ownWatch();
  return ParseQvr2NetworkBidi(in, watch);
}

std::vector<Qvr2Job> ParseQvr2NetworkBidi(std::istream& in, AnswerWatch& watch) {
  detail::StreamSource source(in);
  const std::vector<uint8_t> wrapped = readWrapped(source, watch);
  std::vector<Qvr2Job> jobs = ParseQvr2Job(wrapped);
  // The message gives way to the payloads taken from it.
  watch.release(wrapped.size());
  for (const Qvr2Job& job : jobs) {
    watch.hold(payloadBytes(job));
    if (job.start.jobId != watch.jobId()) continue;
    for (std::size_t i = 0; i < job.commands.size(); ++i) watch.completed();
  }
  return jobs;
}

std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const CommandCallback& callback) {
  AnswerWatch watch = ownWatch();
  return WalkQvr2NetworkBidi(jobId, in, callback, watch);
}

std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const PayloadCallback& callback) {
  AnswerWatch watch = ownWatch();
  return WalkQvr2NetworkBidi(jobId, in, callback, watch);
}

std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const CommandCallback& callback,
                                AnswerWatch& watch) {
  detail::StreamSource source(in);
  readWrapperHeader(source);
  return walkJob(jobId, source, callback, watch);
}

std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const PayloadCallback& callback,
                                AnswerWatch& watch) {
  detail::StreamSource source(in);
  readWrapperHeader(source);
  return walkJob(jobId, source, callback, watch);
}

}  // namespace QvBidi
