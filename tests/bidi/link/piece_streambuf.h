// A stream buffer over bytes in memory that hands them out a few at a time,
// one piece per refill, as a transport read does. Optionally throws from the
// refill once the bytes are used up, like a transport's read time-out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <vector>

namespace qvr::test {

class PieceStreamBuf : public std::streambuf {
 public:
  PieceStreamBuf(std::vector<uint8_t> bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

  // Called by the refill that finds the bytes used up (instead of end of file).
  void throwAtEnd(std::function<void()> thrower) { atEnd_ = std::move(thrower); }
  // Bytes handed out so far (the get area counts whole).
  std::size_t handedOut() const { return next_; }
  std::size_t refills() const { return refills_; }

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (next_ == bytes_.size()) {
      if (atEnd_) atEnd_();
      return traits_type::eof();
    }
    ++refills_;
    const std::size_t n = std::min(piece_, bytes_.size() - next_);
    char* first = reinterpret_cast<char*>(bytes_.data() + next_);
    setg(first, first, first + n);
    next_ += n;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t piece_;
  std::size_t next_ = 0;
  std::size_t refills_ = 0;
  std::function<void()> atEnd_;
};

}  // namespace qvr::test
