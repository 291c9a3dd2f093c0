// The job protocol: request and answer jobs (a start block, "##" command
// frames, an end block, zero padding to whole 10240-byte blocks), bare over
// USB and in an "@@" wrapper on TCP 48000. Multi-byte fields are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

#include "bidi/link/sequence_ref.h"

namespace QvBidi {

class AnswerWatch;

struct JobStart {
  uint8_t kind = 0;
  uint8_t jobClass = 0;
  uint32_t jobId = 0;

  // The 32-byte start block.
  std::vector<uint8_t> Serialize() const;
};

struct JobEnd {
  uint8_t kind = 0;
  uint32_t jobId = 0;

  // The 16-byte end block.
  std::vector<uint8_t> Serialize() const;
};

struct Command {
  uint16_t code = 0;
  std::vector<uint8_t> payload;

  // The "##" frame: 8 header bytes and the payload as it is (no padding).
  std::vector<uint8_t> Serialize() const;
};

struct RequestCommand {
  Command command;
  // Answer commands the printer sends for this one; never sent.
  uint8_t requiredResponseCount = 0;
};

struct Qvr2Job {
  JobStart start;
  std::vector<Command> commands;
  JobEnd end;

  // The whole job: lead-in, blocks, commands, trailing zeros and padding.
  std::vector<uint8_t> Serialize() const;
};

struct Qvr2RequestJob {
  JobStart start;
  std::vector<RequestCommand> commands;
  JobEnd end;

  // As Qvr2Job::Serialize; the required counts are not sent.
  std::vector<uint8_t> Serialize() const;
  // Sum of the commands' required answer counts.
  std::size_t RequiredResponseCount() const;
};

// An answer command handed over whole.
using CommandCallback = std::function<void(const Command&)>;
// An answer payload in pieces of at most 1024 bytes (code, bytes, count), then
// (code, nullptr, 0) at the end of the command. Bytes live for the call only.
using PayloadCallback = std::function<void(unsigned int, const uint8_t*, std::size_t)>;

// The "@@" wrapper of TCP 48000 around one serialised message.
std::vector<uint8_t> SerializeAsQvr2NetworkBidi(const std::vector<uint8_t>& bytes);

// The stream forms below keep a peer's announced lengths from deciding the
// memory they take: every payload kept whole (and a wrapped message read
// whole) is held to an answer watch, and a length that would take the bytes
// held past its limit is 1006 before any of them is read. The forms without
// a watch hold each call to kJobAnswerHeldLimit. The payloads of the watch's
// job id (or the walk's jobId) report their progress to it. A walk's
// (code, bytes, count) pieces are never held: they stream a payload of any
// size.

// Every job of the bytes in order, up to the first that cannot be parsed;
// never throws Error (trailing padding ends the parse that way).
std::vector<Qvr2Job> ParseQvr2Job(const std::vector<uint8_t>& bytes);
// Exactly one job from the stream; nothing after its end block is read. Its
// payloads stay held by the watch.
Qvr2Job ParseQvr2Job(std::istream& in);
Qvr2Job ParseQvr2Job(std::istream& in, AnswerWatch& watch);

// Reads one job from the stream and hands its commands to the callback when
// its start block carries jobId. Returns the number handed over (0 for a job
// of another id, which is still read to its end block).
std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const CommandCallback& callback);
std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const PayloadCallback& callback);
std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const CommandCallback& callback, AnswerWatch& watch);
std::size_t WalkQvr2Job(uint32_t jobId, std::istream& in, const PayloadCallback& callback, AnswerWatch& watch);

// The wrapped bytes of the first "@@" message.
std::vector<uint8_t> ParseQvr2NetworkBidi(const std::vector<uint8_t>& bytes);
// The jobs of one "@@" message from the stream (as ParseQvr2Job over bytes).
// The payloads of the jobs returned stay held by the watch.
std::vector<Qvr2Job> ParseQvr2NetworkBidi(std::istream& in);
std::vector<Qvr2Job> ParseQvr2NetworkBidi(std::istream& in, AnswerWatch& watch);

// Reads a wrapper header, then walks one job straight from the stream; the
// wrapper length does not bound it. The rest of that message stays unread.
std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const CommandCallback& callback);
std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const PayloadCallback& callback);
std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const CommandCallback& callback,
                                AnswerWatch& watch);
std::size_t WalkQvr2NetworkBidi(uint32_t jobId, std::istream& in, const PayloadCallback& callback,
                                AnswerWatch& watch);

}  // namespace QvBidi
