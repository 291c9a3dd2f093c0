// The qvbidictrl_ functions without a printer: the null handle, and the
// printers the control channel refuses before any connection is opened.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bidi/interface/control_rows.h"
#include "bidi/interface/flat_printer.h"

namespace {

using qvr::test::kControlRows;
using Row = qvr::test::ControlRow;

TEST(FlatControl, NullHandleGivesFailureValueAndPrinterText) {
  // There are 18 control functions. Each is called below through its row.
  EXPECT_EQ(std::size(kControlRows), 18u);
  for (const Row& row : kControlRows) {
    SCOPED_TRACE(row.name);
    // The record is filled beforehand, so the checks show that a failing call overwrites both the
    // code and the text.
    qvbidi_error_tag error{7, "earlier"};
    // With a null handle, every row returns its failure value and reports code 1000 with the text
    // "printer".
    EXPECT_TRUE(row.call(nullptr, &error).failureValue);
    EXPECT_EQ(error.code, 1000);
    EXPECT_STREQ(error.what, "printer");
    // A null error record is also accepted, and the call still returns its failure value.
    EXPECT_TRUE(row.call(nullptr, nullptr).failureValue);
  }
}

// A connector that counts the network connections asked of it.
class CountingConnector : public QvBidi::communications::Connector {
 public:
  // opened refers to the caller's counter, which must outlive the connector.
  CountingConnector(bool connected, uint32_t interface, int& opened)
      : connected_(connected), interface_(interface), opened_(opened) {}
  std::string GetIEEE1284DeviceID() override { return ""; }
  std::unique_ptr<QvBidi::communications::Stream> OpenUsb() override { return nullptr; }
  std::unique_ptr<QvBidi::communications::Stream> OpenNetwork(uint16_t) override {
    // The count goes up before the throw, so an attempted connection is recorded even though it
    // fails.
    ++opened_;
    throw std::logic_error("no connection expected");
  }
  bool IsConnected() override { return connected_; }
  uint32_t Interface() const override { return interface_; }
  std::size_t MaxPacketSize() override { return 0; }

 private:
  bool connected_;
  uint32_t interface_;
  int& opened_;
};

TEST(FlatControl, RefusedBeforeAnyConnection) {
  struct Case {
    const char* name;
    bool connected;
    uint32_t interface;
    int32_t code;
  };
  // A USB printer is refused with 1002 and a disconnected one with 1003. Each refusal must happen
  // before any network connection is asked for.
  const Case cases[] = {
      {"USB printer", true, QvBidi::communications::kInterfaceUsb, 1002},
      {"not connected", false, QvBidi::communications::kInterfaceNetwork, 1003},
  };
  for (const Case& c : cases) {
    int opened = 0;
    // The printer gets a factory that builds the counting connector. The lambda captures the case
    // and the counter by reference, which both outlive the printer in this loop body.
    qvbidi_printer_tag printer(std::make_unique<QvBidi::SystemPrinter>(
        [&] { return std::make_unique<CountingConnector>(c.connected, c.interface, opened); }));
    for (const Row& row : kControlRows) {
      SCOPED_TRACE(std::string(c.name) + " " + row.name);
      qvbidi_error_tag error{7, "earlier"};
      EXPECT_TRUE(row.call(&printer, &error).failureValue);
      EXPECT_EQ(error.code, c.code);
    }
    // No row opened a network connection for either case.
    EXPECT_EQ(opened, 0);
  }
}

}  // namespace
