// The printer link's exceptions. Error codes are part of the library's outside
// interface (the flat C API hands them to callers): keep their values.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace QvBidi {

enum class ErrorCode : int32_t {
  InvalidArgument = 1000,
  PrinterNotFound = 1001,
  UnsupportedPrinter = 1002,
  PrinterNotConnected = 1003,
  AccessDenied = 1004,
  Timeout = 1005,
  IncorrectResponse = 1006,
  OutOfMemory = 1007,
  OsError = 1008,
  UsbPortBusy = 1009,
  SystemError = 1010,
  CommunicationError = 1011,
  Unknown = -1,
};

// Every failure a caller acts on. Any code outside the table is a printer's
// own result code. The message points at static text (never owned) or is null.
class Error : public std::runtime_error {
 public:
  explicit Error(ErrorCode code);
  Error(ErrorCode code, const char* message);

  ErrorCode Code() const noexcept { return code_; }
  const char* Message() const noexcept { return message_; }

  static Error FromResponseCode(uint32_t printerResult);
  static Error InvalidArgument(const char* message);
  static Error PrinterNotFound(const char* message);
  static Error UnsupportedPrinter(const char* message);
  static Error PrinterNotConnected(const char* message);
  static Error AccessDenied(const char* message);
  static Error Timeout(const char* message);
  static Error IncorrectResponse(const char* message);
  static Error OutOfMemory(const char* message);
  static Error OsError(const char* message);
  static Error UsbPortBusy(const char* message);
  static Error SystemError(const char* message);
  static Error CommunicationError(const char* message);
  static Error Unknown(const char* message);

  // Throw InvalidArgument (1000) / IncorrectResponse (1006), no message, unless ok.
  static void VerifyArgument(bool ok);
  static void VerifyResponse(bool ok);

 private:
  ErrorCode code_;
  const char* message_;
};

// The same text for every code; callers show the number.
const char* ErrorCodeToString(ErrorCode code);

namespace communications {

// The USB device is held by another client.
class UsbPortBusyException : public std::runtime_error {
 public:
  UsbPortBusyException();
};

// A transport read or write that did not become ready in time.
class TimeoutException : public std::runtime_error {
 public:
  TimeoutException();
  explicit TimeoutException(const char* text);
};

}  // namespace communications
}  // namespace QvBidi
