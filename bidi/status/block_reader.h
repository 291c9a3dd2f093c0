// The one bounds-guarded big-endian reader of the status parsers. A field whose
// bytes do not all lie inside the view reads 0; a text window is cut at the
// end of the view and at its first NUL. No read ever leaves the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bidi/link/date_time.h"
#include "bidi/link/firmware_version.h"
#include "bidi/link/ipv4_address.h"
#include "bidi/link/sequence_ref.h"
#include "bidi/status/decoding.h"

namespace QvBidi {

class BlockReader {
 public:
  explicit BlockReader(const SequenceRef<unsigned char>& view) : view_(view) {}

  std::size_t size() const { return view_.size(); }
  bool has(std::size_t offset, std::size_t width) const {
    return offset <= view_.size() && width <= view_.size() - offset;
  }

  uint8_t u8(std::size_t offset) const { return static_cast<uint8_t>(be(offset, 1)); }
  uint16_t u16(std::size_t offset) const { return static_cast<uint16_t>(be(offset, 2)); }
  uint32_t u32(std::size_t offset) const { return static_cast<uint32_t>(be(offset, 4)); }
  uint64_t u64(std::size_t offset) const { return be(offset, 8); }
  // Signed fields take the same bits as two's complement.
  int16_t i16(std::size_t offset) const { return static_cast<int16_t>(u16(offset)); }
  int32_t i32(std::size_t offset) const { return static_cast<int32_t>(u32(offset)); }
  DateTime date(std::size_t offset) const { return DateTime{i32(offset)}; }
  bool flag(std::size_t offset) const { return u8(offset) != 0; }

  // The bytes [offset, offset + width) that lie inside the view.
  SequenceRef<unsigned char> window(std::size_t offset, std::size_t width) const {
    return offset < view_.size() ? view_.substr(offset, width) : SequenceRef<unsigned char>();
  }
  std::string text(std::size_t offset, std::size_t width) const { return to_str(window(offset, width)); }
  std::array<uint16_t, 20> codes(std::size_t offset) const {
    return has(offset, 40) ? to_array<uint16_t, 20>(window(offset, 40)) : std::array<uint16_t, 20>{};
  }
  commands::Ipv4Address address(std::size_t offset) const {
    return has(offset, 4) ? commands::Ipv4Address(to_array<uint8_t, 4>(window(offset, 4))) : commands::Ipv4Address();
  }
  commands::FirmwareVersion version(std::size_t offset) const {
    return has(offset, 4) ? commands::FirmwareVersion::From(window(offset, 4)) : commands::FirmwareVersion();
  }

 private:
  uint64_t be(std::size_t offset, std::size_t width) const {
    if (!has(offset, width)) return 0;
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | view_[offset + i];
    return value;
  }

  SequenceRef<unsigned char> view_;
};

}  // namespace QvBidi
