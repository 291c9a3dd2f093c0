// The exported qvbidi_ functions: handle, release functions and the
// operations of the job-protocol facade, each one facade call in the guard.
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bidi/interface/flat_printer.h"

namespace QvBidi::flat {

// Turns the exception being handled into an error record. The bare throw rethrows it, so this must
// only be called from inside a catch handler; with no current exception, throw; calls
// std::terminate. Handlers are tried in order and the first match wins, so a type derived from one
// listed earlier gets the earlier one's code.
void recordCurrentException(qvbidi_error_tag* error) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    // Allocation failure is reported by code alone, with a null message.
    setError(error, static_cast<int32_t>(ErrorCode::OutOfMemory), nullptr);
  } catch (const Error& e) {
    // Library errors keep their own code and message, so the caller sees what the facade reported.
    setError(error, static_cast<int32_t>(e.Code()), e.Message());
  } catch (const std::system_error&) {
    // std::system_error carries a code of its own, but only the generic SystemError code is passed
    // on; the system's number is dropped.
    setError(error, static_cast<int32_t>(ErrorCode::SystemError), nullptr);
  } catch (const communications::UsbPortBusyException&) {
    // The busy or silent printer has codes of its own, the ones the job
    // client gives for the same conditions.
    setError(error, static_cast<int32_t>(ErrorCode::UsbPortBusy), nullptr);
  } catch (const communications::TimeoutException&) {
    // A timeout is reported by code alone, like the busy port above.
    setError(error, static_cast<int32_t>(ErrorCode::Timeout), nullptr);
  } catch (...) {
    // Any other type, including ones not derived from std::exception, becomes Unknown with a fixed
    // message, so every exception gets some code.
    setError(error, static_cast<int32_t>(ErrorCode::Unknown), "Unexpected exception was thrown");
  }
}

// Copies a string into a NUL-terminated new[] buffer for C callers, which release it with
// qvbidi_free_string.
char* copyText(const std::string& text) {
  // strnlen stops at the first embedded NUL, so the copy ends there. For example, "ab\0cd" with
  // size 5 gives length 2, and the caller gets "ab". Bounding the scan by size keeps it inside the
  // string's data.
  const std::size_t length = ::strnlen(text.data(), text.size());
  // One extra byte holds the terminator, so an empty string yields a one-byte buffer holding only
  // '\0' and never nullptr.
  char* copy = new char[length + 1];
  std::memcpy(copy, text.data(), length);
  copy[length] = '\0';
  return copy;
}

// Copies a byte vector into a new[] buffer paired with its length; qvbidi_free_bytes releases the
// buffer.
qvbidi_bytes_tag copyBytes(const std::vector<uint8_t>& bytes) {
  // For an empty vector this is new uint8_t[0], which still returns a distinct non-null pointer
  // that must be freed. A successful empty result is therefore {0, non-null}, while the guarded
  // fallback is {0, nullptr}.
  uint8_t* data = new uint8_t[bytes.size()];
  // The copy is skipped when the vector is empty because data() of an empty vector may be null,
  // and memcpy with a null pointer is undefined even for zero bytes.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return {bytes.size(), data};
}

// Converts a C time_t into the facade's time point. from_time_t gives a system_clock point, and
// time_point_cast brings it to microsecond ticks, so t = 60 becomes 60,000,000 microseconds past
// the clock's epoch.
SystemTimePoint timePoint(time_t t) {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::from_time_t(t));
}

// Adapts a C callback and its user pointer to the facade's LogCallback.
Bidi::LogCallback wrapCallback(qvbidi_data_callback_t callback, void* user) {
  // A null callback becomes one that returns true for every call, so the facade can call it
  // without checking.
  if (callback == nullptr) return [](const uint8_t*, std::size_t) { return true; };
  // The lambda hands user back unchanged as the first argument and returns the callback's bool
  // result to the facade as it is.
  return [callback, user](const uint8_t* data, std::size_t size) { return callback(user, data, size); };
}

