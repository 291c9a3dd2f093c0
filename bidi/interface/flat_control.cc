// The exported qvbidictrl_ functions: the control-channel facade of network
// printers, each operation in the flat interface's guard.
#include <string>
#include <vector>

#include "bidi/interface/flat_printer.h"

using namespace QvBidi;
using namespace QvBidi::flat;

namespace {

using Control = NetworkControl;

// Runs one text-returning NetworkControl member inside guarded and returns a new[] copy of its
// result, with nullptr passed as the fallback value. The caller releases the text with
// qvbidi_free_string, whose delete[] matches the new char[] in copyText. The template is noexcept,
// so an exception that got past guarded would end the program rather than cross into the C caller.
template <typename Operation>
char* controlText(qvbidi_printer_tag* printer, qvbidi_error_tag* error, Operation operation) noexcept {
  return guarded<char*>(printer, error, nullptr, [&](qvbidi_printer_tag& p) {
    // The control object is fetched from the handle on every call and held in a local, so the
    // member pointer is applied to that local.
    Control control = p.network_control();
    return copyText((control.*operation)());
  });
}

// Same path as controlText, for byte results: copyBytes makes the new[] buffer that
// qvbidi_free_bytes releases, and {0, nullptr} is the fallback record.
template <typename Operation>
qvbidi_bytes_tag controlBytes(qvbidi_printer_tag* printer, qvbidi_error_tag* error, Operation operation) noexcept {
  return guarded(printer, error, qvbidi_bytes_tag{0, nullptr}, [&](qvbidi_printer_tag& p) {
    Control control = p.network_control();
    return copyBytes((control.*operation)());
  });
}

}  // namespace

extern "C" {

// The text exports differ only in the NetworkControl member they name, so a new status query needs
// only its member pointer here.
char* qvbidictrl_fetch_realtime_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchRealtimeStatus);
}
char* qvbidictrl_fetch_realtime_status_ex(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchRealtimeStatusEx);
}
char* qvbidictrl_fetch_realtime_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchRealtimeStatusQvr7);
}
char* qvbidictrl_fetch_realtime_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchRealtimeStatusQvr7Sp);
}
char* qvbidictrl_fetch_live_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchLiveStatus);
}
char* qvbidictrl_fetch_live_status_qvr7(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchLiveStatusQvr7);
}
char* qvbidictrl_fetch_live_status_qvr7sp(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchLiveStatusQvr7Sp);
}

// The raw exports return the member's byte vector through copyBytes instead of a text copy.
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchRealtimeStatusRaw);
}
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_ex_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchRealtimeStatusExRaw);
}
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchRealtimeStatusQvr7Raw);
}
qvbidi_bytes_tag qvbidictrl_fetch_realtime_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchRealtimeStatusQvr7SpRaw);
}
qvbidi_bytes_tag qvbidictrl_fetch_live_status_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchLiveStatusRaw);
}
qvbidi_bytes_tag qvbidictrl_fetch_live_status_qvr7_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchLiveStatusQvr7Raw);
}
qvbidi_bytes_tag qvbidictrl_fetch_live_status_qvr7sp_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchLiveStatusQvr7SpRaw);
}

// The ink versions follow the same text and raw split as the status exports.
char* qvbidictrl_fetch_ink_versions(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchInkVersions);
}
qvbidi_bytes_tag qvbidictrl_fetch_ink_versions_raw(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlBytes(printer, error, &Control::FetchInkVersionsRaw);
}
char* qvbidictrl_fetch_ink_cartridge_status(qvbidi_printer_tag* printer, qvbidi_error_tag* error) {
  return controlText(printer, error, &Control::FetchInkCartridgeStatus);
}

// The parts log takes arguments, so it cannot go through controlText. since becomes a microsecond
// time point through timePoint, and a null callback is replaced by one that returns true on every
// call.
char* qvbidictrl_fetch_parts_log(qvbidi_printer_tag* printer, time_t since, uint32_t kind,
                                 qvbidi_data_callback_t callback, void* user, qvbidi_error_tag* error) {
  return guarded<char*>(printer, error, nullptr, [&](qvbidi_printer_tag& p) {
    return copyText(p.network_control().FetchPartsLog(timePoint(since), kind, wrapCallback(callback, user)));
  });
}

}  // extern "C"
