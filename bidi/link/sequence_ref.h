// A non-owning view {first element, count} over bytes, words or answer jobs.
// What it shows must outlive it; it never copies or frees.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace QvBidi {

template <typename T>
class SequenceRef {
 public:
  // Stands for "all the rest" as a substr count.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr SequenceRef() noexcept = default;
  constexpr SequenceRef(const T* data, std::size_t size) noexcept : data_(data), size_(size) {}
  SequenceRef(const std::vector<T>& v) noexcept : data_(v.data()), size_(v.size()) {}  // NOLINT: a view of it

  constexpr const T* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const T* begin() const noexcept { return data_; }
  constexpr const T* end() const noexcept { return data_ + size_; }
  constexpr const T& operator[](std::size_t i) const noexcept { return data_[i]; }

  // The elements from pos on: count of them, or up to the end when count
  // reaches past it. pos == size() gives an empty view; beyond it throws.
  SequenceRef substr(std::size_t pos, std::size_t count = npos) const {
    if (pos > size_) throw std::out_of_range("SequenceRef::substr");
    const std::size_t rest = size_ - pos;
    return SequenceRef(data_ + pos, count < rest ? count : rest);
  }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace QvBidi
