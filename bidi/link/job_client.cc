#include "bidi/link/job_client.h"

#include <stdexcept>

#include "bidi/link/answer_limits.h"
#include "bidi/link/error.h"
#include "bidi/link/stream_adapter.h"

namespace QvBidi {
namespace {

constexpr std::size_t kDefaultPacketSize = 512;
constexpr std::size_t kNetworkBuffer = 0x100000;
constexpr uint16_t kJobPort = 48000;

void sendAll(communications::Stream& stream, const std::vector<uint8_t>& bytes) {
  if (!stream.SendData(bytes.data(), bytes.size())) throw Error::CommunicationError(nullptr);
}

// Reads answers with readOne (which returns the answer commands it counted)
// until the request's count is reached. A request wanting none returns
// before the first read. The reading ends with a time-out when the answer
// makes no progress within the deadline, counted from the request's last
// byte sent; the answers held stay within the job protocol's limit.
template <typename ReadOne>
void readAnswers(communications::Stream& stream, std::size_t bufferSize, const Qvr2RequestJob& request,
                 ReadOne readOne) {
  const std::size_t required = request.RequiredResponseCount();
  if (required == 0) return;
  BasicInputStream in(&stream, bufferSize);
  in.Buffer().StartProgressDeadline(linkDeadlines().answerProgress);
  AnswerWatch watch(request.start.jobId, kJobAnswerHeldLimit, [&in] { in.Buffer().Progress(); });
  for (std::size_t count = 0; count < required;) count += readOne(in, watch);
}

// The USB exchange: the job bare on the pipes, read in packet-size units.
// The endpoint's packet size is known only once the port is open.
template <typename ReadOne>
void exchangeUsb(communications::Connector& connector, const Qvr2RequestJob& request, ReadOne readOne) {
  try {
    const auto stream = connector.OpenUsb();
    const std::size_t packetSize = connector.MaxPacketSize();
    sendAll(*stream, request.Serialize());
    readAnswers(*stream, packetSize == 0 ? kDefaultPacketSize : packetSize, request, readOne);
  } catch (const communications::UsbPortBusyException&) {
    throw Error::UsbPortBusy(nullptr);
  } catch (const communications::TimeoutException&) {
    throw Error::Timeout(nullptr);
  }
}

// The network exchange: the job in an "@@" wrapper on 48000.
template <typename ReadOne>
void exchangeNetwork(communications::Connector& connector, const Qvr2RequestJob& request, ReadOne readOne) {
  try {
    const auto stream = connector.OpenNetwork(kJobPort);
    sendAll(*stream, SerializeAsQvr2NetworkBidi(request.Serialize()));
    readAnswers(*stream, kNetworkBuffer, request, readOne);
  } catch (const communications::TimeoutException&) {
    throw Error::Timeout(nullptr);
  }
}

// Keeps the jobs of the request's id; returns how many commands they hold.
// The payloads of the jobs dropped are no longer held.
std::size_t keepMatching(uint32_t jobId, std::vector<Qvr2Job>&& jobs, std::vector<Qvr2Job>& kept,
                         AnswerWatch& watch) {
  std::size_t count = 0;
  for (Qvr2Job& job : jobs) {
    if (job.start.jobId != jobId) {
      for (const Command& c : job.commands) watch.release(c.payload.size());
      continue;
    }
    count += job.commands.size();
    kept.push_back(std::move(job));
  }
  return count;
}

}  // namespace

QvrJobClient::QvrJobClient(std::unique_ptr<communications::Connector> connector) : connector_(std::move(connector)) {}

bool QvrJobClient::usesUsb() {
  if (!connector_->IsConnected()) throw Error::PrinterNotConnected(nullptr);
  switch (connector_->Interface()) {
    case communications::kInterfaceUsb:
      return true;
    case communications::kInterfaceNetwork:
      return false;
    default:
      throw std::domain_error("Invalid protocol type.");
  }
}

std::size_t QvrJobClient::MaxPacketSize() {
  const std::size_t size = connector_->MaxPacketSize();
  return size == 0 ? kDefaultPacketSize : size;
}

std::vector<Qvr2Job> QvrJobClient::Request(const Qvr2RequestJob& request) {
  return usesUsb() ? RequestViaUsb(request) : RequestViaQvr2NetworkBidi(request);
}

void QvrJobClient::Request(const Qvr2RequestJob& request, const CommandCallback& callback) {
  usesUsb() ? RequestViaUsb(request, callback) : RequestViaQvr2NetworkBidi(request, callback);
}

void QvrJobClient::Request(const Qvr2RequestJob& request, const PayloadCallback& callback) {
  usesUsb() ? RequestViaUsb(request, callback) : RequestViaQvr2NetworkBidi(request, callback);
}

std::vector<Qvr2Job> QvrJobClient::RequestViaUsb(const Qvr2RequestJob& request) {
  std::vector<Qvr2Job> kept;
  exchangeUsb(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    std::vector<Qvr2Job> one;
    one.push_back(ParseQvr2Job(in, watch));
    return keepMatching(request.start.jobId, std::move(one), kept, watch);
  });
  return kept;
}

void QvrJobClient::RequestViaUsb(const Qvr2RequestJob& request, const CommandCallback& callback) {
  exchangeUsb(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    return WalkQvr2Job(request.start.jobId, in, callback, watch);
  });
}

void QvrJobClient::RequestViaUsb(const Qvr2RequestJob& request, const PayloadCallback& callback) {
  exchangeUsb(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    return WalkQvr2Job(request.start.jobId, in, callback, watch);
  });
}

std::vector<Qvr2Job> QvrJobClient::RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request) {
  std::vector<Qvr2Job> kept;
  exchangeNetwork(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    return keepMatching(request.start.jobId, ParseQvr2NetworkBidi(in, watch), kept, watch);
  });
  return kept;
}

void QvrJobClient::RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request, const CommandCallback& callback) {
  exchangeNetwork(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    return WalkQvr2NetworkBidi(request.start.jobId, in, callback, watch);
  });
}

void QvrJobClient::RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request, const PayloadCallback& callback) {
  exchangeNetwork(*connector_, request, [&](std::istream& in, AnswerWatch& watch) {
    return WalkQvr2NetworkBidi(request.start.jobId, in, callback, watch);
  });
}

}  // namespace QvBidi
