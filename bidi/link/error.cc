/*
 * Implements the link's exception types. Every Error carries the same what() text, with its code
 * and an optional message pointer held beside it. Each named factory returns an Error with its
 * fixed code for the caller to throw, and VerifyArgument and VerifyResponse throw the 1000 and
 * 1006 errors.
 */
#include "bidi/link/error.h"

namespace QvBidi {

namespace {
constexpr const char* kErrorText = "QvBidi error";
}

Error::Error(ErrorCode code) : Error(code, nullptr) {}
// what() is always "QvBidi error"; callers read Code() and Message() for the detail. The message
// pointer is stored as given, not copied.
Error::Error(ErrorCode code, const char* message) : std::runtime_error(kErrorText), code_(code), message_(message) {}

Error Error::FromResponseCode(uint32_t printerResult) {
  // The printer's unsigned result is reinterpreted through int32_t, so 0xFFFFFFFF becomes -1,
  // which is ErrorCode::Unknown. Other values keep their numbers, even outside the enum.
  return Error(static_cast<ErrorCode>(static_cast<int32_t>(printerResult)));
}
Error Error::InvalidArgument(const char* message) {
  return Error(ErrorCode::InvalidArgument, message);
}
Error Error::PrinterNotFound(const char* message) {
  return Error(ErrorCode::PrinterNotFound, message);
}
Error Error::UnsupportedPrinter(const char* message) {
  return Error(ErrorCode::UnsupportedPrinter, message);
}
Error Error::PrinterNotConnected(const char* message) {
  return Error(ErrorCode::PrinterNotConnected, message);
}
Error Error::AccessDenied(const char* message) {
  return Error(ErrorCode::AccessDenied, message);
}
Error Error::Timeout(const char* message) {
  return Error(ErrorCode::Timeout, message);
}
Error Error::IncorrectResponse(const char* message) {
  return Error(ErrorCode::IncorrectResponse, message);
}
Error Error::OutOfMemory(const char* message) {
  return Error(ErrorCode::OutOfMemory, message);
}
Error Error::OsError(const char* message) {
  return Error(ErrorCode::OsError, message);
}
Error Error::UsbPortBusy(const char* message) {
  return Error(ErrorCode::UsbPortBusy, message);
}
Error Error::SystemError(const char* message) {
  return Error(ErrorCode::SystemError, message);
}
Error Error::CommunicationError(const char* message) {
  return Error(ErrorCode::CommunicationError, message);
}
Error Error::Unknown(const char* message) {
  return Error(ErrorCode::Unknown, message);
}

void Error::VerifyArgument(bool ok) {
  if (!ok) throw InvalidArgument(nullptr);
}
void Error::VerifyResponse(bool ok) {
  if (!ok) throw IncorrectResponse(nullptr);
}

const char* ErrorCodeToString(ErrorCode) {
  return kErrorText;
}

namespace communications {

UsbPortBusyException::UsbPortBusyException() : std::runtime_error("USB port busy") {}
TimeoutException::TimeoutException() : std::runtime_error("Timeout") {}
TimeoutException::TimeoutException(const char* text) : std::runtime_error(text) {}

}  // namespace communications
}  // namespace QvBidi
