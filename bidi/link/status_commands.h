// Commands that ask: maintenance mode, the printer-status block, firmware and
// ink versions, and the realtime and live status blocks (whose records are
// decoded elsewhere; here they are fetched and their result checked).
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

// Whether the printer accepts maintenance mode (result 0).
class ExecuteMaintenanceMode {
 public:
  static constexpr CommandDefinition kDefinition{false, 22, 48};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  std::vector<uint8_t> CreateRequestPayload() const;
  // At least 16 bytes; the result from bytes 0-3.
  uint32_t ParseResponse(SequenceRef<uint8_t> payload) const;
};

// The 28 bytes after the result of the printer-status answer.
struct FetchPrinterStatusPayload {
  uint8_t machineType = 0;
  uint8_t optionalEquipment = 0;
  uint8_t wiperSensor1 = 0;
  uint8_t wiperSensor2 = 0;
  uint8_t inkCartridgeSensorWhite1 = 0;
  uint8_t inkCartridgeSensorWhite4 = 0;
  uint8_t inkCartridgeSensorWhite3 = 0;
  uint8_t inkCartridgeSensorWhite2 = 0;
  uint8_t inkCartridgeSensorBlack = 0;
  uint8_t inkCartridgeSensorMagenta = 0;
  uint8_t inkCartridgeSensorCyan = 0;
  uint8_t inkCartridgeSensorYellow = 0;
  uint32_t maintenancePartsError = 0;
  uint32_t maintenancePartsWarning = 0;
  uint32_t lcdDisplayedErrorCode = 0;
  uint32_t systemStatusFlag = 0;

  friend bool operator==(const FetchPrinterStatusPayload&, const FetchPrinterStatusPayload&) = default;
};

struct FetchPrinterStatusResponse {
  uint32_t result = 0;
  FetchPrinterStatusPayload payload;
};

class FetchPrinterStatus {
 public:
  static constexpr CommandDefinition kDefinition{true, 27, 0};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  // Selector 0 in byte 0.
  std::vector<uint8_t> CreateRequestPayload() const;
  // Any length: fields the answer does not reach stay 0.
  FetchPrinterStatusResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// Versions hold major (bits 24-31), minor (16-23) and build (0-15).
struct FetchFirmwareVersionPayload {
  uint32_t mainPcbFirmware = 0;
  uint32_t maintenancePcbFirmwareColor = 0;
  uint32_t maintenancePcbFirmwareWhite = 0;
  uint32_t messageData = 0;
  uint32_t fontData = 0;
  uint32_t testPrintData = 0;
  uint32_t headFirmwareColor = 0;
  uint32_t headFirmwareWhite = 0;
  uint32_t lcdFirmware = 0;
  uint32_t bottleFirmware = 0;

  friend bool operator==(const FetchFirmwareVersionPayload&, const FetchFirmwareVersionPayload&) = default;
};

struct FetchFirmwareVersionForQvr7Payload {
  uint32_t mainPcbFirmware = 0;
  uint32_t actuatorPcbFirmware1 = 0;
  uint32_t actuatorPcbFirmware2 = 0;
  uint32_t actuatorPcbFirmware3 = 0;
  uint32_t actuatorPcbFirmware4 = 0;
  uint32_t messageData = 0;
  uint32_t fontData = 0;
  uint32_t testPrintData = 0;
  uint32_t headFirmwareColorA = 0;
  uint32_t headFirmwareColorB = 0;
  uint32_t headFirmwareWhiteA = 0;
  uint32_t headFirmwareWhiteB = 0;
  uint32_t headFirmwareSpecialA = 0;
  uint32_t headFirmwareSpecialB = 0;
  uint32_t lcdFirmware = 0;

  friend bool operator==(const FetchFirmwareVersionForQvr7Payload&,
                         const FetchFirmwareVersionForQvr7Payload&) = default;
};

struct FetchFirmwareVersionResponse {
  uint32_t result = 0;
  FetchFirmwareVersionPayload payload;
};

struct FetchFirmwareVersionForQvr7Response {
  uint32_t result = 0;
  FetchFirmwareVersionForQvr7Payload payload;
};

// Both read 4 + 16 x n bytes (else 1006): entries of component number
// (bytes 0-1) and version (bytes 4-7); unknown components are ignored, a
// repeated one keeps its last version.
class FetchFirmwareVersion {
 public:
  static constexpr CommandDefinition kDefinition{true, 27, 4};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  // Selector 5 in byte 0.
  std::vector<uint8_t> CreateRequestPayload() const;
  FetchFirmwareVersionResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

class FetchFirmwareVersionForQvr7 {
 public:
  static constexpr CommandDefinition kDefinition{true, 27, 4};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  std::vector<uint8_t> CreateRequestPayload() const;
  FetchFirmwareVersionForQvr7Response ParseResponse(SequenceRef<uint8_t> payload) const;
};

// The result (byte 0 alone) and the (ink index, version) bytes from byte 4.
struct FetchInkVersionsResponse {
  uint32_t result = 0;
  std::vector<uint8_t> versions;
};

// At least 6 bytes, else 1006. Shared with the control channel's request.
FetchInkVersionsResponse ParseInkVersionsResponse(SequenceRef<uint8_t> payload);

class FetchInkVersions {
 public:
  static constexpr CommandDefinition kDefinition{true, 168, 168};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  std::vector<uint8_t> CreateRequestPayload() const;
  FetchInkVersionsResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// A status block: the result (byte 0 alone) and the whole answer, its first
// four bytes included, for the status records.
struct FetchRealtimeStatusResponse {
  uint32_t result = 0;
  std::vector<uint8_t> data;
};

// At least 4 bytes, else 1006.
FetchRealtimeStatusResponse ParseRealtimeStatusResponse(SequenceRef<uint8_t> payload);

// The eight status fetches differ only in their codes.
template <uint16_t Request, uint16_t Response>
class StatusFetch {
 public:
  static constexpr CommandDefinition kDefinition{false, Request, Response};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchRealtimeStatusResponse ParseResponse(SequenceRef<uint8_t> payload) const {
    return ParseRealtimeStatusResponse(payload);
  }
};

class FetchRealtimeStatus : public StatusFetch<135, 87> {};
class FetchRealtimeStatusEx : public StatusFetch<143, 94> {};
class FetchRealtimeStatusQvr7 : public StatusFetch<164, 110> {};
class FetchRealtimeStatusQvr7Sp : public StatusFetch<184, 184> {};
class FetchRealtimeStatusQvr7SpEnhance : public StatusFetch<187, 187> {};
class FetchLiveStatus : public StatusFetch<152, 98> {};
class FetchLiveStatusQvr7 : public StatusFetch<165, 111> {};
class FetchLiveStatusQvr7Sp : public StatusFetch<185, 185> {};

// Sixteen unsigned numbers under the status table's keys.
void to_json(nlohmann::json& j, const FetchPrinterStatusPayload& payload);
// Versions as "%02x.%02x.%04x" texts. The generic form always has nine keys
// ("bottle_firmware" only when not 0); the QVR7 form twelve, fourteen with a
// special head, fifteen with a special head and a fourth actuator.
void to_json(nlohmann::json& j, const FetchFirmwareVersionPayload& payload);
void to_json(nlohmann::json& j, const FetchFirmwareVersionForQvr7Payload& payload);
// Ink-version pairs keyed by ink name ("black_ink" ... "finishing_fluid_2");
// an index above 9 is IncorrectResponse (1006); a last odd byte is ignored.
void to_json(nlohmann::json& j, SequenceRef<uint8_t> inkVersions);

}  // namespace QvBidi::commands
