// Field groups that several status records share, with their decoding and
// their JSON keys. The records declare the groups by macro so that every
// record keeps the plain public fields named after its JSON keys; the one
// difference inside the common prefix (the key at offset 316) is chosen by
// the field the record declares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "bidi/link/date_time.h"
#include "bidi/link/firmware_version.h"
#include "bidi/link/ipv4_address.h"
#include "bidi/status/block_reader.h"
#include "bidi/status/status_types.h"

// Offsets 4-347, common to every status block.
#define QVBIDI_STATUS_PREFIX_FIELDS(second_firmware_version) \
  PrinterStatus printer_status;                              \
  std::array<uint16_t, 20> errors_fatal{};                   \
  std::array<uint16_t, 20> errors_fatal_2{};                 \
  std::array<uint16_t, 20> errors_usual{};                   \
  std::array<uint16_t, 20> errors_wait_ok{};                 \
  std::array<uint16_t, 20> errors_wait_ok_2{};               \
  std::array<uint16_t, 20> warnings{};                       \
  PrintDirection print_direction{};                          \
  uint8_t backlight = 0;                                     \
  ScreenTimeout screen_timeout{};                            \
  MenuTimeout menu_timeout{};                                \
  uint8_t speaker_volume = 0;                                \
  TemperatureUnit temperature_in{};                          \
  bool low_temperature_mode_enabled = false;                 \
  uint8_t auto_cleaning_setting = 0;                         \
  AutoCleaningStartTiming auto_cleaning_start_timing{};      \
  uint8_t flushing_interval = 0;                             \
  uint8_t flushing_volume = 0;                               \
  bool auto_job_delete_enabled = false;                      \
  bool receiving_print_enabled = false;                      \
  bool print_button_enabled = false;                         \
  bool menu_operation_locked = false;                        \
  bool dhcp_enabled = false;                                 \
  std::string hostname;                                      \
  commands::Ipv4Address ip_address;                          \
  commands::Ipv4Address subnet_mask;                         \
  commands::Ipv4Address default_gateway;                     \
  uint32_t total_prints = 0;                                 \
  commands::FirmwareVersion main_firmware_version;           \
  commands::FirmwareVersion second_firmware_version;         \
  commands::FirmwareVersion lcd_firmware_version;            \
  commands::FirmwareVersion head_firmware_version;           \
  commands::FirmwareVersion message_data_version;            \
  commands::FirmwareVersion font_data_version;               \
  commands::FirmwareVersion test_print_data_version;         \
  int16_t ink_level_black = 0;                               \
  int16_t ink_level_yellow = 0;                              \
  int16_t ink_level_cyan = 0;                                \
  int16_t ink_level_magenta = 0

// The maintenance history, platen and jobs of the QVR7 family (QVR7, QVR7SP,
// enhanced QVR7SP), after their ink levels.
#define QVBIDI_QVR7_HISTORY_FIELDS               \
  AutoCleaningStatus auto_cleaning;              \
  LastMaintained white_ink_circulation;          \
  LastMaintained white_ink_refill;               \
  PartsMaintenanceStatus cap_wiper;              \
  PartsMaintenanceStatus nozzle_guards;          \
  PartsReplacementStatus maintenance_unit_parts; \
  MistFanFilterStatus mist_fan_filter;           \
  ParameterStatus v_rating_setting;              \
  ParameterStatus firing_adjustment;             \
  ParameterStatus platen_rolling_adjustment;     \
  ParameterStatus white_color_alignment;         \
  PlatenStatusQvr7 platen_status;                \
  PrintJobStatus current_job;                    \
  PrintJobStatus reserved_job

// The three time values that close the QVR7 family's realtime blocks; the
// printer's signed numbers, passed through.
#define QVBIDI_STATUS_TIME_FIELDS                        \
  int32_t white_ink_circulation_time_until_next_run = 0; \
  int32_t long_time_maintenance_time_remaining = 0;      \
  int32_t printing_time_remaining = 0

// The live data of the QVR7 and QVR7SP live blocks.
#define QVBIDI_QVR7_LIVE_FIELDS         \
  MaintainingStatus maintaining_status; \
  std::string digits_18_code;           \
  std::string serial_number;            \
  EnvironmentStatus outside;            \
  EnvironmentStatus right_side;         \
  EnvironmentStatus left_side