namespace {

// A null text is refused with the argument's name before anything is sent.
std::string_view textArgument(const char* text, const char* name) {
  // The check runs inside the operation lambdas, so the thrown InvalidArgument is reported through
  // the guard like any facade error. The view points into the caller's buffer rather than copying
  // it, so it is usable only while the exported call is running.
  if (text == nullptr) throw Error::InvalidArgument(name);
  return std::string_view(text);
}

// These casts do no range check: any uint8_t value reaches the facade unchanged, whether or not
// the enum names it.
commands::Resolution resolutionOf(uint8_t value) {
  return static_cast<commands::Resolution>(value);
}
commands::PrintHead headOf(uint8_t value) {
  return static_cast<commands::PrintHead>(value);
}
commands::PrintHeadIndex indexOf(uint8_t value) {
  return static_cast<commands::PrintHeadIndex>(value);
}

// Runs a no-argument Bidi member in the guard and returns a new[] copy of its text, with nullptr
// as the fallback. Because it is noexcept, nothing may escape toward the C caller.
template <typename Operation>
char* textResult(qvbidi_printer_tag* printer, qvbidi_error_tag* error, Operation operation) noexcept {
  return guarded<char*>(printer, error, nullptr,
                        [&](qvbidi_printer_tag& p) { return copyText((p.bidi().*operation)()); });
}

// Shared body of the two open functions; make is the factory that turns the name into a Printer.
qvbidi_printer_tag* openWith(const char* name, qvbidi_error_tag* error,
                             std::unique_ptr<Printer> (*make)(std::string_view)) noexcept {
  // A null name is refused before any factory runs, with code InvalidArgument and the parameter's
  // name as message.
  if (name == nullptr) {
    setError(error, static_cast<int32_t>(ErrorCode::InvalidArgument), "printer_name");
    return nullptr;
  }
  // The error record is cleared to code 0 first, so a success leaves no error from an earlier
  // call.
  setError(error, 0, nullptr);
  try {
    // The handle takes ownership of the Printer's unique_ptr and keeps it until
    // qvbidi_close_printer.
    return new qvbidi_printer_tag(make(name));
  } catch (...) {
    // Factory failures are turned into codes here, and the caller gets nullptr with the error
    // filled in.
    recordCurrentException(error);
    return nullptr;
  }
}

// A loaded EEPROM block is one allocation: the record, then its bytes.
qvbidi_eeprom_block_data_tag* newOwnedBlock(const EepromBlockData& block) {
  // For example, a record of S bytes and a 16-byte block allocate S + 16 bytes, with the record at
  // offset 0 and the data from offset S.
  std::byte* storage = new std::byte[sizeof(qvbidi_eeprom_block_data_tag) + block.size];
  // The data pointer aims just past the record. With size 0 it is the end of the allocation, and
  // nothing is written through it.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(storage + sizeof(qvbidi_eeprom_block_data_tag));
  if (block.size != 0) std::memcpy(bytes, block.data, block.size);
  // Placement new builds the record at the start of the storage, which is why
  // qvbidi_free_eeprom_block_data can delete[] that same address as std::byte.
  return new (storage) qvbidi_eeprom_block_data_tag{block.field1, block.field2, block.size, bytes};
}

}  // namespace
}  // namespace QvBidi::flat

using namespace QvBidi;
using namespace QvBidi::flat;

extern "C" {

// ---- Handle and release functions ----

qvbidi_printer_tag* qvbidi_open_printer(const char* printer_name, qvbidi_error_tag* error) {
  // Both open functions share openWith and differ only in the factory; this one resolves the name
  // through SystemPrinter::FromName.
  return openWith(printer_name, error, &SystemPrinter::FromName);
}

// This one passes the name to SystemPrinter::FromNetworkAddress instead.
qvbidi_printer_tag* qvbidi_open_network_printer(const char* printer_name, qvbidi_error_tag* error) {
  return openWith(printer_name, error, &SystemPrinter::FromNetworkAddress);
}

// Deleting the handle destroys the Printer it owns. A null handle is a no-op, and the handle must
// not be used afterwards.
void qvbidi_close_printer(qvbidi_printer_tag* printer) {
  delete printer;
}

// Each call creates a connector through the handle's printer rather than using the bidi or status
// facades.
char* qvbidi_get_ieee1284_device_id(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr, [](qvbidi_printer_tag& p) {
    // The device id text is copied with copyText, so the caller frees it with qvbidi_free_string.
    return copyText(p.printer->CreateConnector()->GetIEEE1284DeviceID());
  });
}

