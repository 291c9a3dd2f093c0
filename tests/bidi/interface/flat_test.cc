// The flat interface without a printer: the null handle of every function,
// the release functions, opening, and the mapping from exceptions to codes
// through a printer whose connector fails as chosen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "bidi/interface/flat_printer.h"
#include "bidi/link/error.h"
#include "qvbidi.h"

namespace {

using QvBidi::Error;
using QvBidi::ErrorCode;

// A nonzero code with text, copied into records before calls so each check proves the call
// overwrote both fields.
const qvbidi_error_tag kEarlier{7, "earlier"};

// A handle whose every connector creation throws what thrower throws.
std::unique_ptr<qvbidi_printer_tag> failingPrinter(std::function<void()> thrower) {
  // The connector factory runs thrower on every connection attempt and reaches its null return
  // only if thrower does not throw. thrower is captured by value so it lives as long as the
  // printer. The handle is owned by unique_ptr and freed by it.
  return std::make_unique<qvbidi_printer_tag>(
      std::make_unique<QvBidi::SystemPrinter>([thrower]() -> std::unique_ptr<QvBidi::communications::Connector> {
        thrower();
        return nullptr;
      }));
}

bool nullRecordRead(qvbidi_error_tag* error) {
  // The null check comes before strcmp, since strcmp on a null pointer is undefined.
  return error->code == 1000 && error->what != nullptr && std::strcmp(error->what, "printer") == 0;
}

// Each function that takes a handle and a record, called with a null handle;
// true when it returned its failure value.
struct NullRow {
  const char* name;
  // Receives the record pointer, which the test passes both set and null.
  std::function<bool(qvbidi_error_tag*)> call;
};

// Releases whatever came back, so a non-null result does not leak, and reports whether it was
// null.
bool noText(char* text) {
  qvbidi_free_string(text);
  return text == nullptr;
}

// The same for byte buffers: a failure must be both empty and null.
bool noBytes(qvbidi_bytes_tag bytes) {
  qvbidi_free_bytes(bytes.data);
  return bytes.size == 0 && bytes.data == nullptr;
}

// Rows for functions returning void use the comma operator to yield true, so for them only the
// error record is judged. The other rows check for 0, false, null or an empty list.
const NullRow kNullRows[] = {
    {"get_ieee1284_device_id", [](auto* e) { return noText(qvbidi_get_ieee1284_device_id(nullptr, e)); }},
    {"get_connection_interface", [](auto* e) { return qvbidi_get_connection_interface(nullptr, e) == 0; }},
    {"fetch_printer_status", [](auto* e) { return noText(qvbidi_fetch_printer_status(nullptr, e)); }},
    {"fetch_firmware_version", [](auto* e) { return noText(qvbidi_fetch_firmware_version(nullptr, e)); }},
    {"fetch_firmware_version_for_qvr7",
     [](auto* e) { return noText(qvbidi_fetch_firmware_version_for_qvr7(nullptr, e)); }},
    {"fetch_identifiers", [](auto* e) { return noText(qvbidi_fetch_identifiers(nullptr, e)); }},
    {"fetch_ink_versions", [](auto* e) { return noText(qvbidi_fetch_ink_versions(nullptr, e)); }},
    {"fetch_local_time", [](auto* e) { return noText(qvbidi_fetch_local_time(nullptr, e)); }},
    {"fetch_circulation_schedule", [](auto* e) { return noText(qvbidi_fetch_circulation_schedule(nullptr, e)); }},
    {"fetch_humidify_schedule", [](auto* e) { return noText(qvbidi_fetch_humidify_schedule(nullptr, e)); }},
    {"fetch_ink_cartridge_status", [](auto* e) { return noText(qvbidi_fetch_ink_cartridge_status(nullptr, e)); }},
    {"fetch_polyester_printing_expiration_time",
     [](auto* e) { return noText(qvbidi_fetch_polyester_printing_expiration_time(nullptr, e)); }},
    {"fetch_serial_number", [](auto* e) { return noText(qvbidi_fetch_serial_number(nullptr, e)); }},
    {"fetch_hostname", [](auto* e) { return noText(qvbidi_fetch_hostname(nullptr, e)); }},
    {"fetch_ink_versions_raw",
     [](auto* e) {
       const qvbidi_bytes_tag b = qvbidi_fetch_ink_versions_raw(nullptr, e);
       return b.size == 0 && b.data == nullptr;
     }},
    {"is_maintenance_mode_acceptable", [](auto* e) { return !qvbidi_is_maintenance_mode_acceptable(nullptr, e); }},
    {"fetch_ip_address_configuration", [](auto* e) { return qvbidi_fetch_ip_address_configuration(nullptr, e) == 0; }},
    {"fetch_humidify_extension", [](auto* e) { return qvbidi_fetch_humidify_extension(nullptr, e) == 0; }},
    {"start_print",
     [](auto* e) {
       // A real one-byte buffer, so the handle is the only null argument; null data is checked in
       // NullTextsAreRefusedWithTheirNames.
       const uint8_t data[1] = {0};
       return qvbidi_start_print(nullptr, data, 1, e) == 0;
     }},
    {"list_eeprom_blocks",
     [](auto* e) {
       const qvbidi_eeprom_block_list_tag l = qvbidi_list_eeprom_blocks(nullptr, e);
       return l.count == 0 && l.items == nullptr;
     }},
    {"load_eeprom_block_data", [](auto* e) { return qvbidi_load_eeprom_block_data(nullptr, 1, e) == nullptr; }},
    {"store_eeprom_block_data",
     [](auto* e) {
       const qvbidi_eeprom_block_data_tag block{1, 2, 0, nullptr};
       qvbidi_store_eeprom_block_data(nullptr, &block, e);
       return true;
     }},
    {"update_firmware", [](auto* e) { return qvbidi_update_firmware(nullptr, nullptr, 0, e), true; }},
    {"update_ip_address_configuration",
     [](auto* e) { return qvbidi_update_ip_address_configuration(nullptr, 0, e), true; }},
    {"update_ipv4_address", [](auto* e) { return qvbidi_update_ipv4_address(nullptr, {}, e), true; }},
    {"update_hostname", [](auto* e) { return qvbidi_update_hostname(nullptr, "h", e), true; }},
    {"update_print_head_serial_number",
     [](auto* e) { return qvbidi_update_print_head_serial_number(nullptr, 0, "s", e), true; }},
    {"update_print_head_serial_number_with_index",
     [](auto* e) { return qvbidi_update_print_head_serial_number_with_index(nullptr, 0, 0, "s", e), true; }},
    {"update_v_rating", [](auto* e) { return qvbidi_update_v_rating(nullptr, 0, 1, e), true; }},
    {"update_v_rating_with_index",
     [](auto* e) { return qvbidi_update_v_rating_with_index(nullptr, 0, 0, 1, e), true; }},
    {"update_v_rating_adjustment",
     [](auto* e) { return qvbidi_update_v_rating_adjustment(nullptr, 0, 1, 2, e), true; }},
    {"reset_v_rating_adjustment", [](auto* e) { return qvbidi_reset_v_rating_adjustment(nullptr, 0, e), true; }},
    {"update_color_firing_adjustment",
     [](auto* e) { return qvbidi_update_color_firing_adjustment(nullptr, 0, 1, 2, 3, 4, e), true; }},
    {"reset_color_firing_adjustment",
     [](auto* e) { return qvbidi_reset_color_firing_adjustment(nullptr, 0, e), true; }},
    {"update_white_firing_adjustment",
     [](auto* e) { return qvbidi_update_white_firing_adjustment(nullptr, 0, 1, 2, 3, 4, e), true; }},
    {"reset_white_firing_adjustment",
     [](auto* e) { return qvbidi_reset_white_firing_adjustment(nullptr, 0, e), true; }},
    {"update_color_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_update_color_firing_adjustment_with_index(nullptr, 0, 0, 1, 2, 3, 4, e), true; }},
    {"reset_color_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_reset_color_firing_adjustment_with_index(nullptr, 0, 0, e), true; }},
    {"update_white_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_update_white_firing_adjustment_with_index(nullptr, 0, 0, 1, 2, 3, 4, e), true; }},
    {"reset_white_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_reset_white_firing_adjustment_with_index(nullptr, 0, 0, e), true; }},
    {"update_special_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_update_special_firing_adjustment_with_index(nullptr, 0, 0, 1, 2, 3, 4, e), true; }},
    {"reset_special_firing_adjustment_with_index",
     [](auto* e) { return qvbidi_reset_special_firing_adjustment_with_index(nullptr, 0, 0, e), true; }},
    {"update_white_color_alignment",
     [](auto* e) { return qvbidi_update_white_color_alignment(nullptr, 0, 1, 2, e), true; }},
    {"reset_white_color_alignment", [](auto* e) { return qvbidi_reset_white_color_alignment(nullptr, 0, e), true; }},
    {"update_white_special_alignment",
     [](auto* e) { return qvbidi_update_white_special_alignment(nullptr, 0, 1, 2, e), true; }},
    {"reset_white_special_alignment",
     [](auto* e) { return qvbidi_reset_white_special_alignment(nullptr, 0, e), true; }},
    {"update_color_heads_alignment",
     [](auto* e) { return qvbidi_update_color_heads_alignment(nullptr, 0, 1, e), true; }},
    {"update_white_heads_alignment",
     [](auto* e) { return qvbidi_update_white_heads_alignment(nullptr, 0, 1, e), true; }},
    {"update_special_heads_alignment",
     [](auto* e) { return qvbidi_update_special_heads_alignment(nullptr, 0, 1, e), true; }},
    {"reset_color_heads_alignment", [](auto* e) { return qvbidi_reset_color_heads_alignment(nullptr, 0, e), true; }},
    {"reset_white_heads_alignment", [](auto* e) { return qvbidi_reset_white_heads_alignment(nullptr, 0, e), true; }},
    {"reset_special_heads_alignment",
     [](auto* e) { return qvbidi_reset_special_heads_alignment(nullptr, 0, e), true; }},
    {"execute_carriage_speed_adjustment",
     [](auto* e) { return qvbidi_execute_carriage_speed_adjustment(nullptr, true, e), true; }},
    {"update_carriage_round_trip_misalignment_correction",
     [](auto* e) { return qvbidi_update_carriage_round_trip_misalignment_correction(nullptr, 1, 2, e), true; }},
    {"reset_carriage_round_trip_misalignment_correction",
     [](auto* e) { return qvbidi_reset_carriage_round_trip_misalignment_correction(nullptr, e), true; }},
    {"update_belt_pitch_print_head_length_correction",
     [](auto* e) { return qvbidi_update_belt_pitch_print_head_length_correction(nullptr, 1, 2, 3, 4, e), true; }},
    {"update_belt_pitch_print_head_length_correction_maxroll",
     [](auto* e) {
       return qvbidi_update_belt_pitch_print_head_length_correction_maxroll(nullptr, 1, 2, 3, 4, e), true;
     }},
    {"reset_belt_pitch_print_head_length_correction_maxroll",
     [](auto* e) { return qvbidi_reset_belt_pitch_print_head_length_correction_maxroll(nullptr, e), true; }},
    {"update_local_time", [](auto* e) { return qvbidi_update_local_time(nullptr, 0, e), true; }},
    {"update_polyester_printing_expiration_time",
     [](auto* e) { return qvbidi_update_polyester_printing_expiration_time(nullptr, 0, 0, e), true; }},
    {"update_circulation_schedule", [](auto* e) { return qvbidi_update_circulation_schedule(nullptr, {}, e), true; }},
    {"update_humidify_schedule", [](auto* e) { return qvbidi_update_humidify_schedule(nullptr, {}, e), true; }},
    {"update_humidify_extension", [](auto* e) { return qvbidi_update_humidify_extension(nullptr, 1, e), true; }},
    {"emulate_pressing_push_button", [](auto* e) { return qvbidi_emulate_pressing_push_button(nullptr, 1, e), true; }},
    {"adjust_platen_height", [](auto* e) { return qvbidi_adjust_platen_height(nullptr, 1, 1, e), true; }},
    {"drive_platen_unit", [](auto* e) { return qvbidi_drive_platen_unit(nullptr, 1, e), true; }},
    {"fetch_log", [](auto* e) { return qvbidi_fetch_log(nullptr, nullptr, nullptr, e), true; }},
    {"fetch_parts_log", [](auto* e) { return noText(qvbidi_fetch_parts_log(nullptr, 0, 0, nullptr, nullptr, e)); }},
    {"fetch_parts_log_qvr7",
     [](auto* e) { return noText(qvbidi_fetch_parts_log_qvr7(nullptr, 0, 0, nullptr, nullptr, e)); }},
    {"fetch_status", [](auto* e) { return noText(qvbidi_fetch_status(nullptr, e)); }},
    {"get_device_info", [](auto* e) { return noText(qvbidi_get_device_info(nullptr, e)); }},
    {"fetch_realtime_status", [](auto* e) { return noText(qvbidi_fetch_realtime_status(nullptr, e)); }},
    {"fetch_realtime_status_raw", [](auto* e) { return noBytes(qvbidi_fetch_realtime_status_raw(nullptr, e)); }},
    {"fetch_realtime_status_ex", [](auto* e) { return noText(qvbidi_fetch_realtime_status_ex(nullptr, e)); }},
    {"fetch_realtime_status_ex_raw", [](auto* e) { return noBytes(qvbidi_fetch_realtime_status_ex_raw(nullptr, e)); }},
    {"fetch_realtime_status_qvr7", [](auto* e) { return noText(qvbidi_fetch_realtime_status_qvr7(nullptr, e)); }},
    {"fetch_realtime_status_qvr7_raw",
     [](auto* e) { return noBytes(qvbidi_fetch_realtime_status_qvr7_raw(nullptr, e)); }},
    {"fetch_realtime_status_qvr7sp", [](auto* e) { return noText(qvbidi_fetch_realtime_status_qvr7sp(nullptr, e)); }},
    {"fetch_realtime_status_qvr7sp_raw",
     [](auto* e) { return noBytes(qvbidi_fetch_realtime_status_qvr7sp_raw(nullptr, e)); }},
    {"fetch_realtime_status_qvr7sp_enhance",
     [](auto* e) { return noText(qvbidi_fetch_realtime_status_qvr7sp_enhance(nullptr, e)); }},
    {"fetch_realtime_status_qvr7sp_enhance_raw",
     [](auto* e) { return noBytes(qvbidi_fetch_realtime_status_qvr7sp_enhance_raw(nullptr, e)); }},
    {"fetch_live_status", [](auto* e) { return noText(qvbidi_fetch_live_status(nullptr, e)); }},
    {"fetch_live_status_raw", [](auto* e) { return noBytes(qvbidi_fetch_live_status_raw(nullptr, e)); }},
    {"fetch_live_status_qvr7", [](auto* e) { return noText(qvbidi_fetch_live_status_qvr7(nullptr, e)); }},
    {"fetch_live_status_qvr7_raw", [](auto* e) { return noBytes(qvbidi_fetch_live_status_qvr7_raw(nullptr, e)); }},
    {"fetch_live_status_qvr7sp", [](auto* e) { return noText(qvbidi_fetch_live_status_qvr7sp(nullptr, e)); }},
    {"fetch_live_status_qvr7sp_raw", [](auto* e) { return noBytes(qvbidi_fetch_live_status_qvr7sp_raw(nullptr, e)); }},
};

TEST(FlatInterface, NullHandleGivesFailureValueAndPrinterText) {
  // Every operation but the stub, the two handle-level queries and the
  // status functions.
  EXPECT_EQ(std::size(kNullRows), 68u - 1u + 2u + 18u);
  for (const NullRow& row : kNullRows) {
    SCOPED_TRACE(row.name);
    // Pre-filled with kEarlier; the call must replace it with code 1000 and the text "printer".
    qvbidi_error_tag error = kEarlier;
    EXPECT_TRUE(row.call(&error));
    EXPECT_TRUE(nullRecordRead(&error)) << error.code;
    // A null record must still give the failure value without being written to.
    EXPECT_TRUE(row.call(nullptr));
  }
}

// Each release function and close must accept null; the test passes if none of them crashes.
TEST(FlatInterface, ReleaseFunctionsAndCloseAcceptNull) {
  qvbidi_free_string(nullptr);
  qvbidi_free_bytes(nullptr);
  qvbidi_free_eeprom_block_info(nullptr);
  qvbidi_free_eeprom_block_data(nullptr);
  qvbidi_close_printer(nullptr);
}

TEST(FlatInterface, OpenChecksOnlyTheName) {
  qvbidi_error_tag error = kEarlier;
  // Both open functions check only that the name is non-null and report the parameter name; a null
  // record is also accepted.
  EXPECT_EQ(qvbidi_open_printer(nullptr, &error), nullptr);
  EXPECT_EQ(error.code, 1000);
  EXPECT_STREQ(error.what, "printer_name");
  error = kEarlier;
  EXPECT_EQ(qvbidi_open_network_printer(nullptr, &error), nullptr);
  EXPECT_STREQ(error.what, "printer_name");
  EXPECT_EQ(qvbidi_open_network_printer(nullptr, nullptr), nullptr);

  // An address nobody answers at still opens; nothing is sent.
  error = kEarlier;
  // Opening by address succeeds with nobody answering, since nothing is sent.
  qvbidi_printer_tag* printer = qvbidi_open_network_printer("127.0.0.211", &error);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.what, nullptr);
  // A handle opened by network address reports interface 2 without contacting the printer.
  EXPECT_EQ(qvbidi_get_connection_interface(printer, &error), 2);
  EXPECT_EQ(error.code, 0);
  qvbidi_close_printer(printer);
}

TEST(FlatInterface, IpAddressStubIgnoresTheHandle) {
  qvbidi_error_tag error{0, nullptr};
  // This function does not check the handle: even with null it gives -1 with "not implemented",
  // not 1000 with "printer". It returns a set that compares bytewise equal to a value-initialized
  // one.
  const qvbidi_ipv4_address_set_tag set = qvbidi_fetch_ipv4_address(nullptr, &error);
  EXPECT_EQ(error.code, -1);
  EXPECT_STREQ(error.what, "not implemented");
  const qvbidi_ipv4_address_set_tag zero{};
  EXPECT_EQ(std::memcmp(&set, &zero, sizeof set), 0);
  qvbidi_fetch_ipv4_address(nullptr, nullptr);
}

TEST(FlatInterface, ExceptionsMapToCodes) {
  struct Row {
    const char* name;
    std::function<void()> thrower;
    int32_t code;
    const char* what;
  };
  // Expected mapping: bad_alloc gives 1007, and a library Error keeps its code 1003 and message. A
  // response-code error gives that code, 3. system_error gives 1010, a busy USB port 1009 and a
  // time-out 1005. Any other exception, standard or not, gives -1 with a fixed text.
  const Row rows[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, 1007, nullptr},
      {"library error", [] { throw Error(ErrorCode::PrinterNotConnected, "gone"); }, 1003, "gone"},
      {"printer result", [] { throw Error::FromResponseCode(3); }, 3, nullptr},
      {"system_error", [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, 1010, nullptr},
      {"busy USB port", [] { throw QvBidi::communications::UsbPortBusyException(); }, 1009, nullptr},
      {"time-out", [] { throw QvBidi::communications::TimeoutException(); }, 1005, nullptr},
      {"standard exception", [] { throw std::out_of_range("x"); }, -1, "Unexpected exception was thrown"},
      {"anything", [] { throw 5; }, -1, "Unexpected exception was thrown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh printer for each row, so no state carries over between exception kinds.
    auto printer = failingPrinter(row.thrower);
    qvbidi_error_tag error = kEarlier;
    EXPECT_EQ(qvbidi_fetch_identifiers(printer.get(), &error), nullptr);
    EXPECT_EQ(error.code, row.code);
    if (row.what == nullptr) {
      EXPECT_EQ(error.what, nullptr);
    } else {
      EXPECT_STREQ(error.what, row.what);
    }
    // Even with a null record, the failure value of this query is false.
    EXPECT_FALSE(qvbidi_is_maintenance_mode_acceptable(printer.get(), nullptr));
    // get_connection_interface also reaches connector creation here and must fail the same way,
    // returning 0.
    EXPECT_EQ(qvbidi_get_connection_interface(printer.get(), &error), 0);
    EXPECT_EQ(error.code, row.code);
  }
}

TEST(FlatInterface, NullTextsAreRefusedWithTheirNames) {
  int made = 0;
  // made counts connector creations. Throwing logic_error would show up as code -1 if a connector
  // were attempted.
  auto printer = failingPrinter([&made] {
    ++made;
    throw std::logic_error("no connector expected");
  });
  qvbidi_error_tag error = kEarlier;
  // The record is not reset between calls; after the first call only the reported parameter name
  // is checked.
  qvbidi_update_hostname(printer.get(), nullptr, &error);
  EXPECT_EQ(error.code, 1000);
  EXPECT_STREQ(error.what, "name");
  qvbidi_update_print_head_serial_number(printer.get(), 0, nullptr, &error);
  EXPECT_STREQ(error.what, "serial");
  qvbidi_update_print_head_serial_number_with_index(printer.get(), 0, 1, nullptr, &error);
  EXPECT_STREQ(error.what, "serial");
  // start_print refuses null data even with a nonzero size and returns 0.
  EXPECT_EQ(qvbidi_start_print(printer.get(), nullptr, 4, &error), 0u);
  EXPECT_STREQ(error.what, "data");
  // Zero creations proves every argument check runs before any connection attempt.
  EXPECT_EQ(made, 0);
}

}  // namespace
