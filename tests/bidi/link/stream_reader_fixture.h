// Reads a printer stream through std::istream the way the clients will: one
// transport read per refill into a buffer of a fixed size.
#pragma once

#include <streambuf>
#include <vector>

#include "bidi/link/connector.h"

namespace qvr::test {

class StreamReader : public std::streambuf {
 public:
  StreamReader(QvBidi::communications::Stream& stream, std::size_t size) : stream_(stream), buffer_(size) {}

 protected:
  int_type underflow() override {
    bool ok = true;
    const std::size_t n = stream_.RecieveData(buffer_, ok);
    if (!ok || n == 0) return traits_type::eof();
    char* first = reinterpret_cast<char*>(buffer_.data());
    setg(first, first, first + n);
    return traits_type::to_int_type(*first);
  }

 private:
  QvBidi::communications::Stream& stream_;
  std::vector<uint8_t> buffer_;
};

}  // namespace qvr::test
