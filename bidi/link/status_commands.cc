/*
 * Builds request payloads and parses answers for the status-fetching commands, and renders their
 * results as JSON. Most requests are eight bytes, zero apart from an optional selector in byte 0.
 * Both firmware-version commands share one table-driven path. A table of Component rows ties each
 * wire component number to a payload field and a JSON key. parseVersions fills fields from the
 * answer through that table, and putVersions writes keys from the same table, filtered per model.
 * Ink versions and the status blocks are checked only for length and keep their bytes raw.
 */
#include "bidi/link/status_commands.h"

#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/error.h"
#include "bidi/link/string_printf.h"

namespace QvBidi::commands {
namespace {

constexpr uint8_t kPrinterStatusSelector = 0;
constexpr uint8_t kFirmwareVersionSelector = 5;
constexpr std::size_t kVersionEntry = 16;

// Eight bytes with the selector in byte 0. For example, selector 5 gives {5, 0, 0, 0, 0, 0, 0, 0}.
std::vector<uint8_t> selectorPayload(uint8_t selector) {
  std::vector<uint8_t> payload(8, 0);
  payload[0] = selector;
  return payload;
}

// One row links a wire component number, through a member pointer, to the payload field it fills
// and to the JSON key it is written under. Parsing and rendering both walk the same rows.
template <typename Payload>
struct Component {
  uint16_t number;
  uint32_t Payload::*field;
  const char* key;
};

// The generic model has ten components; bottle firmware is shown in JSON only when it is not 0.
constexpr Component<FetchFirmwareVersionPayload> kGenericComponents[] = {
    {0x0100, &FetchFirmwareVersionPayload::mainPcbFirmware, "main_pcb_firmware"},
    {0x0200, &FetchFirmwareVersionPayload::maintenancePcbFirmwareColor, "maintenance_pcb_firmware_color"},
    {0x0201, &FetchFirmwareVersionPayload::maintenancePcbFirmwareWhite, "maintenance_pcb_firmware_white"},
    {0x0300, &FetchFirmwareVersionPayload::messageData, "message_data"},
    {0x0400, &FetchFirmwareVersionPayload::fontData, "font_data"},
    {0x0500, &FetchFirmwareVersionPayload::testPrintData, "test_print_data"},
    {0x0600, &FetchFirmwareVersionPayload::headFirmwareColor, "head_firmware_color"},
    {0x0601, &FetchFirmwareVersionPayload::headFirmwareWhite, "head_firmware_white"},
    {0x0700, &FetchFirmwareVersionPayload::lcdFirmware, "lcd_firmware"},
    {0x0800, &FetchFirmwareVersionPayload::bottleFirmware, "bottle_firmware"},
};

using Qvr7 = FetchFirmwareVersionForQvr7Payload;
// The QVR7 model has fifteen components. The special-head entries and the fourth actuator entry
// are filtered in its to_json.
constexpr Component<Qvr7> kQvr7Components[] = {
    {0x0100, &Qvr7::mainPcbFirmware, "main_pcb_firmware"},
    {0x0200, &Qvr7::actuatorPcbFirmware1, "actuator_pcb_firmware_1"},
    {0x0201, &Qvr7::actuatorPcbFirmware2, "actuator_pcb_firmware_2"},
    {0x0202, &Qvr7::actuatorPcbFirmware3, "actuator_pcb_firmware_3"},
    {0x0203, &Qvr7::actuatorPcbFirmware4, "actuator_pcb_firmware_4"},
    {0x0300, &Qvr7::messageData, "message_data"},
    {0x0400, &Qvr7::fontData, "font_data"},
    {0x0500, &Qvr7::testPrintData, "test_print_data"},
    {0x0600, &Qvr7::headFirmwareColorA, "head_firmware_color_a"},
    {0x0601, &Qvr7::headFirmwareColorB, "head_firmware_color_b"},
    {0x0602, &Qvr7::headFirmwareWhiteA, "head_firmware_white_a"},
    {0x0603, &Qvr7::headFirmwareWhiteB, "head_firmware_white_b"},
    {0x0604, &Qvr7::headFirmwareSpecialA, "head_firmware_special_a"},
    {0x0605, &Qvr7::headFirmwareSpecialB, "head_firmware_special_b"},
    {0x0700, &Qvr7::lcdFirmware, "lcd_firmware"},
};

template <typename Payload, std::size_t N>
Payload parseVersions(SequenceRef<uint8_t> answer, const Component<Payload> (&table)[N], uint32_t& result) {
  // The answer must be four result bytes plus whole 16-byte entries. A 36-byte answer holds two
  // entries, while a 30-byte one fails, since 26 % 16 is not 0. A bare 4-byte answer leaves every
  // field 0.
  Error::VerifyResponse(answer.size() >= 4 && (answer.size() - 4) % kVersionEntry == 0);
  result = ReadBe32(answer, 0);
  Payload payload;
  // Each entry's number is matched against every row. An unmatched number is skipped, and a
  // repeated number overwrites its field, so the last version wins.
  for (std::size_t at = 4; at < answer.size(); at += kVersionEntry) {
    const uint16_t number = ReadBe16(answer, at);
    for (const auto& component : table) {
      if (component.number == number) payload.*component.field = ReadBe32(answer, at + 4);
    }
  }
  return payload;
}

std::string versionText(uint32_t version) {
  // Major byte, minor byte, then a 16-bit build in hex. For example, 0x0102000A gives
  // "01.02.000a".
  return string_printf("%02x.%02x.%04x", version >> 24, version >> 16 & 0xFF, version & 0xFFFF);
}

template <typename Payload, std::size_t N>
void putVersions(nlohmann::json& j, const Payload& payload, const Component<Payload> (&table)[N],
                 bool (*wanted)(const Payload&, uint16_t)) {
  // j is reset to an empty object first, so any earlier contents are dropped rather than merged.
  j = nlohmann::json::object();
  for (const auto& component : table) {
    if (wanted(payload, component.number)) j[component.key] = versionText(payload.*component.field);
  }
}

}  // namespace

std::vector<uint8_t> ExecuteMaintenanceMode::CreateRequestPayload() const {
  return std::vector<uint8_t>(8, 0);
}

uint32_t ExecuteMaintenanceMode::ParseResponse(SequenceRef<uint8_t> payload) const {
  return ParseUpdateResponse(payload);
}

std::vector<uint8_t> FetchPrinterStatus::CreateRequestPayload() const {
  return selectorPayload(kPrinterStatusSelector);
}

// Bytes 4 to 15 are single-byte fields; note that the white cartridge sensors are read in the
// order 1, 4, 3, 2. Bytes 16 to 31 are four big-endian words.
FetchPrinterStatusResponse FetchPrinterStatus::ParseResponse(SequenceRef<uint8_t> a) const {
  FetchPrinterStatusResponse r;
  r.result = ReadBe32(a, 0);
  auto& p = r.payload;
  p.machineType = ReadU8(a, 4);
  p.optionalEquipment = ReadU8(a, 5);
  p.wiperSensor1 = ReadU8(a, 6);
  p.wiperSensor2 = ReadU8(a, 7);
  p.inkCartridgeSensorWhite1 = ReadU8(a, 8);
  p.inkCartridgeSensorWhite4 = ReadU8(a, 9);
  p.inkCartridgeSensorWhite3 = ReadU8(a, 10);
  p.inkCartridgeSensorWhite2 = ReadU8(a, 11);
  p.inkCartridgeSensorBlack = ReadU8(a, 12);
  p.inkCartridgeSensorMagenta = ReadU8(a, 13);
  p.inkCartridgeSensorCyan = ReadU8(a, 14);
  p.inkCartridgeSensorYellow = ReadU8(a, 15);
  p.maintenancePartsError = ReadBe32(a, 16);
  p.maintenancePartsWarning = ReadBe32(a, 20);
  p.lcdDisplayedErrorCode = ReadBe32(a, 24);
  p.systemStatusFlag = ReadBe32(a, 28);
  return r;
}

std::vector<uint8_t> FetchFirmwareVersion::CreateRequestPayload() const {
  return selectorPayload(kFirmwareVersionSelector);
}

FetchFirmwareVersionResponse FetchFirmwareVersion::ParseResponse(SequenceRef<uint8_t> payload) const {
  FetchFirmwareVersionResponse r;
  // parseVersions writes the result through its reference argument while returning the payload.
  r.payload = parseVersions(payload, kGenericComponents, r.result);
  return r;
}

std::vector<uint8_t> FetchFirmwareVersionForQvr7::CreateRequestPayload() const {
  return selectorPayload(kFirmwareVersionSelector);
}

FetchFirmwareVersionForQvr7Response FetchFirmwareVersionForQvr7::ParseResponse(SequenceRef<uint8_t> payload) const {
  FetchFirmwareVersionForQvr7Response r;
  r.payload = parseVersions(payload, kQvr7Components, r.result);
  return r;
}

FetchInkVersionsResponse ParseInkVersionsResponse(SequenceRef<uint8_t> payload) {
  Error::VerifyResponse(payload.size() >= 6);
  // Only byte 0 becomes the result. The versions start at byte 4, so the 6-byte minimum guarantees
  // at least one (index, version) pair.
  return {payload[0], std::vector<uint8_t>(payload.begin() + 4, payload.end())};
}

std::vector<uint8_t> FetchInkVersions::CreateRequestPayload() const {
  return std::vector<uint8_t>(8, 0);
}

FetchInkVersionsResponse FetchInkVersions::ParseResponse(SequenceRef<uint8_t> payload) const {
  return ParseInkVersionsResponse(payload);
}

FetchRealtimeStatusResponse ParseRealtimeStatusResponse(SequenceRef<uint8_t> payload) {
  Error::VerifyResponse(payload.size() >= 4);
  // The first four bytes stay in data as well as supplying the result from byte 0.
  return {payload[0], std::vector<uint8_t>(payload.begin(), payload.end())};
}

void to_json(nlohmann::json& j, const FetchPrinterStatusPayload& p) {
  j = nlohmann::json{{"machine_type", p.machineType},
                     {"optional_equipment", p.optionalEquipment},
                     {"wiper_sensor_1", p.wiperSensor1},
                     {"wiper_sensor_2", p.wiperSensor2},
                     {"inkcartridge_sensor_white_1", p.inkCartridgeSensorWhite1},
                     {"inkcartridge_sensor_white_4", p.inkCartridgeSensorWhite4},
                     {"inkcartridge_sensor_white_3", p.inkCartridgeSensorWhite3},
                     {"inkcartridge_sensor_white_2", p.inkCartridgeSensorWhite2},
                     {"inkcartridge_sensor_black", p.inkCartridgeSensorBlack},
                     {"inkcartridge_sensor_magenta", p.inkCartridgeSensorMagenta},
                     {"inkcartridge_sensor_cyan", p.inkCartridgeSensorCyan},
                     {"inkcartridge_sensor_yellow", p.inkCartridgeSensorYellow},
                     {"maintenance_parts_error", p.maintenancePartsError},
                     {"maintenance_parts_warning", p.maintenancePartsWarning},
                     {"lcd_displayed_error_code", p.lcdDisplayedErrorCode},
                     {"system_status_flag", p.systemStatusFlag}};
}

void to_json(nlohmann::json& j, const FetchFirmwareVersionPayload& payload) {
  putVersions(
      j, payload, kGenericComponents,
      +[](const FetchFirmwareVersionPayload& p, uint16_t number) { return number != 0x0800 || p.bottleFirmware != 0; });
}

void to_json(nlohmann::json& j, const FetchFirmwareVersionForQvr7Payload& payload) {
  putVersions(
      j, payload, kQvr7Components, +[](const Qvr7& p, uint16_t number) {
        // Either special head being non-zero shows both. For example, A = 0 and B = 0x01000000
        // print both keys, with A as "00.00.0000".
        const bool special = p.headFirmwareSpecialA != 0 || p.headFirmwareSpecialB != 0;
        if (number == 0x0604 || number == 0x0605) return special;
        // The fourth actuator appears only on a model with a special head and only when its own
        // version is non-zero.
        if (number == 0x0203) return special && p.actuatorPcbFirmware4 != 0;
        return true;
      });
}

void to_json(nlohmann::json& j, SequenceRef<uint8_t> inkVersions) {
  static constexpr const char* kInks[] = {"black_ink",         "yellow_ink",       "cyan_ink",   "magenta_ink",
                                          "white_ink",         "green_ink",        "orange_ink", "cleaning_solution",
                                          "finishing_fluid_1", "finishing_fluid_2"};
  nlohmann::json keyed = nlohmann::json::object();
  // The loop steps through whole pairs, since at + 2 <= size leaves out a trailing odd byte. A
  // repeated index overwrites the earlier value. For example, {0, 3, 4, 7} gives black_ink 3 and
  // white_ink 7.
  for (std::size_t at = 0; at + 2 <= inkVersions.size(); at += 2) {
    const uint8_t index = inkVersions[at];
    // The check runs before anything is moved into j, so a failing answer leaves j as it was.
    Error::VerifyResponse(index < std::size(kInks));
    keyed[kInks[index]] = inkVersions[at + 1];
  }
  j = std::move(keyed);
}

}  // namespace QvBidi::commands
