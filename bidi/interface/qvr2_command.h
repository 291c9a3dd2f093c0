// A command class of the printer link as one request job and its answer.
#pragma once

#include <cstdint>
#include <utility>

#include "bidi/link/command_definition.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

template <typename T>
class Qvr2Command {
 public:
  using ResponseType = decltype(std::declval<const T&>().ParseResponse(std::declval<SequenceRef<uint8_t>>()));

  explicit Qvr2Command(T command) : command_(std::move(command)) {}

  // Job start, command 22 when T needs maintenance mode, T's command with
  // its payload padded to 8 bytes, job end. T's argument checks run here.
  Qvr2RequestJob CreateRequest(uint32_t jobId) const { return CreateRequestJob(jobId, command_); }

  // T's answer from the first command with its answer code, in job order
  // then command order; 1006 when there is none.
  ResponseType ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) const {
    return commands::ParseResponse(command_, answerJobs);
  }

 private:
  T command_;
};

}  // namespace QvBidi::commands
