/*
 * Sends one control request per call to a network printer's TCP 48001 over a fresh stream and
 * parses its one response. send checks the connector before opening anything, then returns the
 * stream with the whole frame written. Each Request reads that stream through a buffered input
 * stream and an answer watch. The stream closes when Request returns.
 */
#include "bidi/link/control_client.h"

#include "bidi/link/answer_limits.h"
#include "bidi/link/error.h"
#include "bidi/link/stream_adapter.h"

namespace QvBidi {
namespace {

constexpr uint16_t kControlPort = 48001;
constexpr std::size_t kBuffer = 0x100000;

// The response's progress deadline, from the request's last byte sent, and
// the control channel's limit on the bytes held.
AnswerWatch watchOver(BasicInputStream& in) {
  // The deadline starts only after send has written the request, so the time spent sending is not
  // charged to the answer.
  in.Buffer().StartProgressDeadline(linkDeadlines().answerProgress);
  // The lambda captures in by reference, so the watch must not outlive in.
  return AnswerWatch(0, kControlAnswerHeldLimit, [&in] { in.Buffer().Progress(); });
}

}  // namespace

NetworkControlClient::NetworkControlClient(std::unique_ptr<communications::Connector> connector)
    : connector_(std::move(connector)) {}

std::unique_ptr<communications::Stream> NetworkControlClient::send(const control::Request& request) {
  if (!connector_->IsConnected()) throw Error::PrinterNotConnected(nullptr);
  if (connector_->Interface() != communications::kInterfaceNetwork) throw Error::UnsupportedPrinter(nullptr);
  auto stream = connector_->OpenNetwork(kControlPort);
  const std::vector<uint8_t> bytes = request.Serialize();
  if (!stream->SendData(bytes.data(), bytes.size())) throw Error::CommunicationError(nullptr);
  return stream;
}

control::Response NetworkControlClient::Request(const control::Request& request) {
  const auto stream = send(request);
  BasicInputStream in(stream.get(), kBuffer);
  AnswerWatch watch = watchOver(in);
  return control::Response::Parse(in, watch);
}

void NetworkControlClient::Request(const control::Request& request,
                                   const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback) {
  const auto stream = send(request);
  BasicInputStream in(stream.get(), kBuffer);
  AnswerWatch watch = watchOver(in);
  control::Response::Parse(in, callback, watch);
}

}  // namespace QvBidi