// On success this returns only 1 or 2, so the fallback 0 can only mean failure.
int qvbidi_get_connection_interface(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, 0, [](qvbidi_printer_tag& p) {
    // The connector's interface 0 is reported as 1 and 1 as 2, which keeps 0 free for the
    // fallback.
    switch (p.printer->CreateConnector()->Interface()) {
      case 0:
        return 1;
      case 1:
        return 2;
      default:
        // Any other interface value throws, so the guard reports UnsupportedPrinter with "Unknown
        // interface" and the call returns 0.
        throw Error::UnsupportedPrinter("Unknown interface");
    }
  });
}

// Matches copyText's new char[]; a null pointer is a no-op.
void qvbidi_free_string(char* text) {
  delete[] text;
}

// Releases buffers from copyBytes, including the non-null buffer of an empty result.
void qvbidi_free_bytes(uint8_t* data) {
  delete[] data;
}

// Releases the array from qvbidi_list_eeprom_blocks, including when its count is 0.
void qvbidi_free_eeprom_block_info(qvbidi_eeprom_block_info_tag* items) {
  delete[] items;
}

void qvbidi_free_eeprom_block_data(qvbidi_eeprom_block_data_tag* block) {
  // Only records of qvbidi_load_eeprom_block_data come here: the record
  // starts the allocation that holds its bytes.
  delete[] reinterpret_cast<std::byte*>(block);
}

// ---- Texts ----

char* qvbidi_fetch_printer_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  // The text fetches below all go through textResult and differ only in the Bidi member they name.
  return textResult(printer, error, &Bidi::FetchPrinterStatus);
}
char* qvbidi_fetch_firmware_version(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchFirmwareVersion);
}
char* qvbidi_fetch_firmware_version_for_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchFirmwareVersionForQvr7);
}
char* qvbidi_fetch_identifiers(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchIdentifiers);
}
char* qvbidi_fetch_ink_versions(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchInkVersions);
}
char* qvbidi_fetch_local_time(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchLocalTime);
}
char* qvbidi_fetch_circulation_schedule(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchCirculationSchedule);
}
char* qvbidi_fetch_humidify_schedule(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchHumidifySchedule);
}
char* qvbidi_fetch_ink_cartridge_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchInkCartridgeStatus);
}
char* qvbidi_fetch_polyester_printing_expiration_time(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchPolyesterPrintingExpirationTime);
}
char* qvbidi_fetch_serial_number(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchSerialNumber);
}
char* qvbidi_fetch_hostname(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return textResult(printer, error, &Bidi::FetchHostName);
}

// Byte counterpart of qvbidi_fetch_ink_versions; the caller frees the data with qvbidi_free_bytes.
qvbidi_bytes_tag qvbidi_fetch_ink_versions_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.bidi().FetchInkVersionsRaw()); });
}

// ---- Values ----

bool qvbidi_is_maintenance_mode_acceptable(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  // Runs the facade's maintenance-mode command. true means ExecuteMaintenanceMode returned without
  // throwing, and false is the fallback.
  return guarded(printer, error, false, [](qvbidi_printer_tag& p) {
    // The command is sent on every call; nothing here queries the printer first.
    p.bidi().ExecuteMaintenanceMode();
    return true;
  });
}

// A zero-initialised value is the fallback for this fetch and for the humidify extension below.
qvbidi_ip_address_configuration_t qvbidi_fetch_ip_address_configuration(qvbidi_printer_tag* printer,
                                                                        qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_ip_address_configuration_t{0},
                 [](qvbidi_printer_tag& p) { return p.bidi().FetchIpAddressConfiguration(); });
}

qvbidi_humidify_extension_t qvbidi_fetch_humidify_extension(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_humidify_extension_t{0},
                 [](qvbidi_printer_tag& p) { return p.bidi().FetchHumidifyExtension(); });
}

