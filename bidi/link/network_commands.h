// How the printer presents itself on the network (address method, fixed
// IPv4 address set, host name) and its identity (identification code,
// serial number, MAC address).
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bidi/link/ipv4_address.h"
#include "bidi/link/setting_command.h"
#include "qvbidi_types.h"

namespace QvBidi::commands {

// The method (0 or 1) as a big-endian word.
class UpdateIpAddressConfiguration : public ShortUpdateCommand<76, 65> {
 public:
  explicit UpdateIpAddressConfiguration(qvbidi_ip_address_configuration_t method) : method_(method) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_ip_address_configuration_t method_;
};

struct FetchIpAddressConfigurationResponse {
  uint32_t result = 0;
  qvbidi_ip_address_configuration_t method = 0;
};

// Any answer length: the result in bytes 0-3, the method in 4-7, each 0
// when cut; a method of 2 or more is InvalidArgument (1000).
class FetchIpAddressConfiguration : public SettingCommand<77, 66> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchIpAddressConfigurationResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// The record's twelve bytes as they lie; nothing is checked.
class UpdateIpv4Address : public ShortUpdateCommand<65, 45> {
 public:
  explicit UpdateIpv4Address(const qvbidi_ipv4_address_set_tag& addresses) : addresses_(addresses) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_ipv4_address_set_tag addresses_;
};

// A 32-byte field: the name's first 32 bytes, zeros after a shorter one. A
// longer name is cut, not refused. The caller's text must outlive the command.
class UpdateHostName : public ShortUpdateCommand<74, 63> {
 public:
  explicit UpdateHostName(std::string_view name) : name_(name) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  std::string_view name_;
};

struct FetchHostNameResponse {
  uint32_t result = 0;
  // Exactly the 32 bytes of the field, trailing zero characters included.
  std::string name;
};

// At least 36 bytes, else 1006.
class FetchHostName : public SettingCommand<75, 64> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchHostNameResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

struct Identifiers {
  std::string digits18Code;  // up to 18 characters
  std::string serialNumber;  // up to 18 characters
  std::string macAddress;    // "0a:0b:0c:0d:0e:0f"

  friend bool operator==(const Identifiers&, const Identifiers&) = default;
};

struct FetchIdentifiersResponse {
  uint32_t result = 0;
  Identifiers identifiers;
};

// At least 16 bytes, else 1006: code at 4-21 and serial at 22-39 (each up to
// its first zero byte), MAC at 40-45. A 16- to 45-byte answer reads the
// bytes it lacks as 0.
class FetchIdentifiers : public SettingCommand<108, 60> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchIdentifiersResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// {"digits_18_code", "mac_address", "serial_number"}.
void to_json(nlohmann::json& j, const Identifiers& identifiers);

}  // namespace QvBidi::commands
