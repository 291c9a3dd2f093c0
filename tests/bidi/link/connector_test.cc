/*
 * Tests how a SystemPrinter, found by queue name in a faked print system or given a bare network
 * address, builds a connector, and which connector type and fields each queue URI gives. The
 * fixture's fake print system holds an ordered queue list: queue() appends to it, and
 * connectorFor() resets it to one queue named "Q" so each case sees only its own URI. Results are
 * checked by downcasting to the USB or network connector. Failures are read back as numeric codes
 * through codeOf. The file also checks the SNMP value factories and that an empty SNMP host gets
 * an error back.
 */
#include "bidi/link/connector.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bidi/link/error.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/snmp.h"
#include "bidi/link/usb_connector.h"
#include "platform/print_system_fake.h"

namespace QvBidi {
namespace {

using communications::mac::NetworkConnector;
using communications::mac::UsbConnector;

// Runs f and returns the code of any Error it throws, or 0 when f returns normally; it also
// expects each caught Error to carry no message. Other exception types are not caught and reach
// the test itself.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), nullptr);
    return static_cast<int>(e.Code());
  }
  return 0;
}

class ConnectorTest : public ::testing::Test {
 protected:
  // The list keeps insertion order and allows duplicate names, which the exact-name test relies
  // on.
  void queue(const std::string& name, const std::string& uri) {
    fake_->queueList.push_back({name, "id_" + name, "Vantor QVR-7m", uri, false, {}});
  }
  // Clearing first lets the fixed name "Q" resolve to this URI alone on every loop iteration.
  std::unique_ptr<communications::Connector> connectorFor(const std::string& uri) {
    fake_->queueList.clear();
    queue("Q", uri);
    return SystemPrinter::FromName("Q")->CreateConnector();
  }
  // Fake print system held for the fixture's lifetime; its queueList is what the name lookups in
  // these tests read.
  qvr::platform::ScopedFakePrintSystem fake_;
};

TEST_F(ConnectorTest, QueueIsLookedUpByExactNameAtEveryConnector) {
  // The printer is made before any queue exists, so the queue is looked up again on each
  // CreateConnector call, not at FromName.
  const auto printer = SystemPrinter::FromName("QVR Front");
  ASSERT_TRUE(printer->PrinterName());
  EXPECT_EQ(*printer->PrinterName(), "QVR Front");
  // 1001 is the PrinterNotFound code.
  EXPECT_EQ(codeOf([&] { printer->CreateConnector(); }), 1001);  // no queue yet
  queue("qvr front", "socket://127.0.0.9");
  EXPECT_EQ(codeOf([&] { printer->CreateConnector(); }), 1001);  // case differs
  queue("QVR Front", "socket://127.0.0.10");
  queue("QVR Front", "socket://127.0.0.11");
  const auto connector = printer->CreateConnector();
  auto* network = dynamic_cast<NetworkConnector*>(connector.get());
  ASSERT_NE(network, nullptr);
  // With two queues of the same name, the one added first wins, so the host is .10, not .11.
  EXPECT_EQ(network->Host(), "127.0.0.10");  // the first of equal names
}

TEST_F(ConnectorTest, UsbQueuesGiveUsbConnectors) {
  // Vendor and model come from the percent-decoded path. Any query text sets HasSerial. The serial
  // is the query after its first seven characters: "serial=" and "SERIALX" both have seven, and
  // "sn=1" is shorter, so it leaves "". Bad escapes such as "%zz" or a trailing "%2" are kept
  // literally.
  const struct {
    const char* uri;
    const char* vendor;
    const char* model;
    const char* serial;
    bool hasSerial;
  } cases[] = {
      {"usb://Vantor/QVR-7m%20X?serial=ABC%20123", "Vantor", "QVR-7m X", "ABC 123", true},
      {"usb://Vantor/QVR-7m?serial=", "Vantor", "QVR-7m", "", true},
      {"usb://Vantor/QVR-7m?sn=1", "Vantor", "QVR-7m", "", true},
      {"usb://Vantor/QVR-7m?SERIALX42", "Vantor", "QVR-7m", "42", true},
      {"usb://Vantor/QVR-7m", "Vantor", "QVR-7m", "", false},
      {"usb://Vantor/QVR%zz?serial=A%2", "Vantor", "QVR%zz", "A%2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto connector = connectorFor(c.uri);
    auto* usb = dynamic_cast<UsbConnector*>(connector.get());
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->Vendor(), c.vendor);
    EXPECT_EQ(usb->Model(), c.model);
    EXPECT_EQ(usb->Serial(), c.serial);
    EXPECT_EQ(usb->HasSerial(), c.hasSerial);
    // A USB connector reports interface 0, connected and packet size 0 without anything being
    // opened.
    EXPECT_EQ(usb->Interface(), 0u);
    EXPECT_TRUE(usb->IsConnected());
    EXPECT_EQ(usb->MaxPacketSize(), 0u);
  }
}