// Returns the facade's StartPrint result, with 0 as fallback.
uint32_t qvbidi_start_print(qvbidi_printer_tag* printer, const uint8_t* data, size_t size, qvbidi_error_tag* error) {
  return guarded(printer, error, uint32_t{0}, [&](qvbidi_printer_tag& p) {
    // Only a null data pointer is refused. size is passed on unchecked, so size 0 with a non-null
    // pointer reaches StartPrint.
    if (data == nullptr) throw Error::InvalidArgument("data");
    return p.bidi().StartPrint(data, size);
  });
}

qvbidi_ipv4_address_set_tag qvbidi_fetch_ipv4_address(qvbidi_printer_tag*, qvbidi_error_tag* error) {
  setError(error, static_cast<int32_t>(ErrorCode::Unknown), "not implemented");
  return qvbidi_ipv4_address_set_tag{};
}

// ---- EEPROM blocks ----

qvbidi_eeprom_block_list_tag qvbidi_list_eeprom_blocks(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  // Copies the facade's block list into a new[] array of C records paired with its count; the
  // caller frees it with qvbidi_free_eeprom_block_info.
  return guarded(printer, error, qvbidi_eeprom_block_list_tag{0, nullptr}, [](qvbidi_printer_tag& p) {
    const std::vector<EepromBlockInfo> blocks = p.bidi().ListEepromBlocks();
    // For an empty list this is a zero-length array with a non-null pointer and a count of 0.
    auto* items = new qvbidi_eeprom_block_info_tag[blocks.size()];
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // value1, value2 and value3 fill the C record's fields in that order.
      items[i] = {blocks[i].value1, blocks[i].value2, blocks[i].value3};
    }
    return qvbidi_eeprom_block_list_tag{blocks.size(), items};
  });
}

// The record and its bytes come from newOwnedBlock as one allocation, so only
// qvbidi_free_eeprom_block_data may release it.
qvbidi_eeprom_block_data_tag* qvbidi_load_eeprom_block_data(qvbidi_printer_tag* printer, uint32_t block_id,
                                                            qvbidi_error_tag* error) {
  return guarded<qvbidi_eeprom_block_data_tag*>(printer, error, nullptr, [&](qvbidi_printer_tag& p) {
    // block_id goes to the facade unchecked.
    return newOwnedBlock(p.bidi().LoadEepromBlockData(block_id));
  });
}

void qvbidi_store_eeprom_block_data(qvbidi_printer_tag* printer, const qvbidi_eeprom_block_data_tag* block,
                                    qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // A null block is refused inside the guard, before the facade is called.
    if (block == nullptr) throw Error::InvalidArgument("block");
    // The C record lists size before data, while EepromBlockData takes data and then size, so the
    // arguments are reordered. The data still refers to the caller's memory.
    p.bidi().StoreEepromBlockData(EepromBlockData(block->field1, block->field2, block->data, block->size));
  });
}

// ---- Settings and adjustments ----

void qvbidi_update_firmware(qvbidi_printer_tag* printer, const qvbidi_firmware_tag* parts, size_t count,
                            qvbidi_error_tag* error) {
  // parts and count go to the facade as given; nothing here checks them.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateFirmware(parts, count); });
}

void qvbidi_update_ip_address_configuration(qvbidi_printer_tag* printer, qvbidi_ip_address_configuration_t method,
                                            qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateIpAddressConfiguration(method); });
}

void qvbidi_update_ipv4_address(qvbidi_printer_tag* printer, qvbidi_ipv4_address_set_tag addresses,
                                qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateIpv4Address(addresses); });
}

void qvbidi_update_hostname(qvbidi_printer_tag* printer, const char* name, qvbidi_error_tag* error) {
  // textArgument runs inside the lambda, so a null name becomes InvalidArgument with the message
  // "name" through the guard.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateHostName(textArgument(name, "name")); });
}

