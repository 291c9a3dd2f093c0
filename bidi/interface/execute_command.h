// The frame every facade operation runs: job id, a new connector (1001 for a
// queue that has gone), the job client, the request built (argument checks,
// 1000, before any byte is sent), the exchange, the answer picked. The client
// and its connection are released on every path; the printer's result is
// left to the caller (CheckResult).
#pragma once

#include <cstdint>
#include <vector>

#include "bidi/interface/job_id.h"
#include "bidi/interface/qvr2_command.h"
#include "bidi/link/connector.h"
#include "bidi/link/error.h"
#include "bidi/link/job_client.h"

namespace QvBidi::detail {

// Build: uint32_t job id -> Qvr2RequestJob; Parse: SequenceRef<Qvr2Job> -> answer.
template <typename Build, typename Parse>
auto ExchangeJob(const Printer& printer, const Build& build, const Parse& parse) {
  const uint32_t jobId = NextJobId();
  std::vector<Qvr2Job> answers;
  {
    QvrJobClient client(printer.CreateConnector());
    const Qvr2RequestJob request = build(jobId);
    answers = client.Request(request);
  }
  return parse(SequenceRef<Qvr2Job>(answers));
}

// The same frame for the streamed answers: each answer command, or each
// answer payload in pieces, goes to the callback while it is read.
template <typename Build, typename Callback>
void StreamJob(const Printer& printer, const Build& build, const Callback& callback) {
  const uint32_t jobId = NextJobId();
  QvrJobClient client(printer.CreateConnector());
  const Qvr2RequestJob request = build(jobId);
  client.Request(request, callback);
}

template <typename T>
typename commands::Qvr2Command<T>::ResponseType ExecuteCommand(const Printer& printer,
                                                               const commands::Qvr2Command<T>& command) {
  return ExchangeJob(
      printer, [&](uint32_t jobId) { return command.CreateRequest(jobId); },
      [&](const SequenceRef<Qvr2Job>& answers) { return command.ParseResponse(answers); });
}

// A non-zero printer result as the error of that code, without message.
inline void CheckResult(uint32_t result) {
  if (result != 0) throw Error::FromResponseCode(result);
}

}  // namespace QvBidi::detail
