// The flat functions against the printer emulator: each one, called by
// network address, must send exactly what its facade operation sends and
// return the same result in the flat form, with the record cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/bidi.h"
#include "bidi/interface/job_id.h"
#include "bidi/link/error.h"
#include "emulator/emulator_fixture.h"
#include "qvbidi.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using commands::PrintHead;
using commands::PrintHeadIndex;
using commands::Resolution;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using Json = nlohmann::json;

// A fixed job id makes the flat requests and the facade requests byte for byte alike, so their
// logged commands can be compared. FlatNet installs this source.
uint32_t fixedJobId() {
  return 0x00525252;
}

// Writes each byte as two lowercase hex digits, high nibble first; for example 0xC0 becomes "c0".
std::string hexOf(const uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += {digits[data[i] >> 4], digits[data[i] & 15]};
  return text;
}

// A flat text result as a string, released.
std::string take(char* text) {
  // A null result becomes "<null>", which differs from any real text, so a failed fetch never
  // compares equal by accident.
  if (text == nullptr) return "<null>";
  std::string copy(text);
  qvbidi_free_string(text);
  return copy;
}

std::string cutAtNul(const std::string& text) {
  // Keeps everything before the first NUL. When there is no NUL, find returns npos and the whole
  // text is kept.
  return text.substr(0, text.find('\0'));
}

// The emulator, a flat handle and a facade on the same address.
class FlatNet {
 public:
  // Members are built in declaration order. The emulator starts listening before the handle and
  // the facade printer open its address. bidi_ is built on *printer_, so printer_ must come before
  // it. The handle is opened with a null error record.
  explicit FlatNet(const std::string& address)
      : emulator_(address),
        handle_(qvbidi_open_network_printer(address.c_str(), nullptr)),
        printer_(SystemPrinter::FromNetworkAddress(address)),
        bidi_(*printer_),
        previous_(detail::SetJobIdSource(&fixedJobId)) {}
  ~FlatNet() {
    // The clock source comes back first, then the handle is closed. The emulator is destroyed
    // after these, as the first member declared.
    detail::SetJobIdSource(previous_);
    qvbidi_close_printer(handle_);
  }

  // The emulator is usable when it reports no problem.
  bool running() const { return emulator_.problem().empty(); }
  qvbidi_printer_tag* handle() const { return handle_; }
  const Bidi& bidi() const { return bidi_; }
  PrinterEmulator& emulator() { return emulator_; }

  // The commands of the jobs logged since the last call.
  Json takeCommands() {
    Json commands = Json::array();
    // Adds one entry per logged job, holding that job's commands, then clears the log so the next
    // call sees only later jobs.
    for (const Json& job : emulator_.log()) commands.push_back(job["commands"]);
    emulator_.clearLog();
    return commands;
  }

 private:
  PrinterEmulator emulator_;
  qvbidi_printer_tag* handle_;
  std::unique_ptr<Printer> printer_;
  Bidi bidi_;
  detail::JobIdSource previous_;
};

struct Row {
  const char* name;
  // The flat call with its result as text (empty for none).
  std::function<std::string(qvbidi_printer_tag*, qvbidi_error_tag*)> flat;
  // The facade operation it stands for, its result in the same form.
  std::function<std::string(const Bidi&)> facade;
};

// Runs a call that has no result and gives an empty string, so update rows compare the same way as
// fetch rows.
std::string none(const std::function<void()>& f) {
  f();
  return "";
}