void qvbidi_update_print_head_serial_number(qvbidi_printer_tag* printer, qvbidi_print_head_t head, const char* serial,
                                            qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // This variant takes the head as qvbidi_print_head_t and passes it directly; the _with_index
    // variant takes a raw byte and casts it with headOf.
    p.bidi().UpdatePrintHeadSeialNumber(head, textArgument(serial, "serial"));
  });
}

void qvbidi_update_print_head_serial_number_with_index(qvbidi_printer_tag* printer, uint8_t head, uint8_t index,
                                                       const char* serial, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // head and index are cast without range checks, and the serial text is viewed, not copied.
    p.bidi().UpdatePrintHeadSeialNumberWithIndex(headOf(head), indexOf(index), textArgument(serial, "serial"));
  });
}

void qvbidi_update_v_rating(qvbidi_printer_tag* printer, qvbidi_print_head_t head, uint32_t value,
                            qvbidi_error_tag* error) {
  // value goes to the facade unchanged, as a full 32-bit number.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateVRating(head, value); });
}

void qvbidi_update_v_rating_with_index(qvbidi_printer_tag* printer, uint8_t head, uint8_t index, uint32_t value,
                                       qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateVRatingWithIndex(headOf(head), indexOf(index), value); });
}

// The head byte is cast with headOf, and the two offsets pass through unchanged as signed bytes.
void qvbidi_update_v_rating_adjustment(qvbidi_printer_tag* printer, uint8_t head, int8_t a, int8_t b,
                                       qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateVRatingAdjustment(headOf(head), a, b); });
}

void qvbidi_reset_v_rating_adjustment(qvbidi_printer_tag* printer, uint8_t head, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().ResetVRatingAdjustment(headOf(head)); });
}

void qvbidi_update_color_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t a, int8_t b,
                                           int8_t c, int8_t d, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // The resolution byte is cast with resolutionOf, and the four signed offsets pass through in
    // order.
    p.bidi().UpdateColorFiringAdjustment(resolutionOf(resolution), a, b, c, d);
  });
}

void qvbidi_reset_color_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetColorFiringAdjustment(resolutionOf(resolution)); });
}

void qvbidi_update_white_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t a, int8_t b,
                                           int8_t c, int8_t d, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().UpdateWhiteFiringAdjustment(resolutionOf(resolution), a, b, c, d);
  });
}

void qvbidi_reset_white_firing_adjustment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetWhiteFiringAdjustment(resolutionOf(resolution)); });
}

// The six with index take (index, resolution); the facade wants resolution
// first.
void qvbidi_update_color_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                      int8_t a, int8_t b, int8_t c, int8_t d, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // index arrives first but is passed second, after the resolution.
    p.bidi().UpdateColorFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index), a, b, c, d);
  });
}

void qvbidi_reset_color_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                     qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().ResetColorFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index));
  });
}

void qvbidi_update_white_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                      int8_t a, int8_t b, int8_t c, int8_t d, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().UpdateWhiteFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index), a, b, c, d);
  });
}

void qvbidi_reset_white_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                     qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().ResetWhiteFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index));
  });
}

void qvbidi_update_special_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                        int8_t a, int8_t b, int8_t c, int8_t d,
                                                        qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().UpdateSpecialFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index), a, b, c, d);
  });
}

void qvbidi_reset_special_firing_adjustment_with_index(qvbidi_printer_tag* printer, uint8_t index, uint8_t resolution,
                                                       qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    p.bidi().ResetSpecialFiringAdjustmentWithIndex(resolutionOf(resolution), indexOf(index));
  });
}

void qvbidi_update_white_color_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t x, int8_t y,
                                         qvbidi_error_tag* error) {
  // The x and y offsets pass through unchanged as signed bytes.
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateWhiteColorAlignment(resolutionOf(resolution), x, y); });
}

void qvbidi_reset_white_color_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetWhiteColorAlignment(resolutionOf(resolution)); });
}

void qvbidi_update_white_special_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t x, int8_t y,
                                           qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateWhiteSpecialAlignment(resolutionOf(resolution), x, y); });
}

void qvbidi_reset_white_special_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetWhiteSpecialAlignment(resolutionOf(resolution)); });
}

void qvbidi_update_color_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                         qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateColorHeadsAlignment(resolutionOf(resolution), value); });
}