namespace QvBidi::status_fields {

template <class R>
constexpr bool kActuatorFamily = requires(R r) {
  r.actuator_firmware_version;
};

// Offsets 4-347. The caller has checked that the view holds them.
template <class R>
void parsePrefix(const BlockReader& in, R& r) {
  r.printer_status = ParsePrinterStatus(in.u32(4));
  r.errors_fatal = in.codes(8);
  r.errors_fatal_2 = in.codes(48);
  r.errors_usual = in.codes(88);
  r.errors_wait_ok = in.codes(128);
  r.errors_wait_ok_2 = in.codes(168);
  r.warnings = in.codes(208);
  r.print_direction = PrintDirection{in.u8(248)};
  r.backlight = in.u8(249);
  r.screen_timeout = ScreenTimeout{in.u8(250)};
  r.menu_timeout = MenuTimeout{in.u8(251)};
  r.speaker_volume = in.u8(252);
  r.temperature_in = TemperatureUnit{in.u8(253)};
  r.low_temperature_mode_enabled = in.flag(254);
  r.auto_cleaning_setting = in.u8(255);
  r.auto_cleaning_start_timing = AutoCleaningStartTiming{in.u8(256)};
  r.flushing_interval = in.u8(257);
  r.flushing_volume = in.u8(258);
  r.auto_job_delete_enabled = in.flag(259);
  r.receiving_print_enabled = in.flag(260);
  r.print_button_enabled = in.flag(261);
  r.menu_operation_locked = in.flag(262);
  r.dhcp_enabled = in.flag(263);
  r.hostname = in.text(264, 32);
  r.ip_address = in.address(296);
  r.subnet_mask = in.address(300);
  r.default_gateway = in.address(304);
  r.total_prints = in.u32(308);
  r.main_firmware_version = in.version(312);
  if constexpr (kActuatorFamily<R>) {
    r.actuator_firmware_version = in.version(316);
  } else {
    r.maintenance_firmware_version = in.version(316);
  }
  r.lcd_firmware_version = in.version(320);
  r.head_firmware_version = in.version(324);
  r.message_data_version = in.version(328);
  r.font_data_version = in.version(332);
  r.test_print_data_version = in.version(336);
  r.ink_level_black = in.i16(340);
  r.ink_level_yellow = in.i16(342);
  r.ink_level_cyan = in.i16(344);
  r.ink_level_magenta = in.i16(346);
}

// The 39 keys of the prefix, added to the object being built.
template <class R>
void addPrefixKeys(nlohmann::json& o, const R& r) {
  o["printer_status"] = r.printer_status;
  o["errors_fatal"] = r.errors_fatal;
  o["errors_fatal_2"] = r.errors_fatal_2;
  o["errors_usual"] = r.errors_usual;
  o["errors_wait_ok"] = r.errors_wait_ok;
  o["errors_wait_ok_2"] = r.errors_wait_ok_2;
  o["warnings"] = r.warnings;
  // An enumeration without a text stays null: the key is present all the same.
  o["print_direction"] = r.print_direction;
  o["backlight"] = r.backlight;
  o["screen_timeout"] = r.screen_timeout;
  o["menu_timeout"] = r.menu_timeout;
  o["speaker_volume"] = r.speaker_volume;
  o["temperature_in"] = r.temperature_in;
  o["low_temperature_mode_enabled"] = r.low_temperature_mode_enabled;
  o["auto_cleaning_setting"] = r.auto_cleaning_setting;
  o["auto_cleaning_start_timing"] = r.auto_cleaning_start_timing;
  o["flushing_interval"] = r.flushing_interval;
  o["flushing_volume"] = r.flushing_volume;
  o["auto_job_delete_enabled"] = r.auto_job_delete_enabled;
  o["receiving_print_enabled"] = r.receiving_print_enabled;
  o["print_button_enabled"] = r.print_button_enabled;
  o["menu_operation_locked"] = r.menu_operation_locked;
  o["dhcp_enabled"] = r.dhcp_enabled;
  o["hostname"] = r.hostname;
  o["ip_address"] = r.ip_address;
  o["subnet_mask"] = r.subnet_mask;
  o["default_gateway"] = r.default_gateway;
  o["total_prints"] = r.total_prints;
  o["main_firmware_version"] = r.main_firmware_version;
  if constexpr (kActuatorFamily<R>) {
    o["actuator_firmware_version"] = r.actuator_firmware_version;
  } else {
    o["maintenance_firmware_version"] = r.maintenance_firmware_version;
  }
  o["lcd_firmware_version"] = r.lcd_firmware_version;
  o["head_firmware_version"] = r.head_firmware_version;
  o["message_data_version"] = r.message_data_version;
  o["font_data_version"] = r.font_data_version;
  o["test_print_data_version"] = r.test_print_data_version;
  o["ink_level_black"] = r.ink_level_black;
  o["ink_level_yellow"] = r.ink_level_yellow;
  o["ink_level_cyan"] = r.ink_level_cyan;
  o["ink_level_magenta"] = r.ink_level_magenta;
}

// Where the QVR7 family's history and job blocks start. The history runs
// count/date for auto cleaning, date/count for the parts, with two reserved
// 8-byte stretches; the platen word is followed by the two jobs.
struct Qvr7Layout {
  std::size_t history;
  std::size_t platen;
};

template <class R>
void parseQvr7History(const BlockReader& in, R& r, Qvr7Layout at) {
  const std::size_t h = at.history;
  r.auto_cleaning.prints_since_last_maintained = in.u32(h);
  r.auto_cleaning.last_maintained_at = in.date(h + 4);
  r.white_ink_circulation.last_maintained_at = in.date(h + 8);
  r.white_ink_refill.last_maintained_at = in.date(h + 12);
  r.cap_wiper.last_cleaned_at = in.date(h + 16);
  r.cap_wiper.prints_since_last_cleaned = in.u32(h + 20);
  r.nozzle_guards.last_cleaned_at = in.date(h + 24);
  r.nozzle_guards.prints_since_last_cleaned = in.u32(h + 28);
  r.maintenance_unit_parts.last_cleaned_at = in.date(h + 32);
  r.maintenance_unit_parts.prints_since_last_cleaned = in.u32(h + 36);
  r.mist_fan_filter.prints_since_last_replaced = in.u32(h + 48);
  r.v_rating_setting.last_updated_at = in.date(h + 60);
  r.firing_adjustment.last_updated_at = in.date(h + 64);
  r.platen_rolling_adjustment.last_updated_at = in.date(h + 68);
  r.white_color_alignment.last_updated_at = in.date(h + 72);
  const std::size_t p = at.platen;
  r.platen_status = ParsePlatenStatusQvr7(in.u32(p));
  r.current_job.name = in.text(p + 4, 128);
  r.current_job.job_id = in.u32(p + 132);
  r.reserved_job.name = in.text(p + 136, 128);
  r.reserved_job.job_id = in.u32(p + 264);
}

template <class R>
void addQvr7HistoryKeys(nlohmann::json& o, const R& r) {
  o["auto_cleaning"] = r.auto_cleaning;
  o["white_ink_circulation"] = r.white_ink_circulation;
  o["white_ink_refill"] = r.white_ink_refill;
  o["cap_wiper"] = r.cap_wiper;
  o["nozzle_guards"] = r.nozzle_guards;
  o["maintenance_unit_parts"] = r.maintenance_unit_parts;
  o["mist_fan_filter"] = r.mist_fan_filter;
  o["v_rating_setting"] = r.v_rating_setting;
  o["firing_adjustment"] = r.firing_adjustment;
  o["platen_rolling_adjustment"] = r.platen_rolling_adjustment;
  o["white_color_alignment"] = r.white_color_alignment;
  o["platen_status"] = r.platen_status;
  o["current_job"] = r.current_job;
  o["reserved_job"] = r.reserved_job;
}

// The three time values from offset at, each read only when its four bytes
// are present. True when the first two are (the third is optional).
template <class R>
bool parseTimeValues(const BlockReader& in, R& r, std::size_t at) {
  r.white_ink_circulation_time_until_next_run = in.i32(at);
  if (!in.has(at, 8)) return false;
  r.long_time_maintenance_time_remaining = in.i32(at + 4);
  r.printing_time_remaining = in.i32(at + 8);
  return true;
}

template <class R>
nlohmann::json timeValuesPatch(const R& r) {
  return nlohmann::json{{"white_ink_circulation_time_until_next_run", r.white_ink_circulation_time_until_next_run},
                        {"long_time_maintenance_time_remaining", r.long_time_maintenance_time_remaining},
                        {"printing_time_remaining", r.printing_time_remaining}};
}

// The live data from offset at (the end of the base block), field by field
// as far as the view reaches. True from at + 56 bytes on: the left-side
// readings are optional and read 0 when cut.
template <class R>
bool parseQvr7Live(const BlockReader& in, R& r, std::size_t at) {
  r.maintaining_status = ParseMaintainingStatus(in.u64(at));
  if (!in.has(at, 8)) return false;
  r.digits_18_code = in.text(at + 8, 20);
  if (!in.has(at, 28)) return false;
  r.serial_number = in.text(at + 28, 12);
  if (!in.has(at, 40)) return false;
  r.outside = EnvironmentStatus{in.i32(at + 40), in.i32(at + 44)};
  if (!in.has(at, 48)) return false;
  r.right_side = EnvironmentStatus{in.i32(at + 48), in.i32(at + 52)};
  if (!in.has(at, 56)) return false;
  r.left_side = EnvironmentStatus{in.i32(at + 56), in.i32(at + 60)};
  return true;
}

template <class R>
nlohmann::json qvr7LivePatch(const R& r) {
  return nlohmann::json{{"maintaining_status", r.maintaining_status},
                        {"digits_18_code", r.digits_18_code},
                        {"serial_number", r.serial_number},
                        {"outside", r.outside},
                        {"right_side", r.right_side},
                        {"left_side", r.left_side}};
}

}  // namespace QvBidi::status_fields