TEST(FlatOnTheWire, EveryOperationSendsWhatItsFacadeOperationSends) {
  FlatNet net(loopback(210));
  ASSERT_TRUE(net.running());

  // Fixed times keep the requests from the flat call and the facade call alike.
  const std::time_t now = 1'700'000'000;
  const std::time_t later = 1'800'000'000;
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 8;
  // All eight circulation entries get the same values; a count of 8 is accepted here.
  for (auto& entry : circulation.entries) entry = {3, 15, QVBIDI_CIRCULATION_NORMAL};
  qvbidi_humidify_schedule_tag humidify{};
  humidify.count = 1;
  humidify.entries[0] = {2, 8, 0, 17, 30};
  // The three groups are the address, the mask and the gateway.
  const qvbidi_ipv4_address_set_tag addresses{{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 1}};
  static const uint8_t printData[] = {1, 2, 3};
  // The facade takes typed resolution and head index values, and the rows pass them where the flat
  // calls take plain numbers.
  const auto r0 = Resolution{0}, r1 = Resolution{1};
  const auto i0 = PrintHeadIndex{0}, i1 = PrintHeadIndex{1};
  using P = qvbidi_printer_tag*;
  using E = qvbidi_error_tag*;
  using B = const Bidi&;

  const Row rows[] = {
      {"is_maintenance_mode_acceptable",
       [](P p, E e) { return qvbidi_is_maintenance_mode_acceptable(p, e) ? "true" : "false"; },
       [](B b) { return none([&] { b.ExecuteMaintenanceMode(); }) + "true"; }},
      {"fetch_printer_status", [](P p, E e) { return take(qvbidi_fetch_printer_status(p, e)); },
       [](B b) { return b.FetchPrinterStatus(); }},
      {"fetch_firmware_version", [](P p, E e) { return take(qvbidi_fetch_firmware_version(p, e)); },
       [](B b) { return b.FetchFirmwareVersion(); }},
      {"fetch_firmware_version_for_qvr7", [](P p, E e) { return take(qvbidi_fetch_firmware_version_for_qvr7(p, e)); },
       [](B b) { return b.FetchFirmwareVersionForQvr7(); }},
      {"update_local_time", [&](P p, E e) { return none([&] { qvbidi_update_local_time(p, now, e); }); },
       [&](B b) { return none([&] { b.UpdateLocalTime(now); }); }},
      {"fetch_local_time", [](P p, E e) { return take(qvbidi_fetch_local_time(p, e)); },
       [](B b) { return b.FetchLocalTime(); }},
      {"update_circulation_schedule",
       [&](P p, E e) { return none([&] { qvbidi_update_circulation_schedule(p, circulation, e); }); },
       [&](B b) { return none([&] { b.UpdateCirculationSchedule(circulation); }); }},
      {"fetch_circulation_schedule", [](P p, E e) { return take(qvbidi_fetch_circulation_schedule(p, e)); },
       [](B b) { return b.FetchCirculationSchedule(); }},
      {"update_humidify_schedule",
       [&](P p, E e) { return none([&] { qvbidi_update_humidify_schedule(p, humidify, e); }); },
       [&](B b) { return none([&] { b.UpdateHumidifySchedule(humidify); }); }},
      {"fetch_humidify_schedule", [](P p, E e) { return take(qvbidi_fetch_humidify_schedule(p, e)); },
       [](B b) { return b.FetchHumidifySchedule(); }},
      {"update_humidify_extension", [](P p, E e) { return none([&] { qvbidi_update_humidify_extension(p, 3, e); }); },
       [](B b) { return none([&] { b.UpdateHumidifyExtension(3); }); }},
      {"fetch_humidify_extension", [](P p, E e) { return std::to_string(qvbidi_fetch_humidify_extension(p, e)); },
       [](B b) { return std::to_string(b.FetchHumidifyExtension()); }},
      {"update_ip_address_configuration",
       [](P p, E e) { return none([&] { qvbidi_update_ip_address_configuration(p, 1, e); }); },
       [](B b) { return none([&] { b.UpdateIpAddressConfiguration(1); }); }},
      {"fetch_ip_address_configuration",
       [](P p, E e) { return std::to_string(qvbidi_fetch_ip_address_configuration(p, e)); },
       [](B b) { return std::to_string(b.FetchIpAddressConfiguration()); }},
      {"update_ipv4_address", [&](P p, E e) { return none([&] { qvbidi_update_ipv4_address(p, addresses, e); }); },
       [&](B b) { return none([&] { b.UpdateIpv4Address(addresses); }); }},
      {"update_hostname", [](P p, E e) { return none([&] { qvbidi_update_hostname(p, "lab", e); }); },
       [](B b) { return none([&] { b.UpdateHostName("lab"); }); }},
      // The host name's NUL padding stays behind.
      {"fetch_hostname", [](P p, E e) { return take(qvbidi_fetch_hostname(p, e)); },
       [](B b) { return cutAtNul(b.FetchHostName()); }},
      {"fetch_serial_number", [](P p, E e) { return take(qvbidi_fetch_serial_number(p, e)); },
       [](B b) { return b.FetchSerialNumber(); }},
      {"fetch_identifiers", [](P p, E e) { return take(qvbidi_fetch_identifiers(p, e)); },
       [](B b) { return b.FetchIdentifiers(); }},
      {"fetch_ink_versions", [](P p, E e) { return take(qvbidi_fetch_ink_versions(p, e)); },
       [](B b) { return b.FetchInkVersions(); }},
      {"fetch_ink_versions_raw",
       [](P p, E e) {
         // The flat result is hex-encoded before it is released, and it is released with the
         // function made for byte results.
         const qvbidi_bytes_tag bytes = qvbidi_fetch_ink_versions_raw(p, e);
         const std::string hex = hexOf(bytes.data, bytes.size);
         qvbidi_free_bytes(bytes.data);
         return hex;
       },
       [](B b) {
         const auto bytes = b.FetchInkVersionsRaw();
         // The facade returns a container, so its bytes can be hex-encoded in place with nothing
         // to free.
         return hexOf(bytes.data(), bytes.size());
       }},
      {"fetch_ink_cartridge_status", [](P p, E e) { return take(qvbidi_fetch_ink_cartridge_status(p, e)); },
       [](B b) { return b.FetchInkCartridgeStatus(); }},
      {"update_polyester_printing_expiration_time",
       [&](P p, E e) { return none([&] { qvbidi_update_polyester_printing_expiration_time(p, now, later, e); }); },
       [&](B b) {
         return none([&] {
           using std::chrono::system_clock;
           // The facade takes time points in microseconds. from_time_t gives the same instant as
           // the seconds that the flat call receives.
           b.UpdatePolyesterPrintingExpirationTime(
               std::chrono::time_point_cast<std::chrono::microseconds>(system_clock::from_time_t(now)),
               std::chrono::time_point_cast<std::chrono::microseconds>(system_clock::from_time_t(later)));
         });
       }},
      {"fetch_polyester_printing_expiration_time",
       [](P p, E e) { return take(qvbidi_fetch_polyester_printing_expiration_time(p, e)); },
       [](B b) { return b.FetchPolyesterPrintingExpirationTime(); }},
      {"update_print_head_serial_number",
       [](P p, E e) { return none([&] { qvbidi_update_print_head_serial_number(p, 1, "AB12", e); }); },
       [](B b) { return none([&] { b.UpdatePrintHeadSeialNumber(1, "AB12"); }); }},
      {"update_print_head_serial_number_with_index",
       [](P p, E e) { return none([&] { qvbidi_update_print_head_serial_number_with_index(p, 2, 1, "CD34", e); }); },
       [&](B b) { return none([&] { b.UpdatePrintHeadSeialNumberWithIndex(PrintHead::Special, i1, "CD34"); }); }},
      {"update_v_rating", [](P p, E e) { return none([&] { qvbidi_update_v_rating(p, 1, 17, e); }); },
       [](B b) { return none([&] { b.UpdateVRating(1, 17); }); }},
      {"update_v_rating_with_index",
       [](P p, E e) { return none([&] { qvbidi_update_v_rating_with_index(p, 1, 1, 5, e); }); },
       [&](B b) { return none([&] { b.UpdateVRatingWithIndex(PrintHead::White, i1, 5); }); }},
      {"update_v_rating_adjustment",
       [](P p, E e) { return none([&] { qvbidi_update_v_rating_adjustment(p, 1, -1, 2, e); }); },
       [](B b) { return none([&] { b.UpdateVRatingAdjustment(PrintHead::White, -1, 2); }); }},
      {"reset_v_rating_adjustment", [](P p, E e) { return none([&] { qvbidi_reset_v_rating_adjustment(p, 2, e); }); },
       [](B b) { return none([&] { b.ResetVRatingAdjustment(PrintHead::Special); }); }},
      {"update_color_firing_adjustment",
       [](P p, E e) { return none([&] { qvbidi_update_color_firing_adjustment(p, 1, 1, 2, 3, 4, e); }); },
       [&](B b) { return none([&] { b.UpdateColorFiringAdjustment(r1, 1, 2, 3, 4); }); }},
      {"reset_color_firing_adjustment",
       [](P p, E e) { return none([&] { qvbidi_reset_color_firing_adjustment(p, 1, e); }); },
       [&](B b) { return none([&] { b.ResetColorFiringAdjustment(r1); }); }},
      {"update_white_firing_adjustment",
       [](P p, E e) { return none([&] { qvbidi_update_white_firing_adjustment(p, 0, -1, 2, -3, 4, e); }); },
       [&](B b) { return none([&] { b.UpdateWhiteFiringAdjustment(r0, -1, 2, -3, 4); }); }},
      {"reset_white_firing_adjustment",
       [](P p, E e) { return none([&] { qvbidi_reset_white_firing_adjustment(p, 0, e); }); },
       [&](B b) { return none([&] { b.ResetWhiteFiringAdjustment(r0); }); }},
      // Head index first, resolution second: index 1 at resolution 0.
      {"update_color_firing_adjustment_with_index",
       [](P p, E e) { return none([&] { qvbidi_update_color_firing_adjustment_with_index(p, 1, 0, 1, 2, 3, 4, e); }); },
       [&](B b) { return none([&] { b.UpdateColorFiringAdjustmentWithIndex(r0, i1, 1, 2, 3, 4); }); }},
      {"reset_color_firing_adjustment_with_index",
       [](P p, E e) { return none([&] { qvbidi_reset_color_firing_adjustment_with_index(p, 1, 0, e); }); },
       [&](B b) { return none([&] { b.ResetColorFiringAdjustmentWithIndex(r0, i1); }); }},
      {"update_white_firing_adjustment_with_index",
       [](P p, E e) { return none([&] { qvbidi_update_white_firing_adjustment_with_index(p, 0, 1, 5, 6, 7, 8, e); }); },
       [&](B b) { return none([&] { b.UpdateWhiteFiringAdjustmentWithIndex(r1, i0, 5, 6, 7, 8); }); }},
      {"reset_white_firing_adjustment_with_index",
       [](P p, E e) { return none([&] { qvbidi_reset_white_firing_adjustment_with_index(p, 0, 1, e); }); },
       [&](B b) { return none([&] { b.ResetWhiteFiringAdjustmentWithIndex(r1, i0); }); }},
      {"update_special_firing_adjustment_with_index",
       [](P p, E e) {
         return none([&] { qvbidi_update_special_firing_adjustment_with_index(p, 1, 0, 1, 2, 3, -4, e); });
       },
       [&](B b) { return none([&] { b.UpdateSpecialFiringAdjustmentWithIndex(r0, i1, 1, 2, 3, -4); }); }},
      {"reset_special_firing_adjustment_with_index",
       [](P p, E e) { return none([&] { qvbidi_reset_special_firing_adjustment_with_index(p, 1, 0, e); }); },
       [&](B b) { return none([&] { b.ResetSpecialFiringAdjustmentWithIndex(r0, i1); }); }},
      {"update_white_color_alignment",
       [](P p, E e) { return none([&] { qvbidi_update_white_color_alignment(p, 1, 3, -3, e); }); },
       [&](B b) { return none([&] { b.UpdateWhiteColorAlignment(r1, 3, -3); }); }},
      {"reset_white_color_alignment",
       [](P p, E e) { return none([&] { qvbidi_reset_white_color_alignment(p, 0, e); }); },
       [&](B b) { return none([&] { b.ResetWhiteColorAlignment(r0); }); }},
      {"update_white_special_alignment",
       [](P p, E e) { return none([&] { qvbidi_update_white_special_alignment(p, 0, -2, 5, e); }); },
       [&](B b) { return none([&] { b.UpdateWhiteSpecialAlignment(r0, -2, 5); }); }},
      {"reset_white_special_alignment",
       [](P p, E e) { return none([&] { qvbidi_reset_white_special_alignment(p, 1, e); }); },
       [&](B b) { return none([&] { b.ResetWhiteSpecialAlignment(r1); }); }},
      {"update_color_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_update_color_heads_alignment(p, 1, -5, e); }); },
       [&](B b) { return none([&] { b.UpdateColorHeadsAlignment(r1, -5); }); }},
      {"update_white_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_update_white_heads_alignment(p, 0, 6, e); }); },
       [&](B b) { return none([&] { b.UpdateWhiteHeadsAlignment(r0, 6); }); }},
      {"update_special_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_update_special_heads_alignment(p, 1, 7, e); }); },
       [&](B b) { return none([&] { b.UpdateSpecialHeadsAlignment(r1, 7); }); }},
      {"reset_color_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_reset_color_heads_alignment(p, 0, e); }); },
       [&](B b) { return none([&] { b.ResetColorHeadsAlignment(r0); }); }},
      {"reset_white_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_reset_white_heads_alignment(p, 1, e); }); },
       [&](B b) { return none([&] { b.ResetWhiteHeadsAlignment(r1); }); }},
      {"reset_special_heads_alignment",
       [](P p, E e) { return none([&] { qvbidi_reset_special_heads_alignment(p, 0, e); }); },
       [&](B b) { return none([&] { b.ResetSpecialHeadsAlignment(r0); }); }},
      {"execute_carriage_speed_adjustment",
       [](P p, E e) { return none([&] { qvbidi_execute_carriage_speed_adjustment(p, true, e); }); },
       [](B b) { return none([&] { b.ExecuteCarriageSpeedAdjustment(true); }); }},
      {"update_carriage_round_trip_misalignment_correction",
       [](P p, E e) { return none([&] { qvbidi_update_carriage_round_trip_misalignment_correction(p, -1, 1, e); }); },
       [](B b) { return none([&] { b.UpdateCarriageRoundTripMisalignmentCorrection(-1, 1); }); }},
      {"reset_carriage_round_trip_misalignment_correction",
       [](P p, E e) { return none([&] { qvbidi_reset_carriage_round_trip_misalignment_correction(p, e); }); },
       [](B b) { return none([&] { b.ResetCarriageRoundTripMisalignmentCorrection(); }); }},
      {"update_belt_pitch_print_head_length_correction",
       [](P p, E e) {
         return none([&] { qvbidi_update_belt_pitch_print_head_length_correction(p, 1, -2, 3, -4, e); });
       },
       [](B b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrection(1, -2, 3, -4); }); }},
      {"update_belt_pitch_print_head_length_correction_maxroll",
       [](P p, E e) {
         return none([&] { qvbidi_update_belt_pitch_print_head_length_correction_maxroll(p, 1, -2, 3, -4, e); });
       },
       [](B b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(1, -2, 3, -4); }); }},
      {"reset_belt_pitch_print_head_length_correction_maxroll",
       [](P p, E e) { return none([&] { qvbidi_reset_belt_pitch_print_head_length_correction_maxroll(p, e); }); },
       [](B b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(); }); }},
      {"emulate_pressing_push_button",
       [](P p, E e) { return none([&] { qvbidi_emulate_pressing_push_button(p, 2, e); }); },
       [](B b) { return none([&] { b.EmulatePressingPushButton(2); }); }},
      {"start_print", [](P p, E e) { return std::to_string(qvbidi_start_print(p, printData, sizeof printData, e)); },
       // The printer numbers the prints it starts.
       [](B b) { return std::to_string(b.StartPrint(printData, sizeof printData) - 1); }},
      {"adjust_platen_height",
       [](P p, E e) { return none([&] { qvbidi_adjust_platen_height(p, 2, QVBIDI_PLATEN_HEIGHT_TIMING_NOW, e); }); },
       [](B b) { return none([&] { b.AdjustPlatenHeight(2, QVBIDI_PLATEN_HEIGHT_TIMING_NOW); }); }},
      {"drive_platen_unit", [](P p, E e) { return none([&] { qvbidi_drive_platen_unit(p, 1, e); }); },
       [](B b) { return none([&] { b.DrivePlatenUnit(1); }); }},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting from a non-zero code and a text shows that a successful call clears both fields.
    qvbidi_error_tag error{1006, "earlier"};
    const std::string flat = row.flat(net.handle(), &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.what, nullptr);
    // The flat call's commands are collected before the facade runs, so the two logs stay apart.
    const Json flatCommands = net.takeCommands();
    std::string facade;
    try {
      facade = row.facade(net.bidi());
    } catch (const Error& e) {
      // The result stays empty, so the comparison below also fails and shows the row.
      ADD_FAILURE() << "facade failed with " << static_cast<int>(e.Code());
    }
    EXPECT_EQ(flat, facade);
    // The second takeCommands returns only the facade's jobs. The flat call must have sent exactly
    // one job.
    EXPECT_EQ(flatCommands, net.takeCommands());
    EXPECT_EQ(flatCommands.size(), 1u);
  }
}