void qvbidi_update_white_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                         qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateWhiteHeadsAlignment(resolutionOf(resolution), value); });
}

void qvbidi_update_special_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, int8_t value,
                                           qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateSpecialHeadsAlignment(resolutionOf(resolution), value); });
}

void qvbidi_reset_color_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetColorHeadsAlignment(resolutionOf(resolution)); });
}

void qvbidi_reset_white_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetWhiteHeadsAlignment(resolutionOf(resolution)); });
}

void qvbidi_reset_special_heads_alignment(qvbidi_printer_tag* printer, uint8_t resolution, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().ResetSpecialHeadsAlignment(resolutionOf(resolution)); });
}

void qvbidi_execute_carriage_speed_adjustment(qvbidi_printer_tag* printer, bool flag, qvbidi_error_tag* error) {
  // flag is passed straight to the facade.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().ExecuteCarriageSpeedAdjustment(flag); });
}

void qvbidi_update_carriage_round_trip_misalignment_correction(qvbidi_printer_tag* printer, int8_t a, int8_t b,
                                                               qvbidi_error_tag* error) {
  // Both signed corrections pass through unchanged.
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateCarriageRoundTripMisalignmentCorrection(a, b); });
}

void qvbidi_reset_carriage_round_trip_misalignment_correction(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [](qvbidi_printer_tag& p) { p.bidi().ResetCarriageRoundTripMisalignmentCorrection(); });
}

void qvbidi_update_belt_pitch_print_head_length_correction(qvbidi_printer_tag* printer, int8_t a, int8_t b, int8_t c,
                                                           int8_t d, qvbidi_error_tag* error) {
  // The four signed corrections pass through in parameter order.
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateBeltPitchPrintHeadLengthCorrection(a, b, c, d); });
}

void qvbidi_update_belt_pitch_print_head_length_correction_maxroll(qvbidi_printer_tag* printer, int8_t a, int8_t b,
                                                                   int8_t c, int8_t d, qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [&](qvbidi_printer_tag& p) { p.bidi().UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(a, b, c, d); });
}

void qvbidi_reset_belt_pitch_print_head_length_correction_maxroll(qvbidi_printer_tag* printer,
                                                                  qvbidi_error_tag* error) {
  guardedVoid(printer, error,
              [](qvbidi_printer_tag& p) { p.bidi().UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(); });
}

// time_t is passed to UpdateLocalTime as it is, not converted through timePoint like the
// expiration times below.
void qvbidi_update_local_time(qvbidi_printer_tag* printer, time_t now, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateLocalTime(now); });
}

void qvbidi_update_polyester_printing_expiration_time(qvbidi_printer_tag* printer, time_t expiration,
                                                      time_t printer_time, qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) {
    // Both times are converted with timePoint, so they reach the facade at microsecond precision.
    p.bidi().UpdatePolyesterPrintingExpirationTime(timePoint(expiration), timePoint(printer_time));
  });
}

void qvbidi_update_circulation_schedule(qvbidi_printer_tag* printer, qvbidi_circulation_schedule_tag schedule,
                                        qvbidi_error_tag* error) {
  // The schedule record is passed by value to the facade.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateCirculationSchedule(schedule); });
}

void qvbidi_update_humidify_schedule(qvbidi_printer_tag* printer, qvbidi_humidify_schedule_tag schedule,
                                     qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateHumidifySchedule(schedule); });
}

void qvbidi_update_humidify_extension(qvbidi_printer_tag* printer, qvbidi_humidify_extension_t level,
                                      qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().UpdateHumidifyExtension(level); });
}

void qvbidi_emulate_pressing_push_button(qvbidi_printer_tag* printer, qvbidi_push_button_t button,
                                         qvbidi_error_tag* error) {
  // The button value is passed through unchecked.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().EmulatePressingPushButton(button); });
}

void qvbidi_adjust_platen_height(qvbidi_printer_tag* printer, qvbidi_platen_height_t height,
                                 qvbidi_platen_height_timing_t timing, qvbidi_error_tag* error) {
  // height and timing are passed together in one facade call.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().AdjustPlatenHeight(height, timing); });
}

