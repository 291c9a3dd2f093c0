/*
 * Builds request payloads and parses answers for the network setting commands. Requests have fixed
 * layouts: a big-endian word for the address method, the address record's raw bytes, and a
 * zero-padded 32-byte host name. Answers are read as big-endian words and text fields at set
 * offsets. ReadU8 and ReadBe32 read missing bytes as 0, so short answers still give values.
 */
#include "bidi/link/network_commands.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/string_printf.h"

namespace QvBidi::commands {
namespace {

constexpr std::size_t kHostNameField = 32;
constexpr std::size_t kIdentifierField = 18;

// The field's text up to its first zero byte; bytes the answer lacks are 0.
std::string textField(SequenceRef<uint8_t> answer, std::size_t offset, std::size_t width) {
  std::string text;
  // Each byte goes through ReadU8, so a field that runs past a short answer ends at the first
  // missing byte, which is read as 0.
  for (std::size_t i = 0; i < width; ++i) {
    const uint8_t b = ReadU8(answer, offset + i);
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

}  // namespace

std::vector<uint8_t> UpdateIpAddressConfiguration::CreateRequestPayload() const {
  // Only 0 and 1 pass; anything else is InvalidArgument before a payload is built.
  Error::VerifyArgument(method_ < 2);
  return WordsOf(8, {method_});
}

FetchIpAddressConfigurationResponse FetchIpAddressConfiguration::ParseResponse(SequenceRef<uint8_t> payload) const {
  FetchIpAddressConfigurationResponse r{ReadBe32(payload, 0), ReadBe32(payload, 4)};
  Error::VerifyArgument(r.method < 2);
  return r;
}

std::vector<uint8_t> UpdateIpv4Address::CreateRequestPayload() const {
  std::vector<uint8_t> payload(sizeof addresses_);
  std::memcpy(payload.data(), &addresses_, sizeof addresses_);
  return payload;
}

std::vector<uint8_t> UpdateHostName::CreateRequestPayload() const {
  std::vector<uint8_t> payload(kHostNameField, 0);
  // For example, a 40-byte name sends its first 32 bytes, and a 5-byte name sends 5 bytes and 27
  // zeros.
  const std::size_t n = std::min(name_.size(), kHostNameField);
  // The guard keeps memcpy off an empty view, whose data pointer may be null.
  if (n != 0) std::memcpy(payload.data(), name_.data(), n);
  return payload;
}

FetchHostNameResponse FetchHostName::ParseResponse(SequenceRef<uint8_t> payload) const {
  // Checked to 36 bytes first, because the name is copied straight from the buffer rather than
  // through the bounded reads.
  Error::VerifyResponse(payload.size() >= 4 + kHostNameField);
  return {qvr::load_be32(payload.data()),
          std::string(reinterpret_cast<const char*>(payload.data()) + 4, kHostNameField)};
}

FetchIdentifiersResponse FetchIdentifiers::ParseResponse(SequenceRef<uint8_t> payload) const {
  Error::VerifyResponse(payload.size() >= 16);
  FetchIdentifiersResponse r;
  r.result = ReadBe32(payload, 0);
  r.identifiers.digits18Code = textField(payload, 4, kIdentifierField);
  r.identifiers.serialNumber = textField(payload, 22, kIdentifierField);
  // The six MAC bytes become lowercase two-digit hex joined by colons, each 0 when the answer is
  // shorter than 46 bytes.
  r.identifiers.macAddress =
      string_printf("%02x:%02x:%02x:%02x:%02x:%02x", ReadU8(payload, 40), ReadU8(payload, 41), ReadU8(payload, 42),
                    ReadU8(payload, 43), ReadU8(payload, 44), ReadU8(payload, 45));
  return r;
}

void to_json(nlohmann::json& j, const Identifiers& identifiers) {
  j = {{"digits_18_code", identifiers.digits18Code},
       {"serial_number", identifiers.serialNumber},
       {"mac_address", identifiers.macAddress}};
}

}  // namespace QvBidi::commands