TEST(FlatOnTheWire, RecordsReachThePrinterAsGiven) {
  FlatNet net(loopback(212));
  ASSERT_TRUE(net.running());
  qvbidi_error_tag error{};

  const qvbidi_ipv4_address_set_tag addresses{{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 1}};
  qvbidi_update_ipv4_address(net.handle(), addresses, &error);
  EXPECT_EQ(error.code, 0);
  const Json commands = net.takeCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].back()["payload"], "c0a8000affffff00c0a80001");

  // Refused records: nothing is sent.
  qvbidi_circulation_schedule_tag circulation{};
  // A count of 9 is refused with 1000, while the count of 8 used in the previous test is accepted.
  circulation.count = 9;
  qvbidi_update_circulation_schedule(net.handle(), circulation, &error);
  EXPECT_EQ(error.code, 1000);
  qvbidi_humidify_schedule_tag humidify{};
  // A humidify count of 8 is refused, while a count of 1 is accepted.
  humidify.count = 8;
  qvbidi_update_humidify_schedule(net.handle(), humidify, &error);
  EXPECT_EQ(error.code, 1000);
  static const uint8_t image[4] = {1, 2, 3, 4};
  // Each part differs in one field from the pattern {1, 0, 1, 4, image}.
  const qvbidi_firmware_tag badParts[] = {
      {1, 1, 1, 4, image}, {1, 0, 1, 0, image}, {1, 0, 1, 4, nullptr}, {0, 0, 1, 4, image}, {9, 0, 1, 4, image},
  };
  for (const qvbidi_firmware_tag& part : badParts) {
    // Clearing the record each time makes sure the code comes from this call.
    error = {};
    qvbidi_update_firmware(net.handle(), &part, 1, &error);
    EXPECT_EQ(error.code, 1000) << part.type << " " << int{part.reserved} << " " << part.size;
  }
  // None of the refused calls above sent a job, including the schedule updates.
  EXPECT_EQ(net.takeCommands().size(), 0u);
}