void qvbidi_drive_platen_unit(qvbidi_printer_tag* printer, qvbidi_platen_unit_operation_t operation,
                              qvbidi_error_tag* error) {
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().DrivePlatenUnit(operation); });
}

// ---- Log streams ----

void qvbidi_fetch_log(qvbidi_printer_tag* printer, qvbidi_data_callback_t callback, void* user,
                      qvbidi_error_tag* error) {
  // Nothing is returned here; the log data reaches the caller only through the wrapped callback.
  guardedVoid(printer, error, [&](qvbidi_printer_tag& p) { p.bidi().FetchLog(wrapCallback(callback, user)); });
}

char* qvbidi_fetch_parts_log(qvbidi_printer_tag* printer, time_t since, uint32_t kind, qvbidi_data_callback_t callback,
                             void* user, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr, [&](qvbidi_printer_tag& p) {
    // Data reaches the callback while the log is read, and the facade's returned text is then
    // copied for the caller, who frees it with qvbidi_free_string.
    return copyText(p.bidi().FetchPartsLog(timePoint(since), kind, wrapCallback(callback, user)));
  });
}

char* qvbidi_fetch_parts_log_qvr7(qvbidi_printer_tag* printer, time_t since, uint32_t kind,
                                  qvbidi_data_callback_t callback, void* user, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr, [&](qvbidi_printer_tag& p) {
    // Same path as qvbidi_fetch_parts_log, but through FetchPartsLogQvr7.
    return copyText(p.bidi().FetchPartsLogQvr7(timePoint(since), kind, wrapCallback(callback, user)));
  });
}

// ---- Status queries ----

char* qvbidi_get_device_info(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  // The status queries use the handle's status() facade instead of bidi(). Each text result is a
  // copyText buffer, and each raw result is a copyBytes buffer.
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().GetDeviceInfo()); });
}

char* qvbidi_fetch_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchStatus()); });
}

char* qvbidi_fetch_realtime_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchRealtimeStatus()); });
}
// A successful empty raw reply is {0, non-null}, unlike the {0, nullptr} fallback, so callers must
// free data whenever it is non-null.
qvbidi_bytes_tag qvbidi_fetch_realtime_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchRealtimeStatusRaw()); });
}

char* qvbidi_fetch_realtime_status_ex(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchRealtimeStatusEx()); });
}
qvbidi_bytes_tag qvbidi_fetch_realtime_status_ex_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchRealtimeStatusExRaw()); });
}

char* qvbidi_fetch_realtime_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchRealtimeStatusQvr7()); });
}
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchRealtimeStatusQvr7Raw()); });
}

char* qvbidi_fetch_realtime_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchRealtimeStatusQvr7Sp()); });
}
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchRealtimeStatusQvr7SpRaw()); });
}

// The enhance pair follows the same text and raw pattern as the other status queries.
char* qvbidi_fetch_realtime_status_qvr7sp_enhance(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchRealtimeStatusQvr7SpEnhance()); });
}
qvbidi_bytes_tag qvbidi_fetch_realtime_status_qvr7sp_enhance_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchRealtimeStatusQvr7SpEnhanceRaw()); });
}

char* qvbidi_fetch_live_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchLiveStatus()); });
}
qvbidi_bytes_tag qvbidi_fetch_live_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchLiveStatusRaw()); });
}

char* qvbidi_fetch_live_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchLiveStatusQvr7()); });
}
qvbidi_bytes_tag qvbidi_fetch_live_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchLiveStatusQvr7Raw()); });
}

char* qvbidi_fetch_live_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr,
                        [](qvbidi_printer_tag& p) { return copyText(p.status().FetchLiveStatusQvr7Sp()); });
}
qvbidi_bytes_tag qvbidi_fetch_live_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  // As with every raw query, data is freed with qvbidi_free_bytes, never with qvbidi_free_string.
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr},
                 [](qvbidi_printer_tag& p) { return copyBytes(p.status().FetchLiveStatusQvr7SpRaw()); });
}

}  // extern "C"
