// The library's synchronous facade over the printer's job protocol: every
// operation sends one request job over a connection of its own, checks the
// printer's result and returns nothing, a value, plain text, bytes or
// compact JSON. Failures leave as QvBidi::Error (or the JSON library's
// type_error for a text that is not UTF-8); nothing partial is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/connector.h"
#include "bidi/link/date_time.h"
#include "bidi/link/eeprom_commands.h"
#include "qvbidi_types.h"

namespace QvBidi {

class Bidi {
 public:
  // The printer must outlive the facade; nothing else is kept.
  explicit Bidi(const Printer& printer) : printer_(&printer) {}

  // Printer information, clock, schedules, network settings.
  void ExecuteMaintenanceMode() const;
  std::string FetchPrinterStatus() const;
  std::string FetchFirmwareVersion() const;
  std::string FetchFirmwareVersionForQvr7() const;
  void UpdateLocalTime(std::time_t now) const;
  std::string FetchLocalTime() const;
  void UpdateCirculationSchedule(const qvbidi_circulation_schedule_tag& schedule) const;
  std::string FetchCirculationSchedule() const;
  void UpdateHumidifySchedule(const qvbidi_humidify_schedule_tag& schedule) const;
  std::string FetchHumidifySchedule() const;
  void UpdateHumidifyExtension(const qvbidi_humidify_extension_t& level) const;
  qvbidi_humidify_extension_t FetchHumidifyExtension() const;
  void UpdateIpAddressConfiguration(qvbidi_ip_address_configuration_t method) const;
  qvbidi_ip_address_configuration_t FetchIpAddressConfiguration() const;
  void UpdateIpv4Address(qvbidi_ipv4_address_set_tag addresses) const;
  // At most 32 bytes go out; a longer name is cut.
  void UpdateHostName(std::string_view name) const;
  // The 32-byte field as received, NUL padding included.
  std::string FetchHostName() const;
  // The identifiers' serial number as plain text (not JSON).
  std::string FetchSerialNumber() const;
  std::string FetchIdentifiers() const;
  // The version bytes as a JSON array of numbers, and as bytes.
  std::string FetchInkVersions() const;
  std::vector<uint8_t> FetchInkVersionsRaw() const;
  std::string FetchInkCartridgeStatus() const;
  // Times before 2000-01-01T00:00:00Z (or beyond the printer clock) are
  // refused with 1000.
  void UpdatePolyesterPrintingExpirationTime(const SystemTimePoint& expiration,
                                             const SystemTimePoint& printerTime) const;
  std::string FetchPolyesterPrintingExpirationTime() const;

  // Heads, adjustments, platen and panel. Serials longer than 8 bytes are
  // refused with 1000.
  void UpdatePrintHeadSeialNumber(qvbidi_print_head_t head, std::string_view serial) const;
  void UpdatePrintHeadSeialNumberWithIndex(commands::PrintHead head, commands::PrintHeadIndex index,
                                           std::string_view serial) const;
  void UpdateVRating(qvbidi_print_head_t head, uint32_t value) const;
  void UpdateVRatingWithIndex(commands::PrintHead head, commands::PrintHeadIndex index, uint32_t value) const;
  void UpdateVRatingAdjustment(commands::PrintHead head, int8_t a, int8_t b) const;
  void ResetVRatingAdjustment(commands::PrintHead head) const;

  void UpdateColorFiringAdjustment(commands::Resolution resolution, int8_t a, int8_t b, int8_t c, int8_t d) const;
  void UpdateColorFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index, int8_t a,
                                            int8_t b, int8_t c, int8_t d) const;
  void UpdateWhiteFiringAdjustment(commands::Resolution resolution, int8_t a, int8_t b, int8_t c, int8_t d) const;
  void UpdateWhiteFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index, int8_t a,
                                            int8_t b, int8_t c, int8_t d) const;
  void UpdateSpecialFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index, int8_t a,
                                              int8_t b, int8_t c, int8_t d) const;
  void ResetColorFiringAdjustment(commands::Resolution resolution) const;
  void ResetColorFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index) const;
  void ResetWhiteFiringAdjustment(commands::Resolution resolution) const;
  void ResetWhiteFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index) const;
  void ResetSpecialFiringAdjustmentWithIndex(commands::Resolution resolution, commands::PrintHeadIndex index) const;

  void UpdateWhiteColorAlignment(commands::Resolution resolution, int8_t x, int8_t y) const;
  void ResetWhiteColorAlignment(commands::Resolution resolution) const;
  void UpdateWhiteSpecialAlignment(commands::Resolution resolution, int8_t x, int8_t y) const;
  void ResetWhiteSpecialAlignment(commands::Resolution resolution) const;
  void UpdateColorHeadsAlignment(commands::Resolution resolution, int8_t value) const;
  void UpdateWhiteHeadsAlignment(commands::Resolution resolution, int8_t value) const;
  void UpdateSpecialHeadsAlignment(commands::Resolution resolution, int8_t value) const;
  void ResetColorHeadsAlignment(commands::Resolution resolution) const;
  void ResetWhiteHeadsAlignment(commands::Resolution resolution) const;
  void ResetSpecialHeadsAlignment(commands::Resolution resolution) const;

  void ExecuteCarriageSpeedAdjustment(bool flag) const;
  void UpdateCarriageRoundTripMisalignmentCorrection(int8_t a, int8_t b) const;
  void ResetCarriageRoundTripMisalignmentCorrection() const;
  void UpdateBeltPitchPrintHeadLengthCorrection(int8_t a, int8_t b, int8_t c, int8_t d) const;
  void UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(int8_t a, int8_t b, int8_t c, int8_t d) const;
  // The reset form: the printer's default values.
  void UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll() const;
  void EmulatePressingPushButton(qvbidi_push_button_t button) const;
  // Sends a copy of the bytes; returns the answer's value word.
  uint32_t StartPrint(const uint8_t* data, std::size_t size) const;
  void AdjustPlatenHeight(qvbidi_platen_height_t height, qvbidi_platen_height_timing_t timing) const;
  void DrivePlatenUnit(qvbidi_platen_unit_operation_t operation) const;

  // Logs, EEPROM and firmware. The log callbacks get the bytes as they come;
  // bytes handed over stay with the caller when the operation then fails.
  using LogCallback = std::function<bool(const uint8_t*, std::size_t)>;
  // The printer log in order; a callback returning false gets nothing more
  // (the rest is still read). 1006 when the last chunk did not arrive.
  void FetchLog(const LogCallback& onChunk) const;
  // The parts log since a time for a kind; returns {"digits_18_code",
  // "log_size", "serial_number"}. 1006 when no answer under the log's code
  // arrived.
  std::string FetchPartsLog(const SystemTimePoint& since, uint32_t kind, const LogCallback& onData) const;
  std::string FetchPartsLogQvr7(const SystemTimePoint& since, uint32_t kind, const LogCallback& onData) const;
  std::vector<EepromBlockInfo> ListEepromBlocks() const;
  EepromBlockData LoadEepromBlockData(uint32_t blockId) const;
  void StoreEepromBlockData(const EepromBlockData& block) const;
  // The parts and their data must stay valid for the call; every part is
  // checked (1000) before anything is sent.
  void UpdateFirmware(const qvbidi_firmware_tag* parts, std::size_t count) const;

 private:
  std::string FetchPartsLogGeneric(uint32_t answerCode, const SystemTimePoint& since, uint32_t kind,
                                   const LogCallback& onData) const;

  const Printer* printer_;
};

}  // namespace QvBidi
