// The printer handle behind the flat interface and the one call sequence
// every flat function runs: no exception leaves a function, every failure
// becomes a code and a static text in the caller's error record.
#pragma once

#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bidi/interface/bidi.h"
#include "bidi/interface/network_control.h"
#include "bidi/interface/status_queries.h"
#include "bidi/link/connector.h"
#include "bidi/link/error.h"
#include "qvbidi.h"

struct qvbidi_printer_tag {
  // Tests hand in any printer (one whose connector fails on demand).
  explicit qvbidi_printer_tag(std::unique_ptr<QvBidi::Printer> owned) : printer(std::move(owned)) {}

  QvBidi::Bidi bidi() const { return QvBidi::Bidi(*printer); }
  QvBidi::StatusQueries status() const { return QvBidi::StatusQueries(*printer); }
  QvBidi::NetworkControl network_control() const { return QvBidi::NetworkControl(*printer); }

  std::unique_ptr<QvBidi::Printer> printer;
};

namespace QvBidi::flat {

inline void setError(qvbidi_error_tag* error, int32_t code, const char* what) noexcept {
  if (error != nullptr) *error = {code, what};
}

// The record filled from the exception in flight.
void recordCurrentException(qvbidi_error_tag* error) noexcept;

// Results as the caller receives them, each made with array new: a text up
// to its first NUL (qvbidi_free_string), bytes (qvbidi_free_bytes).
char* copyText(const std::string& text);
qvbidi_bytes_tag copyBytes(const std::vector<uint8_t>& bytes);
// A time_t as the facades take it.
SystemTimePoint timePoint(time_t t);
// The plain callback with its user value; a null callback takes everything.
Bidi::LogCallback wrapCallback(qvbidi_data_callback_t callback, void* user);

// Runs body(printer) for a non-null handle with the record cleared; returns
// failure on a null handle or when body throws.
template <typename Result, typename Body>
Result guarded(qvbidi_printer_tag* printer, qvbidi_error_tag* error, Result failure, Body&& body) noexcept {
  if (printer == nullptr) {
    setError(error, static_cast<int32_t>(ErrorCode::InvalidArgument), "printer");
    return failure;
  }
  setError(error, 0, nullptr);
  try {
    return body(*printer);
  } catch (...) {
    recordCurrentException(error);
    return failure;
  }
}

// The same for functions without a result.
template <typename Body>
void guardedVoid(qvbidi_printer_tag* printer, qvbidi_error_tag* error, Body&& body) noexcept {
  guarded(printer, error, 0, [&](qvbidi_printer_tag& p) {
    body(p);
    return 0;
  });
}

}  // namespace QvBidi::flat
