/*
 * Tests Error. Each factory gives its numeric code, and every Error reports the same fixed what()
 * text whatever its code. Message returns only the pointer passed to the factory. FromResponseCode
 * stores any 32-bit printer code as it is. The transport exceptions are also checked: they have
 * their own texts and are not Errors.
 */
#include "bidi/link/error.h"

#include <gtest/gtest.h>

#include <cstring>

namespace QvBidi {
namespace {

// Unknown maps to -1, and FromResponseCode(7) keeps 7 exactly.
TEST(Error, FactoriesGiveTheirCodesAndOneText) {
  const struct {
    Error error;
    int code;
  } cases[] = {
      {Error::InvalidArgument(nullptr), 1000},
      {Error::PrinterNotFound(nullptr), 1001},
      {Error::UnsupportedPrinter(nullptr), 1002},
      {Error::PrinterNotConnected(nullptr), 1003},
      {Error::AccessDenied(nullptr), 1004},
      {Error::Timeout(nullptr), 1005},
      {Error::IncorrectResponse(nullptr), 1006},
      {Error::OutOfMemory(nullptr), 1007},
      {Error::OsError(nullptr), 1008},
      {Error::UsbPortBusy(nullptr), 1009},
      {Error::SystemError(nullptr), 1010},
      {Error::CommunicationError(nullptr), 1011},
      {Error::Unknown(nullptr), -1},
      {Error::FromResponseCode(7), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(static_cast<int>(c.error.Code()), c.code);
    EXPECT_STREQ(c.error.what(), "QvBidi error");
    EXPECT_EQ(c.error.Message(), nullptr);
    // Reading what() through the std::runtime_error base gives the same fixed text.
    const std::runtime_error& base = c.error;
    EXPECT_STREQ(base.what(), "QvBidi error");
  }
}

TEST(Error, KeepsAStaticMessageAndAnyPrinterCode) {
  static const char kText[] = "static text";
  const Error e = Error::Timeout(kText);
  EXPECT_EQ(e.Message(), kText);
  EXPECT_STREQ(e.what(), "QvBidi error");
  // 0xFFFFFFFE read back as int is -2, and 0x80000000 survives as unsigned, so the code is kept as
  // a raw 32-bit value.
  EXPECT_EQ(static_cast<int>(Error::FromResponseCode(0xFFFFFFFEu).Code()), -2);
  EXPECT_EQ(static_cast<uint32_t>(Error::FromResponseCode(0x80000000u).Code()), 0x80000000u);
}

TEST(Error, VerifyThrowsOnlyOnFalse) {
  EXPECT_NO_THROW(Error::VerifyArgument(true));
  EXPECT_NO_THROW(Error::VerifyResponse(true));
  // VerifyArgument fails with 1000 and VerifyResponse with 1006, and neither attaches a message.
  for (const auto& [verify, code] : {std::pair{&Error::VerifyArgument, 1000}, {&Error::VerifyResponse, 1006}}) {
    try {
      verify(false);
      ADD_FAILURE() << "no throw for " << code;
    } catch (const Error& e) {
      EXPECT_EQ(static_cast<int>(e.Code()), code);
      EXPECT_EQ(e.Message(), nullptr);
    }
  }
}

TEST(Error, CodeTextIsTheSameForEveryCode) {
  EXPECT_STREQ(ErrorCodeToString(ErrorCode::Timeout), "QvBidi error");
  // Even a value outside the named codes gets the same text.
  EXPECT_STREQ(ErrorCodeToString(static_cast<ErrorCode>(123456)), "QvBidi error");
  EXPECT_STREQ(ErrorCodeToString(ErrorCode::Unknown), "QvBidi error");
}

TEST(TransportExceptions, TextsAndNoKinshipWithError) {
  EXPECT_STREQ(communications::TimeoutException().what(), "Timeout");
  EXPECT_STREQ(communications::TimeoutException("Timeout: no data to read.").what(), "Timeout: no data to read.");
  EXPECT_STREQ(communications::UsbPortBusyException().what(), "USB port busy");
  // Since these derive from std::runtime_error but not from Error, codeOf does not catch them.
  static_assert(!std::is_base_of_v<Error, communications::TimeoutException>);
  static_assert(!std::is_base_of_v<Error, communications::UsbPortBusyException>);
  static_assert(std::is_base_of_v<std::runtime_error, communications::TimeoutException>);
}

}  // namespace
}  // namespace QvBidi
