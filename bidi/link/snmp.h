// SNMP version 2c GET of one variable on net-snmp, for a network printer's
// IEEE 1284 device identifier.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bidi/link/error.h"

namespace QvBidi::communications {

// An SNMP value: a syntax code (0 to 14) and its data.
class Value {
 public:
  Value() = default;  // syntax 0, nothing

  static Value OfEmpty();
  static Value OfInteger(int32_t v);
  static Value OfInteger32(int32_t v);
  static Value OfOctetString(std::string v);
  static Value OfOid(std::vector<uint32_t> v);
  static Value OfBits(std::vector<uint8_t> v);
  static Value OfIpAddress(std::array<uint8_t, 4> v);
  static Value OfCounter32(uint32_t v);
  static Value OfGauge32(uint32_t v);
  static Value OfTimeTicks(uint32_t v);
  static Value OfCounter64(uint64_t v);
  static Value OfUnsigned32(uint32_t v);
  static Value OfOpaque(std::vector<uint8_t> v);
  static Value OfNoSuchObject();
  static Value OfNoSuchInstance();

  uint32_t GetSyntax() const { return syntax_; }
  // The data when the syntax is the getter's own, else null.
  const int32_t* GetInteger() const { return get<int32_t>(1); }
  const int32_t* GetInteger32() const { return get<int32_t>(2); }
  const std::string* GetOctetString() const { return get<std::string>(3); }
  const std::vector<uint32_t>* GetOid() const { return get<std::vector<uint32_t>>(4); }
  const std::vector<uint8_t>* GetBits() const { return get<std::vector<uint8_t>>(5); }
  const std::array<uint8_t, 4>* GetIpAddress() const { return get<std::array<uint8_t, 4>>(6); }
  const uint32_t* GetCounter32() const { return get<uint32_t>(7); }
  const uint32_t* GetGauge32() const { return get<uint32_t>(8); }
  const uint32_t* GetTimeTicks() const { return get<uint32_t>(9); }
  const uint64_t* GetCounter64() const { return get<uint64_t>(10); }
  const uint32_t* GetUnsigned32() const { return get<uint32_t>(11); }

 private:
  using Data = std::variant<std::monostate, int32_t, uint32_t, uint64_t, std::string, std::vector<uint8_t>,
                            std::vector<uint32_t>, std::array<uint8_t, 4>>;
  Value(uint32_t syntax, Data data) : syntax_(syntax), data_(std::move(data)) {}
  template <typename T>
  const T* get(uint32_t syntax) const {
    return syntax_ == syntax ? std::get_if<T>(&data_) : nullptr;
  }

  uint32_t syntax_ = 0;
  Data data_;
};

struct GetResponse {
  std::vector<uint32_t> oid;
  Value value;
};

namespace mac::snmp {

class Snmp {
 public:
  // One GET of oid (dotted numbers) from host (a name or an address, IPv6
  // without brackets or with) on UDP 161, timeoutMs per try with the
  // library's retries. Returns the first variable or the failure's code;
  // throws nothing of its own. An empty host is OsError: nothing is sent.
  std::variant<GetResponse, ErrorCode> Get(std::string_view host, std::string_view community, std::string_view oid,
                                           uint32_t timeoutMs) const;
};

// The read community: QVR7M_SNMP_COMMUNITY, else "public". Never logged.
std::string Community();

}  // namespace mac::snmp
}  // namespace QvBidi::communications
