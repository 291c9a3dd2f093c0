// The model's names of the services pass every result on, and the control
// channel client makes and closes sockets only where it should.
#include <gtest/gtest.h>

#include <string>

#include "bidi/interface/status_services.h"
#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"
#include "log_fixture.h"

namespace {

TEST(Forwarders, ReturnWhatTheirServicesReturn) {
  qvr::test::LogFolder folder;
  const std::string missing = folder.file("missing.log"), out = folder.file("out.csv");
  const std::string history = folder.generate("history");
  EXPECT_EQ(QVR7mControlPrinter("any", 8, 0, 0), QVControlPrinter("any", 8, 0, 0));
  EXPECT_EQ(QVR7mControlPrinter("any", 8, 0, 0), QVCTRL_ERR_INDEX);
  EXPECT_EQ(QVR7mControlPrinter("any", 5, 0, QVCTRL_OPERATE_SELECTOR), QVOPER_ERR_OPERATION);
  EXPECT_EQ(QVR7mGetNumber(nullptr, nullptr, nullptr, nullptr), QVNUM_ERR_OPEN);
  EXPECT_EQ(QVR7mGetStatus(nullptr, nullptr, nullptr, nullptr), QVSTAT_ERR_OPEN);
  EXPECT_EQ(QVR7mGetLog(nullptr, out.c_str()), QVLOG_ERR_OPEN_PRINTER);
  EXPECT_EQ(QVR7mPickLog(missing.c_str(), out.c_str(), nullptr, nullptr, 0, 0), QVLOG_ERR_OPEN_LOG);
  EXPECT_EQ(QVR7mPickLog(history.c_str(), out.c_str(), nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(qvr::test::readText(out).rfind("#clock,name,time,", 0), 0u);
}

TEST(NetworkPrinter, NoSocketWithoutAnIPv4AddressThatAnswers) {
  const size_t descriptors = qvr::test::openDescriptors();
  CNetworkPrinter printer;
  EXPECT_EQ(printer.Open(nullptr, kControlPort), -3);
  EXPECT_EQ(printer.Open("", kControlPort), -3);
  EXPECT_EQ(printer.socket, -1);
  uint32_t length = 8;
  uint8_t buffer[8];
  EXPECT_EQ(printer.Read(buffer, &length), -1);
  EXPECT_FALSE(printer.Send(buffer, sizeof buffer));
  if (!QVR_IsOnlineAddress("127.0.0.145")) GTEST_SKIP() << "no ICMP echo here";
  // Nothing listens there: the connection fails and the socket stays for
  // the holder to close.
  EXPECT_EQ(printer.Open("127.0.0.145", kControlPort), -5);
  EXPECT_GE(printer.socket, 0);
  printer.Close();
  EXPECT_EQ(printer.socket, -1);
  // A host name answers the echo but is refused before a socket is made.
  EXPECT_EQ(printer.Open("localhost", kControlPort), -5);
  EXPECT_EQ(printer.socket, -1);
  EXPECT_EQ(qvr::test::openDescriptors(), descriptors);
}

}  // namespace