TEST_F(ConnectorTest, UsbConnectorWithoutTransportOpensNothing) {
  const auto connector = connectorFor("usb://Vantor/QVR-7m");
  // 1002 is UnsupportedPrinter.
  EXPECT_EQ(codeOf([&] { connector->OpenUsb(); }), 1002);
  EXPECT_EQ(codeOf([&] { connector->GetIEEE1284DeviceID(); }), 1002);
  // OpenNetwork throws std::logic_error, not Error, so codeOf would let it escape; hence the
  // explicit try.
  try {
    connector->OpenNetwork(48000);
    ADD_FAILURE();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "attempted to open the network for USB printer");
  }
}

// Any non-usb URI, even unparsable text, gives a network connector holding only the bare host.
// User info, port, IPv6 brackets and path are dropped, and file URIs or plain text give an empty
// host.
TEST_F(ConnectorTest, OtherQueuesGiveNetworkConnectorsForTheBareHost) {
  const struct {
    const char* uri;
    const char* host;
  } cases[] = {
      {"socket://u@127.0.0.9:9100", "127.0.0.9"},
      {"ipp://[::1]:631/x", "::1"},
      {"lpd://printer.local/queue", "printer.local"},
      {"file:///dev/null", ""},
      {"no uri at all", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto connector = connectorFor(c.uri);
    auto* network = dynamic_cast<NetworkConnector*>(connector.get());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->Host(), c.host);
    // Network connectors report interface 1, against 0 for USB.
    EXPECT_EQ(network->Interface(), 1u);
    EXPECT_TRUE(network->IsConnected());
    EXPECT_EQ(network->MaxPacketSize(), 0u);
  }
}

TEST_F(ConnectorTest, NetworkAddressIsTakenAsGiven) {
  const auto printer = SystemPrinter::FromNetworkAddress("printer.local:9100");
  EXPECT_FALSE(printer->PrinterName());
  const auto connector = printer->CreateConnector();
  auto* network = dynamic_cast<NetworkConnector*>(connector.get());
  ASSERT_NE(network, nullptr);
  // A network address is used as the host unchanged, port included, and the printer has no queue
  // name.
  EXPECT_EQ(network->Host(), "printer.local:9100");
  try {
    connector->OpenUsb();
    ADD_FAILURE();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "attempted to open USB for network printer");
  }
  // Unknown and empty queue names both fall back to the model code "QVR2xx".
  EXPECT_EQ(communications::GetDriverModelCode("no such queue"), "QVR2xx");
  EXPECT_EQ(communications::GetDriverModelCode(""), "QVR2xx");
}

TEST_F(ConnectorTest, EmptyFactoryThrowsBadFunctionCall) {
  // CreateConnector calls the stored factory directly, so an empty one throws
  // std::bad_function_call rather than an Error.
  const SystemPrinter printer{SystemPrinter::Factory{}};
  EXPECT_THROW(printer.CreateConnector(), std::bad_function_call);
}

// A host-less queue must not report the local machine's SNMP answer.
TEST_F(ConnectorTest, EmptySnmpHostSendsNothing) {
  const auto connector = connectorFor("file:///dev/null");
  // 1008 is OsError.
  EXPECT_EQ(codeOf([&] { connector->GetIEEE1284DeviceID(); }), 1008);
  // Called directly with an empty host, Get returns OsError in its variant result instead of
  // throwing.
  const auto r = communications::mac::snmp::Snmp().Get("", "public", "1.3.6.1.2.1.1.1.0", 500);
  ASSERT_TRUE(std::holds_alternative<ErrorCode>(r));
  EXPECT_EQ(std::get<ErrorCode>(r), ErrorCode::OsError);
}

// A default Value has syntax 0, and each factory sets its own syntax tag. A getter for a kind
// other than the stored one returns null: a Gauge32 is not readable as Counter32, and an Integer32
// is not readable through GetInteger.
TEST(SnmpValue, FactoriesAndGetters) {
  EXPECT_EQ(communications::Value().GetSyntax(), 0u);
  // The explicit length 3 keeps the embedded NUL and 0xFF bytes in the octet string.
  const auto text = communications::Value::OfOctetString(std::string("a\0\xff", 3));
  EXPECT_EQ(text.GetSyntax(), 3u);
  ASSERT_NE(text.GetOctetString(), nullptr);
  EXPECT_EQ(*text.GetOctetString(), std::string("a\0\xff", 3));
  EXPECT_EQ(text.GetBits(), nullptr);
  // 2^40 needs more than 32 bits, so this checks that the full 64-bit value is kept.
  const auto counter = communications::Value::OfCounter64(uint64_t{1} << 40);
  EXPECT_EQ(*counter.GetCounter64(), uint64_t{1} << 40);
  EXPECT_EQ(counter.GetCounter32(), nullptr);
  EXPECT_EQ(communications::Value::OfGauge32(5).GetCounter32(), nullptr);
  EXPECT_EQ(*communications::Value::OfGauge32(5).GetGauge32(), 5u);
  EXPECT_EQ(communications::Value::OfInteger32(-3).GetInteger(), nullptr);
  EXPECT_EQ(communications::Value::OfNoSuchObject().GetSyntax(), 13u);
  EXPECT_EQ(communications::Value::OfNoSuchInstance().GetSyntax(), 14u);
  EXPECT_EQ(communications::Value::OfOpaque({1}).GetSyntax(), 12u);
}

}  // namespace
}  // namespace QvBidi