TEST(FlatOnTheWire, PrinterResultsAndEepromBlocks) {
  FlatNet net(loopback(213));
  ASSERT_TRUE(net.running());
  qvbidi_error_tag error{};

  const qvbidi_eeprom_block_list_tag list = qvbidi_list_eeprom_blocks(net.handle(), &error);
  EXPECT_EQ(error.code, 0);
  const std::vector<EepromBlockInfo> expected = net.bidi().ListEepromBlocks();
  ASSERT_EQ(list.count, expected.size());
  ASSERT_NE(list.items, nullptr);
  for (std::size_t i = 0; i < list.count; ++i) {
    // Each flat item is rebuilt as an EepromBlockInfo from its three values and compared in list
    // order with the facade's list.
    EXPECT_EQ((EepromBlockInfo{list.items[i].value1, list.items[i].value2, list.items[i].value3}), expected[i]);
  }
  // The list is freed through its items pointer with the matching release function.
  qvbidi_free_eeprom_block_info(list.items);

  ASSERT_FALSE(expected.empty());
  // The id of the first listed block is used, which is why the list must not be empty.
  const uint32_t id = expected[0].value1;
  qvbidi_eeprom_block_data_tag* block = qvbidi_load_eeprom_block_data(net.handle(), id, &error);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(error.code, 0);
  const EepromBlockData want = net.bidi().LoadEepromBlockData(id);
  EXPECT_EQ(block->field1, want.field1);
  EXPECT_EQ(block->field2, want.field2);
  ASSERT_EQ(block->size, want.size);
  // The loaded bytes must match the facade's for the full size checked above.
  EXPECT_EQ(std::memcmp(block->data, want.data, want.size), 0);
  // The load jobs are dropped, so the store comparison starts from an empty log.
  net.takeCommands();

  // The store sends field by field what the caller's record holds.
  static const uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
  const qvbidi_eeprom_block_data_tag toStore{7, 8, sizeof bytes, bytes};
  qvbidi_store_eeprom_block_data(net.handle(), &toStore, &error);
  EXPECT_EQ(error.code, 0);
  const Json flatStore = net.takeCommands();
  // The facade stores the same values (7, 8 and the three bytes), and its commands must match the
  // flat call's.
  net.bidi().StoreEepromBlockData(EepromBlockData(7, 8, bytes, sizeof bytes));
  EXPECT_EQ(flatStore, net.takeCommands());
  // The loaded block is freed only here, after its fields were compared above.
  qvbidi_free_eeprom_block_data(block);

  // A printer result comes back unchanged with no text.
  net.emulator().addFault({{"channel", "job"}, {"kind", "result"}, {"value", 3}});
  EXPECT_EQ(qvbidi_fetch_identifiers(net.handle(), &error), nullptr);
  EXPECT_EQ(error.code, 3);
  // A printer result passes through as the error code, with a null text and a null return.
  EXPECT_EQ(error.what, nullptr);
}

}  // namespace
}  // namespace QvBidi
