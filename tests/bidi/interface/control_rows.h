// The 18 qvbidictrl_ functions as one table for the unit and end-to-end
// tests: each row calls its function and takes its result apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvbidi.h"

namespace qvr::test {

// What one call returned, its result released.
struct ControlOutcome {
  // This is true only for a NULL text or for bytes with size 0 and NULL data, the two failure
  // returns.
  bool failureValue = false;  // NULL text or {0, NULL} bytes
  std::string text;
  std::vector<uint8_t> bytes;
};

struct ControlRow {
  const char* name;
  uint16_t request;    // control request number
  const char* layout;  // status record of the generated vectors; null for the others
  bool raw;            // the result is bytes
  ControlOutcome (*call)(qvbidi_printer_tag*, qvbidi_error_tag*);
};

// The text is copied before qvbidi_free_string releases it, so the outcome owns its own string.
inline ControlOutcome takeText(char* text) {
  ControlOutcome outcome;
  outcome.failureValue = text == nullptr;
  if (text != nullptr) outcome.text = text;
  qvbidi_free_string(text);
  return outcome;
}

// Only size 0 with NULL data counts as failure. A non-null empty buffer is an empty success, and
// its data is freed either way.
inline ControlOutcome takeBytes(qvbidi_bytes_tag bytes) {
  ControlOutcome outcome;
  outcome.failureValue = bytes.size == 0 && bytes.data == nullptr;
  if (bytes.data != nullptr) outcome.bytes.assign(bytes.data, bytes.data + bytes.size);
  qvbidi_free_bytes(bytes.data);
  return outcome;
}

// The parts log of kind 0 since the printer epoch, its bytes dropped.
inline char* fetchPartsLogDropping(qvbidi_printer_tag* p, qvbidi_error_tag* e) {
  return qvbidictrl_fetch_parts_log(
      p, 946684800, 0, [](void*, const uint8_t*, size_t) { return true; }, nullptr, e);
}

// #fn turns the function name into the row's name. The captureless lambda converts to the row's
// call pointer and passes the result to takeText.
#define QVR_CTRL_TEXT(fn, request, layout)                                                                       \
  {                                                                                                              \
#fn, request, layout, false, [](qvbidi_printer_tag * p, qvbidi_error_tag * e) { return takeText(fn(p, e)); } \
  }
// Same as QVR_CTRL_TEXT, but the result goes to takeBytes and the row is marked raw.
#define QVR_CTRL_BYTES(fn, request, layout)                                                                      \
  {                                                                                                              \
#fn, request, layout, true, [](qvbidi_printer_tag * p, qvbidi_error_tag * e) { return takeBytes(fn(p, e)); } \
  }

// There are 18 rows: seven status functions in text and raw form, the two ink-version forms, the
// cartridge status and the parts log. Text and raw rows of the same data share a request number.
inline const ControlRow kControlRows[] = {
    QVR_CTRL_TEXT(qvbidictrl_fetch_realtime_status, 7, "RealtimeStatus"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_realtime_status_ex, 10, "RealtimeStatusEx"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_realtime_status_qvr7, 13, "RealtimeStatusQvr7"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_realtime_status_qvr7sp, 19, "RealtimeStatusQvr7Sp"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_live_status, 12, "LiveStatus"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_live_status_qvr7, 14, "LiveStatusQvr7"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_live_status_qvr7sp, 20, "LiveStatusQvr7Sp"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_realtime_status_raw, 7, "RealtimeStatus"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_realtime_status_ex_raw, 10, "RealtimeStatusEx"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_realtime_status_qvr7_raw, 13, "RealtimeStatusQvr7"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_realtime_status_qvr7sp_raw, 19, "RealtimeStatusQvr7Sp"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_live_status_raw, 12, "LiveStatus"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_live_status_qvr7_raw, 14, "LiveStatusQvr7"),
    QVR_CTRL_BYTES(qvbidictrl_fetch_live_status_qvr7sp_raw, 20, "LiveStatusQvr7Sp"),
    QVR_CTRL_TEXT(qvbidictrl_fetch_ink_versions, 25, nullptr),
    QVR_CTRL_BYTES(qvbidictrl_fetch_ink_versions_raw, 25, nullptr),
    QVR_CTRL_TEXT(qvbidictrl_fetch_ink_cartridge_status, 9, nullptr),
    QVR_CTRL_TEXT(fetchPartsLogDropping, 11, nullptr),
};

#undef QVR_CTRL_TEXT
#undef QVR_CTRL_BYTES

}  // namespace qvr::test
