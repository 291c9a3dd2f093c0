// Carries one request job to one printer over one fresh connection (raw on
// the USB pipes, or wrapped on TCP 48000) and reads answer jobs until the
// request's number of answer commands has arrived.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "bidi/link/connector.h"
#include "bidi/link/job_framing.h"

namespace QvBidi {

class QvrJobClient {
 public:
  explicit QvrJobClient(std::unique_ptr<communications::Connector> connector);

  // The answer jobs carrying the request's id, in arrival order; jobs of
  // other ids are read and dropped. A request wanting no answer returns at
  // once without reading. Errors: 1003 not connected, std::domain_error for
  // an unknown interface, 1011 send failed (or the printer stopped taking
  // bytes), 1009 USB busy, 1005 time-out (also for answers that made no
  // progress within the deadline), the parsers' 1006 (also for answers that
  // would be held past the job protocol's limit).
  std::vector<Qvr2Job> Request(const Qvr2RequestJob& request);
  // Each answer command of a matching job as soon as it is parsed.
  void Request(const Qvr2RequestJob& request, const CommandCallback& callback);
  // As above, each command as (code, bytes, count) pieces.
  void Request(const Qvr2RequestJob& request, const PayloadCallback& callback);

  std::vector<Qvr2Job> RequestViaUsb(const Qvr2RequestJob& request);
  void RequestViaUsb(const Qvr2RequestJob& request, const CommandCallback& callback);
  void RequestViaUsb(const Qvr2RequestJob& request, const PayloadCallback& callback);
  std::vector<Qvr2Job> RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request);
  void RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request, const CommandCallback& callback);
  void RequestViaQvr2NetworkBidi(const Qvr2RequestJob& request, const PayloadCallback& callback);

  // The connector's USB packet size, 512 when it reports 0.
  std::size_t MaxPacketSize();

 private:
  // True for USB, false for the network; 1003 / std::domain_error otherwise.
  bool usesUsb();

  std::unique_ptr<communications::Connector> connector_;
};

}  // namespace QvBidi
