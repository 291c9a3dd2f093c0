// libFuzzer target: any bytes as the network printer's answer on the control
// channel, read by each request of the control facade over a test connector.
// Byte 0 picks the request, byte 1 the size of the pieces the stream hands
// out; the rest is the answer, after which the printer closes. A request
// returns or fails with 1006 (for the parts log: with the printer's result
// code as well); a JSON result is valid JSON and valid UTF-8, whatever bytes
// the texts held; log pieces stay within 1024 bytes and the end is announced
// once, last.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/network_control.h"
#include "bidi/link/error.h"
#include "fuzz_support.h"

namespace {

using namespace QvBidi;
using qvr::fuzz::fail;

class AnswerStream : public communications::Stream {
 public:
  AnswerStream(const uint8_t* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}
  bool SendData(const uint8_t*, std::size_t) override { return true; }
  std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) override {
    const std::size_t n = std::min({piece_, size_ - at_, buffer.size()});
    ok = n > 0;
    std::copy_n(data_ + at_, n, buffer.begin());
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

class AnswerConnector : public communications::Connector {
 public:
  AnswerConnector(const uint8_t* data, std::size_t size, std::size_t piece) : data_(data), size_(size), piece_(piece) {}
  std::string GetIEEE1284DeviceID() override { return {}; }
  std::unique_ptr<communications::Stream> OpenUsb() override { fail("the control channel opened USB"); }
  std::unique_ptr<communications::Stream> OpenNetwork(uint16_t) override {
    return std::make_unique<AnswerStream>(data_, size_, piece_);
  }
  bool IsConnected() override { return true; }
  uint32_t Interface() const override { return communications::kInterfaceNetwork; }
  std::size_t MaxPacketSize() override { return 0; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t piece_;
};

void expectJson(const std::string& text) {
  if (!nlohmann::json::accept(text)) fail("the facade returned text that is not JSON: %.80s", text.c_str());
}

constexpr int kRequests = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int request = data[0] % kRequests;
  const std::size_t piece = std::size_t{data[1]} + 1;
  // An exact-size copy, so that a read past the answer is a read past the
  // heap block.
  const std::size_t length = size - 2;
  std::unique_ptr<uint8_t[]> answer(new uint8_t[length]);
  std::copy_n(data + 2, length, answer.get());

  SystemPrinter printer([&] { return std::make_unique<AnswerConnector>(answer.get(), length, piece); });
  NetworkControl control(printer);
  bool partsLog = false;
  {
    // The client's 1 MiB read buffer, and payloads that grow with the bytes
    // that arrived, never with the length the answer announces.
    qvr::fuzz::AllocationWatch watch((1u << 20) + 64 * 1024 + 8 * length);
    try {
      switch (request) {
        case 0:
          expectJson(control.FetchRealtimeStatus());
          break;
        case 1:
          expectJson(control.FetchRealtimeStatusEx());
          break;
        case 2:
          expectJson(control.FetchRealtimeStatusQvr7());
          break;
        case 3:
          expectJson(control.FetchRealtimeStatusQvr7Sp());
          break;
        case 4:
          expectJson(control.FetchRealtimeStatusQvr7SpEnhance());
          break;
        case 5:
          expectJson(control.FetchLiveStatus());
          break;
        case 6:
          expectJson(control.FetchLiveStatusQvr7());
          break;
        case 7:
          expectJson(control.FetchLiveStatusQvr7Sp());
          break;
        case 8:
          control.FetchRealtimeStatusRaw();
          break;
        case 9:
          control.FetchRealtimeStatusExRaw();
          break;
        case 10:
          control.FetchRealtimeStatusQvr7Raw();
          break;
        case 11:
          control.FetchRealtimeStatusQvr7SpRaw();
          break;
        case 12:
          control.FetchRealtimeStatusQvr7SpEnhanceRaw();
          break;
        case 13:
          control.FetchLiveStatusRaw();
          break;
        case 14:
          control.FetchLiveStatusQvr7Raw();
          break;
        case 15:
          control.FetchLiveStatusQvr7SpRaw();
          break;
        case 16:
          expectJson(control.FetchInkVersions());
          break;
        case 17:
          if (control.FetchInkVersionsRaw().size() > length) fail("more ink versions than answer bytes");
          break;
        case 18:
          expectJson(control.FetchInkCartridgeStatus());
          break;
        default: {
          partsLog = true;
          std::size_t delivered = 0;
          bool ended = false;
          const std::string reply =
              control.FetchPartsLog(printer_base_time(), data[1], [&](const uint8_t* bytes, std::size_t count) {
                if (ended) fail("log bytes after the end");
                if (bytes == nullptr) {
                  ended = true;
                } else if (count == 0 || count > 1024) {
                  fail("a log piece of %zu bytes", count);
                }
                delivered += bytes ? count : 0;
                return true;
              });
          expectJson(reply);
          if (!ended) fail("the parts log succeeded without its end");
          if (delivered > length) fail("%zu log bytes from a %zu-byte answer", delivered, length);
          break;
        }
      }
    } catch (const Error& e) {
      // The parts log's header carries the printer's own result code.
      if (!partsLog) qvr::fuzz::expectCode("the control facade", static_cast<long>(e.Code()), {1006});
    } catch (const nlohmann::json::type_error& e) {
      fail("the facade refused to write JSON: %s", e.what());
    }
  }
  return 0;
}
