// The device identifier over SNMP against a real snmpd (and the emulator's
// own faulty responder) on the emulator's address. Port 161 needs root.
#include "bidi/link/snmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "bidi/link/error.h"
#include "bidi/link/network_connector.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using communications::mac::NetworkConnector;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;

// The GetResponse below echoes this OID back as a vector of numbers.
constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";

class SnmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-root effective user cannot bind UDP port 161, so the test is skipped instead of
    // failing.
    if (geteuid() != 0) GTEST_SKIP() << "SNMP tests need root for UDP port 161";
  }
  // This gives the Error code when f throws Error, and 0 when f returns normally. Any other
  // exception type propagates.
  static int codeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      return static_cast<int>(e.Code());
    }
    return 0;
  }
};

TEST_F(SnmpTest, IdentifierComesBackByteForByte) {
  // \u00ff in JSON is the character U+00FF, written as the bytes C3 BF.
  PrinterEmulator printer(loopback(41), {"--snmp"}, R"({"device_id": "MFG:Vantor;MDL:QVR-7m \u00e9\u00ff;CMD:QVR2;"})");
  ASSERT_EQ(printer.problem(), "");
  NetworkConnector connector(loopback(41));
  EXPECT_EQ(connector.GetIEEE1284DeviceID(), "MFG:Vantor;MDL:QVR-7m \xc3\xa9\xc3\xbf;CMD:QVR2;");

  // Two host threads at once.
  std::string a, b;
  // Each thread builds its own connector, and both must read the same identifier.
  std::thread first([&] { a = NetworkConnector(loopback(41)).GetIEEE1284DeviceID(); });
  std::thread second([&] { b = NetworkConnector(loopback(41)).GetIEEE1284DeviceID(); });
  first.join();
  second.join();
  EXPECT_EQ(a, "MFG:Vantor;MDL:QVR-7m \xc3\xa9\xc3\xbf;CMD:QVR2;");
  EXPECT_EQ(b, a);

  // This is a raw Get with community "public" and a limit of 500. Its result is a variant holding
  // either a GetResponse or an ErrorCode.
  const auto r = communications::mac::snmp::Snmp().Get(loopback(41), "public", kDeviceIdOid, 500);
  ASSERT_TRUE(std::holds_alternative<communications::GetResponse>(r));
  const auto& response = std::get<communications::GetResponse>(r);
  EXPECT_EQ(response.oid, (std::vector<uint32_t>{1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3, 1}));
  EXPECT_EQ(response.value.GetSyntax(), 3u);
}

TEST_F(SnmpTest, MissingObjectGivesAnEmptyIdentifier) {
  PrinterEmulator printer(loopback(42), {"--snmp"}, R"({"device_id": null})");
  ASSERT_EQ(printer.problem(), "");
  // A null device_id gives an empty identifier instead of an error.
  EXPECT_EQ(NetworkConnector(loopback(42)).GetIEEE1284DeviceID(), "");
  const auto r = communications::mac::snmp::Snmp().Get(loopback(42), "public", kDeviceIdOid, 500);
  ASSERT_TRUE(std::holds_alternative<communications::GetResponse>(r));
  const auto syntax = std::get<communications::GetResponse>(r).value.GetSyntax();
  EXPECT_TRUE(syntax == 13 || syntax == 14) << syntax;
}

TEST_F(SnmpTest, WrongCommunityTimesOutAfterTheRetries) {
  PrinterEmulator printer(loopback(43), {"--snmp"});
  ASSERT_EQ(printer.problem(), "");
  // The environment variable replaces the community, and the wrong one gets no answer, so 1005
  // comes after the retries. It is unset right away so that later tests use the default.
  ASSERT_EQ(setenv("QVR7M_SNMP_COMMUNITY", "wrong", 1), 0);
  const int code = codeOf([] { NetworkConnector(loopback(43)).GetIEEE1284DeviceID(); });
  unsetenv("QVR7M_SNMP_COMMUNITY");
  EXPECT_EQ(code, 1005);
}

TEST_F(SnmpTest, FaultyAnswersAndBadObjectIdentifiers) {
  PrinterEmulator errorStatus(loopback(44), {"--snmp-fault", "error-status"});
  ASSERT_EQ(errorStatus.problem(), "");
  // The malformed OID "1.3.six" is rejected locally with InvalidArgument, so the emulator's log
  // stays empty.
  const auto bad = communications::mac::snmp::Snmp().Get(loopback(44), "public", "1.3.six", 500);
  ASSERT_TRUE(std::holds_alternative<ErrorCode>(bad));
  EXPECT_EQ(std::get<ErrorCode>(bad), ErrorCode::InvalidArgument);
  EXPECT_TRUE(errorStatus.log().empty());  // nothing was sent
  // The error-status fault is reported as 1011 after exactly one request reaches the emulator.
  EXPECT_EQ(codeOf([] { NetworkConnector(loopback(44)).GetIEEE1284DeviceID(); }), 1011);
  EXPECT_EQ(errorStatus.log().size(), 1u);

  PrinterEmulator noVariables(loopback(45), {"--snmp-fault", "no-variables"});
  ASSERT_EQ(noVariables.problem(), "");
  // An answer carrying no variables gives code -1.
  EXPECT_EQ(codeOf([] { NetworkConnector(loopback(45)).GetIEEE1284DeviceID(); }), -1);
}

}  // namespace
}  // namespace QvBidi
